// The one walk behind every realised figure: over a run of consecutive operations of a timeline
// (statistics order), it sums the base statistics, the per-close quality figures, the per-key
// tallies of the breakdowns and, when the timeline carries them, the holding times, the planned
// risks and the balance. computeStats and the results view's period figures both read it.
import type { CurvePoint, StatsTimeline, SymbolStats, TradeStats } from "./stats";
import { dayOf } from "./time-order";

/** R histogram: bins of 1 R from −3 to 3, plus one open bin at each end; a bin holds its lower bound. */
export const R_BIN_LOW = -3;
export const R_BIN_COUNT = 8;

/** Per-operation data beyond the base timeline, for the results view's figures. */
export interface WalkExtras {
  /** Keys of the list breakdowns (tags): those of operation i are ids[starts[i] .. starts[i + 1]). */
  lists: { starts: Uint32Array; ids: Uint32Array } | null;
  /** Seconds from open to close; NaN where unknown. */
  holding: Float64Array;
  /** Planned risk in money; NaN where none was entered. */
  risks: Float64Array;
  /** Balance just before each operation; null when it is not known. */
  balanceBefore: Float64Array | null;
}

/** Per-key sums of a walk: closes counted; net of closes and entries. */
export interface Tally {
  count: Uint32Array;
  wins: Uint32Array;
  losses: Uint32Array;
  net: Float64Array;
  gains: Float64Array;
  lossSum: Float64Array;
  /** Position where each key was first met; -1 for a key not met. */
  first: Int32Array;
}

export interface Walk {
  lo: number;
  n: number;
  count: number;
  wins: number;
  losses: number;
  gains: number;
  lossSum: number;
  fees: number;
  entryCosts: number;
  net: number;
  drawdown: number;
  /** Lowest and highest cumulative value, the 0 before the first operation included. */
  low: number;
  high: number;
  curveValues: Float64Array;
  byDay: Map<string, number>;
  /** Largest winning and losing close; -Infinity and Infinity without one. */
  largestWin: number;
  largestLoss: number;
  longestWinStreak: number;
  longestLossStreak: number;
  /** Streaks: the amount of the (first) longest run of wins and of losses; the largest sum of a
   * run of wins (and its length), the lowest of a run of losses; the number of runs of each. */
  longestWinAmount: number;
  longestLossAmount: number;
  bestRun: number;
  bestRunCount: number;
  worstRun: number;
  worstRunCount: number;
  winRuns: number;
  lossRuns: number;
  /** Per-close returns against the balance just before (closes counted, sum, sum of squares);
   * count 0 without a known balance. */
  returnCount: number;
  returnSum: number;
  returnSquares: number;
  /** Compounded return of each month (YYYY-MM) against the balance, in time order; null
   * without a known balance. */
  monthReturns: Map<string, number> | null;
  holdingSum: number;
  holdingCount: number;
  rCount: number;
  rSum: number;
  rWinSum: number;
  rWinCount: number;
  rLossSum: number;
  rLossCount: number;
  bins: number[];
  /** The balance before the first operation, then after each; null without a known balance. */
  balanceValues: Float64Array | null;
  /** Largest fall of the compounded balance below its peak; null when a balance is not above 0. */
  drawdownPct: number | null;
  tally: Tally;
}

export function profitFactor(gains: number, losses: number): number | null {
  if (losses > 0) return gains / losses;
  return gains > 0 ? Infinity : null;
}

function tallyAdd(t: Tally, k: number, i: number, net: number, close: boolean): void {
  if (t.first[k] === -1) t.first[k] = i;
  t.net[k] = (t.net[k] as number) + net;
  if (!close) return;
  t.count[k] = (t.count[k] as number) + 1;
  if (net > 0) {
    t.wins[k] = (t.wins[k] as number) + 1;
    t.gains[k] = (t.gains[k] as number) + net;
  } else if (net < 0) {
    t.losses[k] = (t.losses[k] as number) + 1;
    t.lossSum[k] = (t.lossSum[k] as number) - net;
  }
}

/**
 * The tallies of every breakdown key of the operations at [lo, hi): `stride` keys per operation.
 * A loop of its own rather than a part of the walk's: each key still adds its operations in
 * order, and the two smaller loops run faster than one.
 */
function tallyKeys(
  t: Tally,
  keys: Uint32Array,
  stride: number,
  nets: Float64Array,
  closes: Uint8Array,
  lo: number,
  hi: number,
): void {
  const { count, wins, losses, net: sums, gains, lossSum, first } = t;
  for (let i = lo; i < hi; i++) {
    const net = nets[i] as number;
    const close = closes[i] === 1;
    for (let d = i * stride, stop = d + stride; d < stop; d++) {
      const k = keys[d] as number;
      if (first[k] === -1) first[k] = i;
      sums[k] = (sums[k] as number) + net;
      if (close) {
        count[k] = (count[k] as number) + 1;
        if (net > 0) {
          wins[k] = (wins[k] as number) + 1;
          gains[k] = (gains[k] as number) + net;
        } else if (net < 0) {
          losses[k] = (losses[k] as number) + 1;
          lossSum[k] = (lossSum[k] as number) - net;
        }
      }
    }
  }
}

/**
 * Arrays of an earlier walk that nobody reads any more, whose memory a new walk may write its
 * curves into. A new large array costs the browser far more than the walk's writes to it (about
 * 10 ms a period change at 100 000 operations in Chromium, for fresh pages of memory).
 */
export interface RecycledArrays {
  curve?: Float64Array | null;
  balance?: Float64Array | null;
}

/** `length` numbers on the memory of `old` when it is large enough, else a new array. Every
 * element is written by the walk, so none is cleared. */
function arrayOn(old: Float64Array | null | undefined, length: number): Float64Array {
  return old && old.buffer.byteLength >= length * 8
    ? new Float64Array(old.buffer, 0, length)
    : new Float64Array(length);
}

function rBin(r: number): number {
  return Math.min(Math.max(Math.floor(r) - R_BIN_LOW + 1, 0), R_BIN_COUNT - 1);
}

/**
 * Walks the operations at positions [lo, hi) of `base` once. `keys` holds `stride` tally keys
 * per operation (keys[i * stride + d]), each below `keyCount`.
 */
export function walkOperations(
  base: StatsTimeline,
  lo: number,
  hi: number,
  keys: Uint32Array,
  stride: number,
  keyCount: number,
  extras: WalkExtras | null,
  recycled: RecycledArrays | null = null,
): Walk {
  const { times, nets, costs, closes, dayStarts } = base;
  const n = Math.max(hi - lo, 0);
  const tally: Tally = {
    count: new Uint32Array(keyCount),
    wins: new Uint32Array(keyCount),
    losses: new Uint32Array(keyCount),
    net: new Float64Array(keyCount),
    gains: new Float64Array(keyCount),
    lossSum: new Float64Array(keyCount),
    first: new Int32Array(keyCount).fill(-1),
  };
  const lists = extras?.lists ?? null;
  const holding = extras?.holding ?? null;
  const risks = extras?.risks ?? null;
  const balanceBefore = n > 0 ? (extras?.balanceBefore ?? null) : null;

  let count = 0;
  let wins = 0;
  let losses = 0;
  let gains = 0;
  let lossSum = 0;
  let fees = 0;
  let entryCosts = 0;
  let cumulative = 0;
  let peak = 0;
  let low = 0;
  let drawdown = 0;
  let largestWin = -Infinity;
  let largestLoss = Infinity;
  let winStreak = 0;
  let lossStreak = 0;
  let longestWin = 0;
  let longestLoss = 0;
  let winRunSum = 0;
  let lossRunSum = 0;
  let longestWinAmount = 0;
  let longestLossAmount = 0;
  let bestRun = 0;
  let bestRunCount = 0;
  let worstRun = 0;
  let worstRunCount = 0;
  let winRuns = 0;
  let lossRuns = 0;
  let returnCount = 0;
  let returnSum = 0;
  let returnSquares = 0;
  let holdingSum = 0;
  let holdingCount = 0;
  let rCount = 0;
  let rSum = 0;
  let rWinSum = 0;
  let rWinCount = 0;
  let rLossSum = 0;
  let rLossCount = 0;
  const bins = new Array<number>(R_BIN_COUNT).fill(0);
  // Balance: each result against the balance just before it, compounded, so cash movements
  // neither fall nor rise; the % is unknown as soon as one balance is not above 0.
  const balanceValues = balanceBefore === null ? null : arrayOn(recycled?.balance, n + 1);
  let pctValid = balanceValues !== null;
  let growth = 1;
  let growthPeak = 1;
  let drawdownPct = 0;
  const curveValues = arrayOn(recycled?.curve, n);
  const byDay = new Map<string, number>();
  let day = "";
  let dayTotal = 0;
  const monthReturns = balanceValues === null ? null : new Map<string, number>();
  let month = "";
  let monthGrowth = 1;

  for (let i = lo; i < lo + n; i++) {
    const net = nets[i] as number;
    const close = closes[i] === 1;
    if (close) {
      count++;
      if (net > 0) {
        wins++;
        gains += net;
        if (winStreak === 0) {
          winRuns++;
          winRunSum = 0;
        }
        winStreak++;
        winRunSum += net;
        lossStreak = 0;
        if (winStreak > longestWin) {
          longestWin = winStreak;
          longestWinAmount = winRunSum;
        }
        if (winRunSum > bestRun) {
          bestRun = winRunSum;
          bestRunCount = winStreak;
        }
        if (net > largestWin) largestWin = net;
      } else if (net < 0) {
        losses++;
        lossSum -= net;
        if (lossStreak === 0) {
          lossRuns++;
          lossRunSum = 0;
        }
        lossStreak++;
        lossRunSum += net;
        winStreak = 0;
        if (lossStreak > longestLoss) {
          longestLoss = lossStreak;
          longestLossAmount = lossRunSum;
        }
        if (lossRunSum < worstRun) {
          worstRun = lossRunSum;
          worstRunCount = lossStreak;
        }
        if (net < largestLoss) largestLoss = net;
      } else {
        winStreak = 0;
        lossStreak = 0;
      }
      if (holding !== null) {
        const held = holding[i] as number;
        if (held === held) {
          holdingSum += held;
          holdingCount++;
        }
      }
      if (risks !== null) {
        const risk = risks[i] as number;
        if (risk === risk) {
          const r = net / risk;
          rCount++;
          rSum += r;
          if (r > 0) {
            rWinSum += r;
            rWinCount++;
          } else if (r < 0) {
            rLossSum += r;
            rLossCount++;
          }
          const bin = rBin(r);
          bins[bin] = (bins[bin] as number) + 1;
        }
      }
    } else {
      entryCosts += net;
    }
    fees += costs[i] as number;
    cumulative += net;
    if (cumulative > peak) peak = cumulative;
    else if (cumulative < low) low = cumulative;
    if (peak - cumulative > drawdown) drawdown = peak - cumulative;
    curveValues[i - lo] = cumulative;

    // Operations come in closedAt order, so the operations of one day follow one another: each
    // day's total is summed in order and stored once (and each month's return likewise).
    if (i === lo || dayStarts[i] === 1) {
      if (i !== lo) byDay.set(day, dayTotal);
      day = dayOf(times[i] as string);
      dayTotal = 0;
      if (monthReturns !== null && (i === lo || !day.startsWith(month))) {
        if (i !== lo) monthReturns.set(month, monthGrowth - 1);
        month = day.slice(0, 7);
        monthGrowth = 1;
      }
    }
    if (balanceValues !== null) {
      const before = (balanceBefore as Float64Array)[i] as number;
      balanceValues[i - lo + 1] = before + net;
      if (!(before > 0)) pctValid = false;
      else if (pctValid) {
        const ratio = net / before;
        growth *= 1 + ratio;
        monthGrowth *= 1 + ratio;
        if (close) {
          returnCount++;
          returnSum += ratio;
          returnSquares += ratio * ratio;
        }
        if (growth > growthPeak) growthPeak = growth;
        const fall = 1 - growth / growthPeak;
        if (fall > drawdownPct) drawdownPct = fall;
      }
    }
    dayTotal += net;
  }
  if (n > 0) byDay.set(day, dayTotal);
  if (monthReturns !== null && n > 0) monthReturns.set(month, monthGrowth - 1);
  const balanceKnown = balanceValues !== null && pctValid;
  tallyKeys(tally, keys, stride, nets, closes, lo, lo + n);
  if (lists !== null) {
    for (let i = lo; i < lo + n; i++) {
      for (let t = lists.starts[i] as number, stop = lists.starts[i + 1] as number; t < stop; t++) {
        tallyAdd(tally, lists.ids[t] as number, i, nets[i] as number, closes[i] === 1);
      }
    }
  }
  // The curve starts from the balance just before the period's first operation.
  if (balanceValues !== null) balanceValues[0] = (balanceBefore as Float64Array)[lo] as number;

  return {
    lo,
    n,
    count,
    wins,
    losses,
    gains,
    lossSum,
    fees,
    entryCosts,
    net: cumulative,
    drawdown,
    low,
    high: peak,
    curveValues,
    byDay,
    largestWin,
    largestLoss,
    longestWinStreak: longestWin,
    longestLossStreak: longestLoss,
    longestWinAmount,
    longestLossAmount,
    bestRun,
    bestRunCount,
    worstRun,
    worstRunCount,
    winRuns,
    lossRuns,
    returnCount: balanceKnown ? returnCount : 0,
    returnSum: balanceKnown ? returnSum : 0,
    returnSquares: balanceKnown ? returnSquares : 0,
    monthReturns: balanceKnown ? monthReturns : null,
    holdingSum,
    holdingCount,
    rCount,
    rSum,
    rWinSum,
    rWinCount,
    rLossSum,
    rLossCount,
    bins,
    balanceValues,
    drawdownPct: balanceKnown ? drawdownPct : null,
    tally,
  };
}

/**
 * Keys base .. base + size − 1 that the walk met: in key order when `natural`, else in order of
 * first meeting.
 */
export function metKeys(tally: Tally, base: number, size: number, natural: boolean): number[] {
  const ids: number[] = [];
  for (let id = 0; id < size; id++) if ((tally.first[base + id] as number) >= 0) ids.push(id);
  if (!natural) ids.sort((a, b) => (tally.first[base + a] as number) - (tally.first[base + b] as number));
  return ids;
}

/**
 * The base statistics of a walk, with `cash` the total of the cash movements that go with its
 * operations; the instruments are the keys from `symbolBase` (the timeline's symbol indices).
 */
export function walkStats(base: StatsTimeline, walk: Walk, symbolBase: number, cash: number): TradeStats {
  const { times, symbolNames } = base;
  const { lo, n, count, wins, losses, gains, lossSum, curveValues, tally } = walk;
  const bySymbol = new Map<string, SymbolStats>();
  for (const id of metKeys(tally, symbolBase, symbolNames.length, false)) {
    bySymbol.set(symbolNames[id] as string, {
      count: tally.count[symbolBase + id] as number,
      net: tally.net[symbolBase + id] as number,
    });
  }
  // The curve is kept as flat arrays: no object per operation, and the dates (the timeline's
  // own) copied only when read.
  let curve: CurvePoint[] | null = null;
  let curveDates: string[] | null = null;
  return {
    count,
    wins,
    losses,
    breakeven: count - wins - losses,
    net: walk.net,
    fees: walk.fees,
    entryCosts: walk.entryCosts,
    winRate: count === 0 ? null : (wins / count) * 100,
    profitFactor: profitFactor(gains, lossSum),
    average: count === 0 ? null : walk.net / count,
    drawdown: walk.drawdown,
    get curve(): CurvePoint[] {
      curve ??= Array.from(curveValues, (value, i) => ({ date: times[lo + i] as string, value }));
      return curve;
    },
    curveValues,
    get curveDates(): string[] {
      curveDates ??= times.slice(lo, lo + n);
      return curveDates;
    },
    bySymbol,
    byDay: walk.byDay,
    cash,
  };
}
