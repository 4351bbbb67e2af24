// The figures of the results view beyond the base statistics: per-trade quality, breakdowns,
// balance and drawdown in %, R-multiples. Pure. The operations of an account (or of several
// accounts of one currency) are put in statistics order once, with every per-operation key a
// breakdown needs; the figures of a period are then one walk over a run of that order.
import type { Trade } from "../store/workspace";
import {
  BREAKDOWNS,
  type Breakdown,
  type BreakdownId,
  type ListBreakdown,
  type OperationFacts,
} from "./breakdowns";
import { type StatsTimeline, type TradeStats, statsTimeline } from "./stats";
import { type Tally, metKeys, profitFactor, walkOperations, walkStats } from "./walk";
import { instrumentOf } from "./instrument";
import { dayOf, firstDayNotBefore, timeKey } from "./time-order";
import { currenciesOf, plannedRisk, stopCount } from "./stop-risk";
import { type ReadingOf, readTimes } from "./clock";

export type FiguresInput = Pick<
  Trade,
  | "id"
  | "accountId"
  | "kind"
  | "closedAt"
  | "openedAt"
  | "net"
  | "commission"
  | "swap"
  | "fee"
  | "symbol"
  | "side"
  | "strategy"
  | "emotion"
> & {
  risk?: unknown;
  tags?: unknown;
  playbook?: unknown;
  mistakes?: unknown;
  entry?: number | null;
  lots?: number;
  stopLoss?: number | null;
  cashKind?: string;
};

export interface BalanceStart {
  id: string;
  initialBalance: number | null;
  /** The account's currency: a planned risk derived from a stop is in it. */
  currency?: string;
}

export { BREAKDOWN_IDS, type BreakdownId } from "./breakdowns";
export { R_BIN_COUNT, R_BIN_LOW } from "./walk";

/** Operations of one breakdown key: closes counted, net of closes and entries. */
export interface Bucket {
  key: string;
  count: number;
  net: number;
  wins: number;
  losses: number;
  winRate: number | null;
  profitFactor: number | null;
}

/** The keys of one breakdown: global key indexes base .. base + names.length − 1. */
export interface KeySpace {
  breakdown: Breakdown;
  base: number;
  names: string[];
  /** Listed in key order (fixed names); else in order of first appearance. */
  natural: boolean;
}

export interface FiguresTimeline {
  base: StatsTimeline;
  /** The breakdowns whose keys it holds (those of the results view unless told otherwise). */
  set: BreakdownSet;
  /** One per breakdown, in the set's order; null for a list breakdown no operation has a key of. */
  spaces: (KeySpace | null)[];
  /** Per operation, the key of each single-key breakdown (`stride` of them, in the set's order)
   * as a global index: the walk adds each operation up with one array per figure. */
  keys: Uint32Array;
  stride: number;
  /** Keys of the list breakdowns, global: those of operation i are ids[starts[i] .. starts[i + 1]);
   * null when no operation has one. */
  lists: { starts: Uint32Array; ids: Uint32Array } | null;
  /** Number of global keys. */
  keyCount: number;
  /** Day of the week of each close, 0 = Monday, 7 when unreadable. */
  weekdays: Uint8Array;
  /** Seconds from open to close; NaN where the report gives no opening time. */
  holding: Float64Array;
  /** Planned risk in money (typed, else derived from the stop); NaN where there is neither. */
  risks: Float64Array;
  /** 1 for an operation with a stop. */
  stops: Uint8Array;
  /** Account balance just before each operation: starting balances, cash movements and results. */
  balanceBefore: Float64Array;
  /** Whether every account's balance is known from its start (an initial balance or a first cash row). */
  balanceKnown: boolean;
  /** Cash movements in time order: time, amount, and how many operations come before each. */
  cashTimes: string[];
  cashNets: Float64Array;
  /** Each cash movement's kind as the report names it (undefined where it does not). */
  cashKinds: (string | undefined)[];
  cashPositions: Uint32Array;
  /** Indices into the three arrays above, in the order of the list the timeline was built from. */
  cashListOrder: Uint32Array;
  /** The list and starting balances the timeline was built from. */
  source: readonly FiguresInput[];
  starts: readonly BalanceStart[];
  /** The trader's instrument corrections it was built with (symbol in upper case → instrument). */
  corrections: Readonly<Record<string, string>> | undefined;
  /** How each account's times are read; null when all stay as reported. */
  readingOf: ReadingOf | null;
}

export interface Quality {
  averageWin: number | null;
  averageLoss: number | null;
  payoffRatio: number | null;
  /** Per close, from the closes' results only (entry deal costs excluded). */
  expectancy: number | null;
  largestWin: number | null;
  largestLoss: number | null;
  longestWinStreak: number;
  longestLossStreak: number;
  averageHolding: number | null;
  /** Closes whose holding time is known. */
  holdingCount: number;
  /** Sums of the winning closes and of the losing ones (a positive number). */
  grossProfit: number;
  grossLoss: number;
  /** Losing closes in % of the closes; null without a close. */
  lossShare: number | null;
  /** How far the realised result fell below its start (0 when it never did). */
  absoluteDrawdown: number;
  /** Sum of the (first) longest run of wins, of losses. */
  longestWinAmount: number;
  longestLossAmount: number;
  /** The run of consecutive wins with the largest sum, and the run of losses with the lowest. */
  bestRun: { amount: number; count: number } | null;
  worstRun: { amount: number; count: number } | null;
  /** Average length of a run of wins, of losses; null without one. */
  averageWinRun: number | null;
  averageLossRun: number | null;
  /** Mean of the closes' returns (result ÷ balance just before) over their standard deviation
   * (sample), not annualised; null without a known balance or with fewer than two closes. */
  sharpe: number | null;
}

/** Compounded returns against the balance, in % (5 = +5 %), per month and per year, in time order. */
export interface PeriodReturns {
  months: [string, number][];
  years: [string, number][];
}

export interface CashMark {
  /** Point index on the balance curve: the cash movement happened before that point. */
  index: number;
  date: string;
  net: number;
  /** The movement's kind as the report names it; absent where it does not. */
  kind?: string;
}

export interface BalanceFigures {
  /** The balance just before the period's first operation, then after each operation; null
   * when unknown. */
  values: Float64Array | null;
  marks: CashMark[];
  /** Largest fall of the balance below its peak as a share (0.12 = 12 %), each result taken
   * against the balance just before it, so deposits and withdrawals are no fall or rise. */
  drawdownPct: number | null;
}

export interface RFigures {
  /** Closes that have a planned risk. */
  count: number;
  /** Closes without one. */
  lacking: number;
  /** Closes that carry a stop. */
  withStop: number;
  average: number | null;
  averageWin: number | null;
  averageLoss: number | null;
  total: number;
  bins: number[];
}

export interface PeriodFigures {
  stats: TradeStats;
  /** Lowest and highest value of the realised curve, its leading 0 included. */
  curveLow: number;
  curveHigh: number;
  /** closedAt of the period's first and last operations ("" without any). */
  firstDate: string;
  lastDate: string;
  quality: Quality;
  breakdowns: Partial<Record<BreakdownId, Bucket[]>>;
  balance: BalanceFigures;
  /** net ÷ the largest drawdown in money; null without drawdown. */
  recoveryFactor: number | null;
  r: RFigures;
  /** Null when the balance is not known throughout. */
  returns: PeriodReturns | null;
}

/** The sample standard deviation's ratio to the mean of `count` values given by their sums. */
function sharpeOf(count: number, sum: number, squares: number): number | null {
  if (count < 2) return null;
  const mean = sum / count;
  const variance = (squares - count * mean * mean) / (count - 1);
  return variance > 0 ? mean / Math.sqrt(variance) : null;
}

/** Months' returns, and the years' compounded from them, in %. */
function periodReturns(months: Map<string, number> | null): PeriodReturns | null {
  if (months === null) return null;
  const years = new Map<string, number>();
  for (const [month, value] of months) {
    const year = month.slice(0, 4);
    years.set(year, (years.get(year) ?? 1) * (1 + value));
  }
  return {
    months: [...months].map(([month, value]) => [month, value * 100]),
    years: [...years].map(([year, growth]) => [year, (growth - 1) * 100]),
  };
}

// ---------------------------------------------------------------------------------------------
// Timeline

class Keys {
  names: string[] = [];
  private index = new Map<string, number>();
  constructor(fixed: readonly string[] = []) {
    for (const name of fixed) this.id(name);
  }
  id(name: string): number {
    let id = this.index.get(name);
    if (id === undefined) {
      id = this.names.length;
      this.names.push(name);
      this.index.set(name, id);
    }
    return id;
  }
}

/** Seconds since 1970 of a normalised time, NaN for any other text. */
export function timeSeconds(text: string | null): number {
  if (text === null) return NaN;
  const key = timeKey(text);
  if (key !== key) return NaN;
  const s = key % 100;
  const mi = Math.floor(key / 100) % 100;
  const h = Math.floor(key / 1e4) % 100;
  const d = Math.floor(key / 1e6) % 100;
  const mo = Math.floor(key / 1e8) % 100;
  const y = Math.floor(key / 1e10);
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return NaN;
  return Date.UTC(y, mo - 1, d, h, mi, s) / 1000;
}

/** Seconds from open to close (true time when the account's server clock is known); NaN when
 * unknown or negative. */
function holdingSeconds(trade: FiguresInput, readingOf: ReadingOf | null): number {
  const secondsOf = readingOf === null ? timeSeconds : readingOf(trade.accountId).seconds;
  const opened = trade.openedAt === null ? NaN : secondsOf(trade.openedAt);
  const seconds = opened === opened ? secondsOf(trade.closedAt) - opened : NaN;
  return seconds >= 0 ? seconds : NaN;
}

/** Balance just before each operation: starting balances, then cash movements and results. */
function balancesBefore(
  nets: Float64Array,
  accounts: readonly BalanceStart[],
  cashPositions: Uint32Array,
  cashNets: Float64Array,
): Float64Array {
  const n = nets.length;
  const before = new Float64Array(n);
  let running = 0;
  for (const account of accounts) running += account.initialBalance ?? 0;
  let c = 0;
  for (let i = 0; i < n; i++) {
    while (c < cashNets.length && (cashPositions[c] as number) <= i) running += cashNets[c++] as number;
    before[i] = running;
    running += nets[i] as number;
  }
  return before;
}

/** Order of the trades at list positions p and q: by time (as read, `times`), equal times in list order. */
function byTimeThenPosition(
  trades: readonly FiguresInput[],
  times: readonly string[] | null,
  p: number,
  q: number,
): number {
  const a = times === null ? (trades[p] as FiguresInput).closedAt : (times[p] as string);
  const b = times === null ? (trades[q] as FiguresInput).closedAt : (times[q] as string);
  if (a !== b) return a < b ? -1 : 1;
  return p - q;
}

/**
 * `value` rounded to `digits` decimals as its decimal reading says, halves away from zero. A sum
 * of floating amounts that makes an exact 5.765 holds 5.76499…, which the number's own rounding
 * takes down: the sum's last digits of noise are dropped first (12 significant digits).
 */
export function roundDecimal(value: number, digits: number): number {
  if (!Number.isFinite(value)) return value;
  const [mantissa, exponent] = Math.abs(Number(value.toPrecision(12)))
    .toExponential()
    .split("e");
  const rounded = Math.round(Number(`${mantissa}e${Number(exponent) + digits}`));
  return Math.sign(value) * Number(`${rounded}e-${digits}`);
}

/** Day of the week of each close in the clock its time is read in, computed once per day. */
function weekdaysOf(base: StatsTimeline): Uint8Array {
  const weekdays = new Uint8Array(base.length);
  let dayWeekday = 7;
  for (let i = 0; i < base.length; i++) {
    if (base.dayStarts[i] === 1) {
      const seconds = timeSeconds(base.times[i] as string);
      dayWeekday = seconds === seconds ? (new Date(seconds * 1000).getUTCDay() + 6) % 7 : 7;
    }
    weekdays[i] = dayWeekday;
  }
  return weekdays;
}

/** A list of breakdowns as the timeline reads it. */
export interface BreakdownSet {
  all: readonly Breakdown[];
  /** The single-key breakdowns (one key per operation), in list order, with their index in `all`. */
  single: { breakdown: Exclude<Breakdown, ListBreakdown>; at: number }[];
  listed: { breakdown: ListBreakdown; at: number }[];
  /** Where the instrument is in `all`: the base statistics' per-instrument figures are its keys. */
  instrumentAt: number;
}

/** The set of `list`, which must hold the instrument once. */
export function breakdownSet(list: readonly Breakdown[]): BreakdownSet {
  const instrumentAt = list.findIndex((breakdown) => breakdown.kind === "instrument");
  if (instrumentAt < 0) throw new Error("breakdowns without the instrument");
  return {
    all: list,
    single: list.flatMap((breakdown, at) => (breakdown.kind === "list" ? [] : [{ breakdown, at }])),
    listed: list.flatMap((breakdown, at) => (breakdown.kind === "list" ? [{ breakdown, at }] : [])),
    instrumentAt,
  };
}

const RESULTS_BREAKDOWNS = breakdownSet(BREAKDOWNS);

/** The timeline of a list of trades (any accounts), with the starting balances of those accounts;
 * its days, hours and periods in the clock `readingOf` reads each account's times in. */
export function figuresTimeline(
  trades: readonly FiguresInput[],
  accounts: readonly BalanceStart[],
  set = RESULTS_BREAKDOWNS,
  corrections?: Readonly<Record<string, string>>,
  readingOf: ReadingOf | null = null,
): FiguresTimeline {
  const { single, listed: multi } = set;
  const times = readingOf === null ? null : readTimes(trades, readingOf);
  const base = statsTimeline(trades, corrections, times);
  const n = base.length;
  const weekdays = weekdaysOf(base);
  const holding = new Float64Array(n);
  const risks = new Float64Array(n);
  const stops = new Uint8Array(n);
  const currencies = currenciesOf(accounts);
  // Each single-key breakdown's own key indexes; names met by open ones.
  const ids = single.map(({ breakdown }) =>
    breakdown.kind === "instrument" ? base.symbols : new Uint32Array(n),
  );
  const openKeys = single.map(({ breakdown }) => (breakdown.kind === "open" ? new Keys() : null));
  // A list with known names keeps them first, in their order, and `none` after them; others
  // start from `none`, and are renumbered by first appearance below.
  const listKeys = multi.map(({ breakdown }) => new Keys([...(breakdown.names ?? []), breakdown.none]));
  const noneIds = multi.map(({ breakdown }) => breakdown.names?.length ?? 0);
  const listIds = multi.map(() => new Array<number[] | null>(n).fill(null));
  const anyListed = multi.map(() => false);
  const facts: OperationFacts = { trade: trades[0] as FiguresInput, timeKey: NaN, weekday: 7, holding: NaN };
  // The key functions of fixed and open breakdowns beside the arrays they fill, as plain arrays
  // read by index in the loop below (no object made per operation).
  const fixedKeys: ((op: OperationFacts) => number)[] = [];
  const fixedIds: Uint32Array[] = [];
  const openKeyOf: ((op: OperationFacts) => string)[] = [];
  const openIds: Uint32Array[] = [];
  const openNames: Keys[] = [];
  single.forEach(({ breakdown }, d) => {
    if (breakdown.kind === "fixed") {
      fixedKeys.push(breakdown.key);
      fixedIds.push(ids[d] as Uint32Array);
    } else if (breakdown.kind === "open") {
      openKeyOf.push(breakdown.key);
      openIds.push(ids[d] as Uint32Array);
      openNames.push(openKeys[d] as Keys);
    }
  });

  // Fields of the trades themselves, read in list order (each record once, in memory order) and
  // written at their timeline position.
  // The timeline's own facts are copied to list order on the way (writes in scattered places
  // cost less than reads from them).
  const at = new Int32Array(trades.length).fill(-1);
  const listTimeKeys = new Float64Array(trades.length);
  const listWeekdays = new Uint8Array(trades.length);
  for (let i = 0; i < n; i++) {
    const p = base.sources[i] as number;
    at[p] = i;
    listTimeKeys[p] = base.timeKeys[i] as number;
    listWeekdays[p] = weekdays[i] as number;
  }
  for (let p = 0; p < trades.length; p++) {
    const i = at[p] as number;
    if (i < 0) continue;
    const trade = trades[p] as FiguresInput;
    const seconds = holdingSeconds(trade, readingOf);
    holding[i] = seconds;
    risks[i] = plannedRisk(trade, currencies.get(trade.accountId));
    stops[i] = typeof trade.stopLoss === "number" ? 1 : 0;
    facts.trade = trade;
    facts.timeKey = listTimeKeys[p] as number;
    facts.weekday = listWeekdays[p] as number;
    facts.holding = seconds;
    for (let f = 0; f < fixedKeys.length; f++)
      (fixedIds[f] as Uint32Array)[i] = (fixedKeys[f] as (op: OperationFacts) => number)(facts);
    for (let o = 0; o < openKeyOf.length; o++) {
      (openIds[o] as Uint32Array)[i] = (openNames[o] as Keys).id(
        (openKeyOf[o] as (op: OperationFacts) => string)(facts),
      );
    }
    for (let l = 0; l < multi.length; l++) {
      const list = (multi[l] as (typeof multi)[number]).breakdown.keys(facts);
      if (list.length > 0) {
        anyListed[l] = true;
        const keys = listKeys[l] as Keys;
        (listIds[l] as (number[] | null)[])[i] = list.map((key) => keys.id(key));
      }
    }
  }

  // Keys in order of first appearance in time order, as the tables list them before any sort.
  const spaces: (KeySpace | null)[] = new Array(set.all.length).fill(null);
  let keyCount = 0;
  single.forEach(({ breakdown, at: b }, d) => {
    const open = openKeys[d];
    if (open) renumber(ids[d] as Uint32Array, open.names);
    const names =
      breakdown.kind === "instrument"
        ? base.symbolNames
        : breakdown.kind === "open"
          ? (open as Keys).names
          : [...breakdown.names];
    spaces[b] = { breakdown, base: keyCount, names, natural: breakdown.kind === "fixed" };
    keyCount += names.length;
  });
  const stride = single.length;
  const keys = new Uint32Array(n * stride);
  single.forEach(({ at: b }, d) => {
    const offset = (spaces[b] as KeySpace).base;
    const own = ids[d] as Uint32Array;
    for (let i = 0; i < n; i++) keys[i * stride + d] = offset + (own[i] as number);
  });

  // List keys: an operation without any counts under the breakdown's `none` key.
  const flats: { starts: Uint32Array; ids: Uint32Array; base: number }[] = [];
  multi.forEach(({ breakdown, at: b }, l) => {
    if (!anyListed[l]) return;
    const starts = new Uint32Array(n + 1);
    const flat: number[] = [];
    const lists = listIds[l] as (number[] | null)[];
    for (let i = 0; i < n; i++) {
      const list = lists[i];
      if (list === null || list === undefined) flat.push(noneIds[l] as number);
      else flat.push(...list);
      starts[i + 1] = flat.length;
    }
    const local = Uint32Array.from(flat);
    const names = (listKeys[l] as Keys).names;
    const natural = breakdown.names !== undefined;
    if (!natural) renumber(local, names);
    spaces[b] = { breakdown, base: keyCount, names, natural };
    flats.push({ starts, ids: local, base: keyCount });
    keyCount += names.length;
  });
  const lists = joinLists(flats, n);

  // Balance: starting balances, then cash movements and results in time order (equal times in
  // list order, as the operations are ordered). Each cash movement's place among the operations
  // is found by a binary search.
  const listed: number[] = [];
  for (let p = 0; p < trades.length; p++) if ((trades[p] as FiguresInput).kind === "cash") listed.push(p);
  const cashAt = listed.slice().sort((p, q) => byTimeThenPosition(trades, times, p, q));
  const cash = cashAt.map((p) => trades[p] as FiguresInput);
  const sortedAt = new Map(cashAt.map((p, k) => [p, k]));
  const cashListOrder = Uint32Array.from(listed, (p) => sortedAt.get(p) as number);
  const cashNets = Float64Array.from(cash, (trade) => trade.net);
  const opAt = (i: number) => trades[base.sources[i] as number] as FiguresInput;
  const cashPositions = Uint32Array.from(cashAt, (movement) => {
    let lo = 0;
    let hi = n;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (byTimeThenPosition(trades, times, base.sources[mid] as number, movement) < 0) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  });
  const balanceBefore = balancesBefore(base.nets, accounts, cashPositions, cashNets);

  // Known when each account with operations starts from a known amount: its initial balance, or
  // a cash movement (the opening deposit) before its first operation.
  // List positions of each account's first operation and first cash movement.
  const firstOp = new Map<string, number>();
  const scoped = new Set(accounts.map((a) => a.id));
  // The walk stops once every account has been met; an account without operations never is.
  for (let i = 0; i < n && firstOp.size < scoped.size; i++) {
    const op = opAt(i);
    if (!firstOp.has(op.accountId)) firstOp.set(op.accountId, base.sources[i] as number);
  }
  const firstCash = new Map<string, number>();
  for (let k = cash.length - 1; k >= 0; k--)
    firstCash.set((cash[k] as FiguresInput).accountId, cashAt[k] as number);
  let balanceKnown = true;
  for (const [accountId, op] of firstOp) {
    const account = accounts.find((a) => a.id === accountId);
    const deposit = firstCash.get(accountId);
    const fromCash = deposit !== undefined && byTimeThenPosition(trades, times, deposit, op) < 0;
    if (!(account?.initialBalance != null || fromCash)) balanceKnown = false;
  }

  return {
    base,
    set,
    spaces,
    keys,
    stride,
    lists,
    keyCount,
    weekdays,
    holding,
    risks,
    stops,
    balanceBefore,
    balanceKnown,
    cashTimes: times === null ? cash.map((trade) => trade.closedAt) : cashAt.map((p) => times[p] as string),
    cashNets,
    cashKinds: cash.map((trade) => trade.cashKind),
    cashPositions,
    cashListOrder,
    source: trades,
    starts: accounts.map((a) => ({ id: a.id, initialBalance: a.initialBalance })),
    corrections,
    readingOf,
  };
}

/** The list keys of every list breakdown joined per operation, as global keys. */
function joinLists(
  flats: readonly { starts: Uint32Array; ids: Uint32Array; base: number }[],
  n: number,
): FiguresTimeline["lists"] {
  if (flats.length === 0) return null;
  if (flats.length === 1) {
    // One list (the tags): its own arrays, made global in place.
    const { starts, ids, base } = flats[0] as (typeof flats)[number];
    if (base !== 0) for (let t = 0; t < ids.length; t++) ids[t] = (ids[t] as number) + base;
    return { starts, ids };
  }
  const starts = new Uint32Array(n + 1);
  for (let i = 0; i < n; i++) {
    let size = 0;
    for (const flat of flats) size += (flat.starts[i + 1] as number) - (flat.starts[i] as number);
    starts[i + 1] = (starts[i] as number) + size;
  }
  const ids = new Uint32Array(starts[n] as number);
  let k = 0;
  for (let i = 0; i < n; i++) {
    for (const flat of flats) {
      for (let t = flat.starts[i] as number, stop = flat.starts[i + 1] as number; t < stop; t++)
        ids[k++] = flat.base + (flat.ids[t] as number);
    }
  }
  return { starts, ids };
}

function sameStarts(a: readonly BalanceStart[], b: readonly BalanceStart[]): boolean {
  return (
    a.length === b.length && a.every((x, k) => x.id === b[k]?.id && x.initialBalance === b[k]?.initialBalance)
  );
}

function sameList(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((x, k) => x === b[k]);
}

/**
 * The timeline of `trades` made from `previous` without ordering again, when `trades` is the
 * list `previous` was built from with some operations replaced by edited copies (a note, a
 * strategy, a mood, a risk or a result saved): same length, and at each position the same id,
 * account, kind and report time, cash movements unchanged. Null when it is not, or when an edit
 * brings a key the timeline does not have yet (a new instrument, strategy or mood) or changes
 * the keys of a list breakdown (tags): build the timeline again then.
 */
export function updatedTimeline(
  previous: FiguresTimeline,
  trades: readonly FiguresInput[],
  accounts: readonly BalanceStart[],
  corrections?: Readonly<Record<string, string>>,
): FiguresTimeline | null {
  const old = previous.source;
  if (old.length !== trades.length || !sameStarts(previous.starts, accounts)) return null;
  if (previous.corrections !== corrections) return null;
  const changed: number[] = [];
  for (let p = 0; p < trades.length; p++) {
    const a = old[p] as FiguresInput;
    const b = trades[p] as FiguresInput;
    if (a === b) continue;
    if (a.id !== b.id || a.accountId !== b.accountId || a.kind !== b.kind || a.closedAt !== b.closedAt)
      return null;
    if (b.kind === "cash") {
      if (a.net !== b.net) return null;
    } else changed.push(p);
  }
  const { base, spaces, stride, set } = previous;
  if (changed.length === 0) return { ...previous, source: trades };
  const { single } = set;

  const at = new Int32Array(trades.length).fill(-1);
  for (let i = 0; i < base.length; i++) at[base.sources[i] as number] = i;
  // Key index by name of each single-key breakdown whose names come from the operations.
  const known = single.map(({ breakdown, at: b }) =>
    breakdown.kind === "fixed" ? null : new Map((spaces[b] as KeySpace).names.map((name, k) => [name, k])),
  );
  const nets = base.nets.slice();
  const costs = base.costs.slice();
  const symbols = base.symbols.slice();
  const holding = previous.holding.slice();
  const risks = previous.risks.slice();
  const stops = previous.stops.slice();
  const currencies = currenciesOf(accounts);
  const keys = previous.keys.slice();
  const before: OperationFacts = { trade: old[0] as FiguresInput, timeKey: NaN, weekday: 7, holding: NaN };
  const after: OperationFacts = { ...before };
  let netsChanged = false;
  for (const p of changed) {
    const i = at[p] as number;
    const trade = trades[p] as FiguresInput;
    const seconds = holdingSeconds(trade, previous.readingOf);
    Object.assign(before, {
      trade: old[p],
      timeKey: base.timeKeys[i],
      weekday: previous.weekdays[i],
      holding: previous.holding[i],
    });
    Object.assign(after, {
      trade,
      timeKey: base.timeKeys[i],
      weekday: previous.weekdays[i],
      holding: seconds,
    });
    for (let d = 0; d < single.length; d++) {
      const { breakdown, at: b } = single[d] as (typeof single)[number];
      let id: number | undefined;
      if (breakdown.kind === "fixed") id = breakdown.key(after);
      else
        id = (known[d] as Map<string, number>).get(
          breakdown.kind === "instrument" ? instrumentOf(trade.symbol, corrections) : breakdown.key(after),
        );
      if (id === undefined) return null;
      if (breakdown.kind === "instrument") symbols[i] = id;
      keys[i * stride + d] = (spaces[b] as KeySpace).base + id;
    }
    for (const { breakdown } of set.listed)
      if (!sameList(breakdown.keys(before), breakdown.keys(after))) return null;
    if (trade.net !== nets[i]) netsChanged = true;
    nets[i] = trade.net;
    costs[i] = trade.commission + trade.swap + trade.fee;
    holding[i] = seconds;
    risks[i] = plannedRisk(trade, currencies.get(trade.accountId));
    stops[i] = typeof trade.stopLoss === "number" ? 1 : 0;
  }
  return {
    ...previous,
    base: { ...base, nets, costs, symbols },
    holding,
    risks,
    stops,
    keys,
    balanceBefore: netsChanged
      ? balancesBefore(nets, accounts, previous.cashPositions, previous.cashNets)
      : previous.balanceBefore,
    source: trades,
  };
}

/** Renumbers keys (and reorders their names in place) by first appearance in `ids`. */
function renumber(ids: Uint32Array, names: string[]): void {
  const map = new Int32Array(names.length).fill(-1);
  const ordered: string[] = [];
  for (let i = 0; i < ids.length; i++) {
    const id = ids[i] as number;
    if (map[id] === -1) {
      map[id] = ordered.length;
      ordered.push(names[id] as string);
    }
    ids[i] = map[id] as number;
  }
  names.splice(0, names.length, ...ordered);
}

/** Positions [lo, hi) of the operations whose date lies in the period (empty bound: no bound). */
export function periodRange(timeline: FiguresTimeline, from: string, to: string): [number, number] {
  const { times, length } = timeline.base;
  const day = (i: number) => dayOf(times[i] as string);
  const lo = from === "" ? 0 : firstDayNotBefore(day, 0, length, (d) => d < from);
  const hi = to === "" ? length : firstDayNotBefore(day, lo, length, (d) => d <= to);
  return [lo, hi];
}

// ---------------------------------------------------------------------------------------------
// One walk over a period

/** The buckets of the keys base .. base + names.length − 1 that the walk met. */
function buckets(tally: Tally, base: number, names: readonly string[], natural: boolean): Bucket[] {
  return metKeys(tally, base, names.length, natural).map((id) => {
    const k = base + id;
    const count = tally.count[k] as number;
    return {
      key: names[id] as string,
      count,
      net: tally.net[k] as number,
      wins: tally.wins[k] as number,
      losses: tally.losses[k] as number,
      winRate: count === 0 ? null : ((tally.wins[k] as number) / count) * 100,
      profitFactor: profitFactor(tally.gains[k] as number, tally.lossSum[k] as number),
    };
  });
}

/**
 * Every figure of the operations at positions [lo, hi), with the cash movements of the period.
 * `replaced`: figures that nobody reads any more (the ones these replace on the page); their
 * curves' memory is written over.
 */
export function periodFigures(
  timeline: FiguresTimeline,
  lo: number,
  hi: number,
  from: string,
  to: string,
  replaced?: PeriodFigures,
): PeriodFigures {
  const { base, spaces } = timeline;
  const walk = walkOperations(
    base,
    lo,
    hi,
    timeline.keys,
    timeline.stride,
    timeline.keyCount,
    {
      lists: timeline.lists,
      holding: timeline.holding,
      risks: timeline.risks,
      balanceBefore: timeline.balanceKnown ? timeline.balanceBefore : null,
    },
    replaced ? { curve: replaced.stats.curveValues, balance: replaced.balance.values } : null,
  );
  const n = walk.n;
  const { times } = base;

  // Cash movements of the period: summed in list order (as computeStats sums them), marked on
  // the balance curve in time order. They are kept in time order, so the period's are the run
  // [cashLo, cashHi), found as the operations' run is.
  const cashDay = (k: number) => dayOf(timeline.cashTimes[k] as string);
  const cashCount = timeline.cashTimes.length;
  const cashLo = from === "" ? 0 : firstDayNotBefore(cashDay, 0, cashCount, (d) => d < from);
  const cashHi = to === "" ? cashCount : firstDayNotBefore(cashDay, cashLo, cashCount, (d) => d <= to);
  let cash = 0;
  for (const k of timeline.cashListOrder)
    if (k >= cashLo && k < cashHi) cash += timeline.cashNets[k] as number;
  const marks: CashMark[] = [];
  // Movements after the period's last operation (a closing withdrawal) end on its last point.
  let after = 0;
  for (let k = cashLo; k < cashHi; k++) {
    const index = Math.min(Math.max((timeline.cashPositions[k] as number) - lo, 0), n);
    const mark: CashMark = {
      index,
      date: timeline.cashTimes[k] as string,
      net: timeline.cashNets[k] as number,
    };
    const kind = timeline.cashKinds[k];
    if (kind !== undefined) mark.kind = kind;
    marks.push(mark);
    if (index === n) after += timeline.cashNets[k] as number;
  }
  if (walk.balanceValues !== null) walk.balanceValues[n] = (walk.balanceValues[n] as number) + after;

  const stats = walkStats(base, walk, (spaces[timeline.set.instrumentAt] as KeySpace).base, cash);
  const breakdowns: Partial<Record<BreakdownId, Bucket[]>> = {};
  for (const space of spaces) {
    if (space)
      breakdowns[space.breakdown.id as BreakdownId] = buckets(
        walk.tally,
        space.base,
        space.names,
        space.natural,
      );
  }

  const { count, wins, losses, gains, lossSum, drawdown } = walk;
  const averageWin = wins === 0 ? null : gains / wins;
  const averageLoss = losses === 0 ? null : -lossSum / losses;
  return {
    stats,
    curveLow: walk.low,
    curveHigh: walk.high,
    firstDate: n > 0 ? (times[lo] as string) : "",
    lastDate: n > 0 ? (times[lo + n - 1] as string) : "",
    quality: {
      averageWin,
      averageLoss,
      payoffRatio: averageWin !== null && averageLoss !== null ? averageWin / -averageLoss : null,
      expectancy: count === 0 ? null : (gains - lossSum) / count,
      largestWin: wins === 0 ? null : walk.largestWin,
      largestLoss: losses === 0 ? null : walk.largestLoss,
      longestWinStreak: walk.longestWinStreak,
      longestLossStreak: walk.longestLossStreak,
      averageHolding: walk.holdingCount === 0 ? null : walk.holdingSum / walk.holdingCount,
      holdingCount: walk.holdingCount,
      grossProfit: gains,
      grossLoss: lossSum,
      lossShare: count === 0 ? null : (losses / count) * 100,
      absoluteDrawdown: Math.max(0, -walk.low),
      longestWinAmount: walk.longestWinAmount,
      longestLossAmount: walk.longestLossAmount,
      bestRun: walk.bestRunCount === 0 ? null : { amount: walk.bestRun, count: walk.bestRunCount },
      worstRun: walk.worstRunCount === 0 ? null : { amount: walk.worstRun, count: walk.worstRunCount },
      averageWinRun: walk.winRuns === 0 ? null : wins / walk.winRuns,
      averageLossRun: walk.lossRuns === 0 ? null : losses / walk.lossRuns,
      sharpe: sharpeOf(walk.returnCount, walk.returnSum, walk.returnSquares),
    },
    breakdowns,
    balance: { values: walk.balanceValues, marks, drawdownPct: walk.drawdownPct },
    recoveryFactor: drawdown > 0 ? walk.net / drawdown : null,
    r: {
      count: walk.rCount,
      lacking: count - walk.rCount,
      withStop: stopCount(timeline.stops, base.closes, lo, lo + n),
      average: walk.rCount === 0 ? null : walk.rSum / walk.rCount,
      averageWin: walk.rWinCount === 0 ? null : walk.rWinSum / walk.rWinCount,
      averageLoss: walk.rLossCount === 0 ? null : walk.rLossSum / walk.rLossCount,
      total: roundDecimal(walk.rSum, 2),
      bins: walk.bins,
    },
    returns: periodReturns(walk.monthReturns),
  };
}

/** Each day of a month (YYYY-MM) with operations: its net (closes and entries) and its closes. */
export function monthDays(
  timeline: FiguresTimeline,
  month: string,
): Map<string, { net: number; count: number }> {
  const [lo, hi] = periodRange(timeline, `${month}-01`, `${month}-31`);
  const { times, nets, closes, dayStarts } = timeline.base;
  const days = new Map<string, { net: number; count: number }>();
  let cell = { net: 0, count: 0 };
  for (let i = lo; i < hi; i++) {
    // The operations of one day follow one another: its cell is looked up where the day starts.
    if (i === lo || dayStarts[i] === 1) {
      const day = dayOf(times[i] as string);
      const known = days.get(day);
      if (known) cell = known;
      else days.set(day, (cell = { net: 0, count: 0 }));
    }
    cell.net += nets[i] as number;
    cell.count += closes[i] as number;
  }
  return days;
}
