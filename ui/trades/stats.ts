// Realised-result statistics of a list of operations. Pure: the import review calls it on plain
// trade arrays; the results view reads the same walk (walk.ts) over its kept ordering.
import type { Trade } from "../store/workspace";
import { instrumentOf } from "./instrument";
import { ascendingTimeOrder, dayOf } from "./time-order";
import { walkOperations, walkStats } from "./walk";

export interface CurvePoint {
  date: string;
  value: number;
}

export interface SymbolStats {
  count: number;
  net: number;
}

export interface TradeStats {
  count: number;
  wins: number;
  losses: number;
  breakeven: number;
  net: number;
  fees: number;
  entryCosts: number;
  winRate: number | null;
  profitFactor: number | null;
  average: number | null;
  drawdown: number;
  /** The cumulative net after each operation (built on first read from the two fields below). */
  curve: CurvePoint[];
  /** The curve's values, in operation order. */
  curveValues: Float64Array;
  /** The curve's dates (each operation's closedAt), in operation order. */
  curveDates: string[];
  bySymbol: Map<string, SymbolStats>;
  byDay: Map<string, number>;
  cash: number;
}

type StatsInput = Pick<Trade, "id" | "kind" | "closedAt" | "net" | "commission" | "swap" | "fee" | "symbol">;

/**
 * The operations (every trade but cash movements) of a list, in statistics order: by closedAt,
 * then by id, equal ones in list order. Flat arrays in that order, so that the statistics of any
 * run of consecutive operations (a period) are one walk without sorting again.
 */
export interface StatsTimeline {
  length: number;
  /** closedAt of each operation. */
  times: string[];
  nets: Float64Array;
  /** commission + swap + fee. */
  costs: Float64Array;
  /** 1 for a close, 0 for an entry. */
  closes: Uint8Array;
  /** Index in `symbolNames`. */
  symbols: Uint32Array;
  symbolNames: string[];
  /** 1 where the date part differs from the operation before (and at 0). */
  dayStarts: Uint8Array;
  /** Position of each operation in the list the timeline was built from. */
  sources: Uint32Array;
  /** timeKey of each operation's time (NaN for a time that is not normalised). */
  timeKeys: Float64Array;
}

/** Sum of the net of the cash movements of a list, in list order. */
export function cashTotal(trades: readonly StatsInput[]): number {
  let cash = 0;
  for (const trade of trades) if (trade.kind === "cash") cash += trade.net;
  return cash;
}

/**
 * The operations in statistics order. Instruments are the normalised ones ("eurusd" and
 * "EURUSD." are one), with the trader's own `corrections` (symbol in upper case → instrument).
 * `readTimes`: the close time of each trade in the clock it is read in (list order); its
 * closedAt when absent.
 */
export function statsTimeline(
  trades: readonly StatsInput[],
  corrections?: Readonly<Record<string, string>>,
  readTimes: readonly string[] | null = null,
): StatsTimeline {
  const operations: StatsInput[] = [];
  const listTimes: string[] = [];
  const listPositions: number[] = [];
  for (let p = 0; p < trades.length; p++) {
    const trade = trades[p] as StatsInput;
    if (trade.kind !== "cash") {
      operations.push(trade);
      listTimes.push(readTimes === null ? trade.closedAt : (readTimes[p] as string));
      listPositions.push(p);
    }
  }
  const n = operations.length;
  const keys = new Float64Array(n);
  // Operations closed at the same second keep list order, which is the report's own: their
  // ids (ticket texts) would put "10" before "9".
  const order = ascendingTimeOrder(listTimes, keys);
  const times: string[] = new Array(n);
  const nets = new Float64Array(n);
  const costs = new Float64Array(n);
  const closes = new Uint8Array(n);
  const symbols = new Uint32Array(n);
  const dayStarts = new Uint8Array(n);
  const sources = new Uint32Array(n);
  const timeKeys = new Float64Array(n);
  const symbolNames: string[] = [];
  // By the report's own symbol (one normalisation per symbol), then by instrument.
  const symbolIndex = new Map<string, number>();
  const instrumentIndex = new Map<string, number>();
  let previousKey = NaN;
  let previousTime = "";
  for (let i = 0; i < n; i++) {
    const o = order[i] as number;
    const op = operations[o] as StatsInput;
    const time = listTimes[o] as string;
    times[i] = time;
    sources[i] = listPositions[o] as number;
    nets[i] = op.net;
    costs[i] = op.commission + op.swap + op.fee;
    closes[i] = op.kind === "close" ? 1 : 0;
    let index = symbolIndex.get(op.symbol);
    if (index === undefined) {
      const instrument = instrumentOf(op.symbol, corrections);
      index = instrumentIndex.get(instrument);
      if (index === undefined) {
        index = symbolNames.length;
        symbolNames.push(instrument);
        instrumentIndex.set(instrument, index);
      }
      symbolIndex.set(op.symbol, index);
    }
    symbols[i] = index;
    // Valid times share a day when their keys do; other texts are compared by their date part.
    const key = keys[o] as number;
    timeKeys[i] = key;
    const day = Math.floor(key / 1e6);
    dayStarts[i] =
      i === 0 ||
      (key === key && previousKey === previousKey
        ? day !== Math.floor(previousKey / 1e6)
        : !sameDay(previousTime, time))
        ? 1
        : 0;
    previousKey = key;
    previousTime = time;
  }
  return { length: n, times, nets, costs, closes, symbols, symbolNames, dayStarts, sources, timeKeys };
}

/** True when both times have the same first 10 characters (the date part). */
function sameDay(a: string, b: string): boolean {
  if (a.length < 10 || b.length < 10) return dayOf(a) === dayOf(b);
  for (let i = 0; i < 10; i++) if (a.charCodeAt(i) !== b.charCodeAt(i)) return false;
  return true;
}

/** Statistics of a list of trades: the figures' walk over its operations, instruments tallied. */
export function computeStats(trades: readonly StatsInput[]): TradeStats {
  const timeline = statsTimeline(trades);
  const walk = walkOperations(
    timeline,
    0,
    timeline.length,
    timeline.symbols,
    1,
    timeline.symbolNames.length,
    null,
  );
  return walkStats(timeline, walk, 0, cashTotal(trades));
}
