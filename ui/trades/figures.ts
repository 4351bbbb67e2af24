// The figures of the results view beyond the base statistics: per-trade quality, breakdowns,
// balance and drawdown in %, R-multiples. Pure. The operations of an account (or of several
// accounts of one currency) are put in statistics order once, with every per-operation key a
// breakdown needs; the figures of a period are then one walk over a run of that order.
import type { Trade } from "../store/workspace";
import { type StatsTimeline, type TradeStats, statsTimeline } from "./stats";
import { type Tally, metKeys, profitFactor, walkOperations, walkStats } from "./walk";
import { dayOf, firstDayNotBefore, timeKey } from "./time-order";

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
> & { risk?: unknown; tags?: unknown };

export interface BalanceStart {
  id: string;
  initialBalance: number | null;
}

export const BREAKDOWN_IDS = ["symbol", "side", "weekday", "hour", "strategy", "mood", "holding", "tag"] as const;
export type BreakdownId = (typeof BREAKDOWN_IDS)[number];
type KeyedBreakdown = Exclude<BreakdownId, "tag">;

export const SIDE_NAMES = ["Achat", "Vente", "Sans sens"] as const;
export const WEEKDAY_NAMES = ["Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"] as const;
export const UNREADABLE_TIME = "Heure illisible";
export const NO_STRATEGY = "Non renseignée";
export const NO_MOOD = "Non renseigné";
export const NO_TAG = "Sans étiquette";
export const UNKNOWN_HOLDING = "Durée inconnue";
/** Upper bounds in seconds (exclusive) of the holding-time bands, with their names. */
export const HOLDING_BANDS: ReadonlyArray<readonly [number, string]> = [
  [5 * 60, "Moins de 5 min"],
  [60 * 60, "5 à 60 min"],
  [4 * 3600, "1 à 4 h"],
  [24 * 3600, "4 à 24 h"],
  [7 * 86400, "1 à 7 jours"],
  [Infinity, "7 jours et plus"],
];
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

interface Dimension {
  /** Key index of each operation (timeline order). */
  ids: Uint32Array;
  names: string[];
  /** Names in the order the table lists them before any sort; null: order of first appearance. */
  natural: boolean;
}

export interface FiguresTimeline {
  base: StatsTimeline;
  dims: Record<KeyedBreakdown, Dimension>;
  /** Tags of operation i are tagIds[tagStarts[i] .. tagStarts[i + 1]); null when no operation has one. */
  tags: { starts: Uint32Array; ids: Uint32Array; names: string[] } | null;
  /** Seconds from open to close; NaN where the report gives no opening time. */
  holding: Float64Array;
  /** Planned risk in money; NaN where none was entered. */
  risks: Float64Array;
  /** Account balance just before each operation: starting balances, cash movements and results. */
  balanceBefore: Float64Array;
  /** Whether every account's balance is known from its start (an initial balance or a first cash row). */
  balanceKnown: boolean;
  /** Per operation, for each keyed breakdown in `dims` order, its key as one index over all
   * breakdowns (keyBases[d] + the key's own index): the walk adds each operation up with one
   * array per figure. Tag keys come after them, from keyBases[number of keyed breakdowns]. */
  keys: Uint32Array;
  keyBases: number[];
  /** Cash movements in time order: time, amount, and how many operations come before each. */
  cashTimes: string[];
  cashNets: Float64Array;
  cashPositions: Uint32Array;
  /** Indices into the three arrays above, in the order of the list the timeline was built from. */
  cashListOrder: Uint32Array;
  /** The list and starting balances the timeline was built from. */
  source: readonly FiguresInput[];
  starts: readonly BalanceStart[];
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
}

export interface CashMark {
  /** Point index on the balance curve: the cash movement happened before that point. */
  index: number;
  date: string;
  net: number;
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

function holdingBand(seconds: number): number {
  for (let b = 0; b < HOLDING_BANDS.length; b++) if (seconds < (HOLDING_BANDS[b] as readonly [number, string])[0]) return b;
  return HOLDING_BANDS.length - 1;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function tagList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const tag of value) {
    const text = textOf(tag);
    if (text !== "" && !out.includes(text)) out.push(text);
  }
  return out;
}

const sideId = (trade: FiguresInput) => (trade.side === "buy" ? 0 : trade.side === "sell" ? 1 : 2);
const strategyName = (trade: FiguresInput) => textOf(trade.strategy) || NO_STRATEGY;
const moodName = (trade: FiguresInput) => textOf(trade.emotion) || NO_MOOD;

/** Seconds from open to close; NaN when unknown or negative. */
function holdingSeconds(trade: FiguresInput): number {
  const opened = trade.openedAt === null ? NaN : timeSeconds(trade.openedAt);
  const seconds = opened === opened ? timeSeconds(trade.closedAt) - opened : NaN;
  return seconds >= 0 ? seconds : NaN;
}

const holdingId = (seconds: number) => (seconds === seconds ? holdingBand(seconds) : HOLDING_BANDS.length);

function plannedRisk(trade: FiguresInput): number {
  const risk = trade.risk;
  return typeof risk === "number" && Number.isFinite(risk) && risk > 0 ? risk : NaN;
}

/** Balance just before each operation: starting balances, then cash movements and results. */
function balancesBefore(nets: Float64Array, accounts: readonly BalanceStart[], cashPositions: Uint32Array, cashNets: Float64Array): Float64Array {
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

function byTimeThenId(a: FiguresInput, b: FiguresInput): number {
  if (a.closedAt !== b.closedAt) return a.closedAt < b.closedAt ? -1 : 1;
  return a.id === b.id ? 0 : a.id < b.id ? -1 : 1;
}

/** The timeline of a list of trades (any accounts), with the starting balances of those accounts. */
export function figuresTimeline(trades: readonly FiguresInput[], accounts: readonly BalanceStart[]): FiguresTimeline {
  const base = statsTimeline(trades);
  const n = base.length;
  const side = new Uint32Array(n);
  const weekday = new Uint32Array(n);
  const hour = new Uint32Array(n);
  const strategy = new Uint32Array(n);
  const mood = new Uint32Array(n);
  const holdingIds = new Uint32Array(n);
  const holding = new Float64Array(n);
  const risks = new Float64Array(n);
  const strategies = new Keys();
  const moods = new Keys();
  const tagKeys = new Keys([NO_TAG]);
  const tagLists: (number[] | null)[] = new Array(n).fill(null);
  let anyTag = false;

  // Fields of the trades themselves, read in list order (each record once, in memory order) and
  // written at their timeline position.
  const at = new Int32Array(trades.length).fill(-1);
  for (let i = 0; i < n; i++) at[base.sources[i] as number] = i;
  for (let p = 0; p < trades.length; p++) {
    const i = at[p] as number;
    if (i < 0) continue;
    const trade = trades[p] as FiguresInput;
    side[i] = sideId(trade);
    strategy[i] = strategies.id(strategyName(trade));
    mood[i] = moods.id(moodName(trade));
    const seconds = holdingSeconds(trade);
    holding[i] = seconds;
    holdingIds[i] = holdingId(seconds);
    risks[i] = plannedRisk(trade);
    if (trade.tags !== undefined) {
      const tags = tagList(trade.tags);
      if (tags.length > 0) {
        anyTag = true;
        tagLists[i] = tags.map((tag) => tagKeys.id(tag));
      }
    }
  }
  // Keys in order of first appearance in time order, as the tables list them before any sort.
  renumber(strategy, strategies.names);
  renumber(mood, moods.names);

  // Weekday and hour of each close time, in the report's clock.
  let dayWeekday = 7;
  for (let i = 0; i < n; i++) {
    const key = base.timeKeys[i] as number;
    if (base.dayStarts[i] === 1) {
      const seconds = timeSeconds(base.times[i] as string);
      dayWeekday = seconds === seconds ? (new Date(seconds * 1000).getUTCDay() + 6) % 7 : 7;
    }
    const h = key === key ? Math.floor(key / 1e4) % 100 : 24;
    weekday[i] = dayWeekday;
    hour[i] = dayWeekday === 7 || h > 23 ? 24 : h;
  }

  let tags: FiguresTimeline["tags"] = null;
  if (anyTag) {
    const starts = new Uint32Array(n + 1);
    const ids: number[] = [];
    for (let i = 0; i < n; i++) {
      const list = tagLists[i];
      if (list === null || list === undefined) ids.push(0);
      else ids.push(...list);
      starts[i + 1] = ids.length;
    }
    tags = { starts, ids: Uint32Array.from(ids), names: tagKeys.names };
    renumber(tags.ids, tags.names);
  }

  // Balance: starting balances, then cash movements and results in time order (equal times by
  // id, as the operations are ordered). Each cash movement's place among the operations is found
  // by a binary search.
  const listed = trades.filter((trade) => trade.kind === "cash");
  const cash = [...listed].sort(byTimeThenId);
  const sortedAt = new Map(cash.map((trade, k) => [trade, k]));
  const cashListOrder = Uint32Array.from(listed, (trade) => sortedAt.get(trade) as number);
  const cashNets = Float64Array.from(cash, (trade) => trade.net);
  const opAt = (i: number) => trades[base.sources[i] as number] as FiguresInput;
  const cashPositions = Uint32Array.from(cash, (movement) => {
    let lo = 0;
    let hi = n;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (byTimeThenId(opAt(mid), movement) < 0) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  });
  const balanceBefore = balancesBefore(base.nets, accounts, cashPositions, cashNets);

  // Known when each account with operations starts from a known amount: its initial balance, or
  // a cash movement (the opening deposit) before its first operation.
  const firstOp = new Map<string, FiguresInput>();
  const scoped = new Set(accounts.map((a) => a.id));
  // The walk stops once every account has been met; an account without operations never is.
  for (let i = 0; i < n && firstOp.size < scoped.size; i++) {
    const op = opAt(i);
    if (!firstOp.has(op.accountId)) firstOp.set(op.accountId, op);
  }
  const firstCash = new Map<string, FiguresInput>();
  for (let k = cash.length - 1; k >= 0; k--) firstCash.set((cash[k] as FiguresInput).accountId, cash[k] as FiguresInput);
  let balanceKnown = true;
  for (const [accountId, op] of firstOp) {
    const account = accounts.find((a) => a.id === accountId);
    const deposit = firstCash.get(accountId);
    const fromCash = deposit !== undefined && byTimeThenId(deposit, op) < 0;
    if (!(account?.initialBalance != null || fromCash)) balanceKnown = false;
  }

  const dims: FiguresTimeline["dims"] = {
    symbol: { ids: base.symbols, names: base.symbolNames, natural: false },
    side: { ids: side, names: [...SIDE_NAMES], natural: true },
    weekday: { ids: weekday, names: [...WEEKDAY_NAMES, UNREADABLE_TIME], natural: true },
    hour: {
      ids: hour,
      names: [...Array.from({ length: 24 }, (_, h) => `${String(h).padStart(2, "0")} h`), UNREADABLE_TIME],
      natural: true,
    },
    strategy: { ids: strategy, names: strategies.names, natural: false },
    mood: { ids: mood, names: moods.names, natural: false },
    holding: { ids: holdingIds, names: [...HOLDING_BANDS.map((band) => band[1]), UNKNOWN_HOLDING], natural: true },
  };
  const keyed = Object.values(dims);
  const keyBases: number[] = [0];
  for (const dim of keyed) keyBases.push((keyBases[keyBases.length - 1] as number) + dim.names.length);
  const keys = new Uint32Array(n * keyed.length);
  keyed.forEach((dim, d) => {
    const offset = keyBases[d] as number;
    for (let i = 0; i < n; i++) keys[i * keyed.length + d] = offset + (dim.ids[i] as number);
  });

  return {
    base,
    keys,
    keyBases,
    dims,
    tags,
    holding,
    risks,
    balanceBefore,
    balanceKnown,
    cashTimes: cash.map((trade) => trade.closedAt),
    cashNets,
    cashPositions,
    cashListOrder,
    source: trades,
    starts: accounts.map((a) => ({ id: a.id, initialBalance: a.initialBalance })),
  };
}

function sameStarts(a: readonly BalanceStart[], b: readonly BalanceStart[]): boolean {
  return a.length === b.length && a.every((x, k) => x.id === b[k]?.id && x.initialBalance === b[k]?.initialBalance);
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
 * tags: build the timeline again then.
 */
export function updatedTimeline(previous: FiguresTimeline, trades: readonly FiguresInput[], accounts: readonly BalanceStart[]): FiguresTimeline | null {
  const old = previous.source;
  if (old.length !== trades.length || !sameStarts(previous.starts, accounts)) return null;
  const changed: number[] = [];
  for (let p = 0; p < trades.length; p++) {
    const a = old[p] as FiguresInput;
    const b = trades[p] as FiguresInput;
    if (a === b) continue;
    if (a.id !== b.id || a.accountId !== b.accountId || a.kind !== b.kind || a.closedAt !== b.closedAt) return null;
    if (b.kind === "cash") {
      if (a.net !== b.net) return null;
    } else changed.push(p);
  }
  const { base, dims, keyBases } = previous;
  if (changed.length === 0) return { ...previous, source: trades };

  const at = new Int32Array(trades.length).fill(-1);
  for (let i = 0; i < base.length; i++) at[base.sources[i] as number] = i;
  const index = (names: readonly string[]) => new Map(names.map((name, k) => [name, k]));
  const symbolIds = index(base.symbolNames);
  const strategyIds = index(dims.strategy.names);
  const moodIds = index(dims.mood.names);
  const nets = base.nets.slice();
  const costs = base.costs.slice();
  const symbols = base.symbols.slice();
  const side = dims.side.ids.slice();
  const strategy = dims.strategy.ids.slice();
  const mood = dims.mood.ids.slice();
  const holdingIds = dims.holding.ids.slice();
  const holding = previous.holding.slice();
  const risks = previous.risks.slice();
  const keys = previous.keys.slice();
  const order = Object.keys(dims) as KeyedBreakdown[];
  const D = order.length;
  const ids: Record<KeyedBreakdown, Uint32Array> = {
    symbol: symbols,
    side,
    weekday: dims.weekday.ids,
    hour: dims.hour.ids,
    strategy,
    mood,
    holding: holdingIds,
  };
  let netsChanged = false;
  for (const p of changed) {
    const i = at[p] as number;
    const a = old[p] as FiguresInput;
    const trade = trades[p] as FiguresInput;
    const symbol = symbolIds.get(trade.symbol);
    const strategyId = strategyIds.get(strategyName(trade));
    const moodId = moodIds.get(moodName(trade));
    if (symbol === undefined || strategyId === undefined || moodId === undefined) return null;
    if ((a.tags !== undefined || trade.tags !== undefined) && !sameList(tagList(a.tags), tagList(trade.tags))) return null;
    if (trade.net !== nets[i]) netsChanged = true;
    nets[i] = trade.net;
    costs[i] = trade.commission + trade.swap + trade.fee;
    symbols[i] = symbol;
    side[i] = sideId(trade);
    strategy[i] = strategyId;
    mood[i] = moodId;
    const seconds = holdingSeconds(trade);
    holding[i] = seconds;
    holdingIds[i] = holdingId(seconds);
    risks[i] = plannedRisk(trade);
    for (let d = 0; d < D; d++) keys[i * D + d] = (keyBases[d] as number) + (ids[order[d] as KeyedBreakdown][i] as number);
  }
  return {
    ...previous,
    base: { ...base, nets, costs, symbols },
    dims: {
      ...dims,
      symbol: { ...dims.symbol, ids: symbols },
      side: { ...dims.side, ids: side },
      strategy: { ...dims.strategy, ids: strategy },
      mood: { ...dims.mood, ids: mood },
      holding: { ...dims.holding, ids: holdingIds },
    },
    holding,
    risks,
    keys,
    balanceBefore: netsChanged ? balancesBefore(nets, accounts, previous.cashPositions, previous.cashNets) : previous.balanceBefore,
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
export function periodFigures(timeline: FiguresTimeline, lo: number, hi: number, from: string, to: string, replaced?: PeriodFigures): PeriodFigures {
  const { base, dims, tags } = timeline;
  const keyed = Object.keys(dims) as KeyedBreakdown[];
  const D = keyed.length;
  const tagBase = timeline.keyBases[D] as number;
  const walk = walkOperations(base, lo, hi, timeline.keys, D, tagBase + (tags ? tags.names.length : 0), {
    tags,
    tagBase,
    holding: timeline.holding,
    risks: timeline.risks,
    balanceBefore: timeline.balanceKnown ? timeline.balanceBefore : null,
  }, replaced ? { curve: replaced.stats.curveValues, balance: replaced.balance.values } : null);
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
  for (const k of timeline.cashListOrder) if (k >= cashLo && k < cashHi) cash += timeline.cashNets[k] as number;
  const marks: CashMark[] = [];
  for (let k = cashLo; k < cashHi; k++) {
    const index = Math.min(Math.max((timeline.cashPositions[k] as number) - lo, 0), n);
    marks.push({ index, date: timeline.cashTimes[k] as string, net: timeline.cashNets[k] as number });
  }

  const stats = walkStats(base, walk, timeline.keyBases[keyed.indexOf("symbol")] as number, cash);
  const breakdowns: Partial<Record<BreakdownId, Bucket[]>> = {};
  keyed.forEach((id, d) => {
    breakdowns[id] = buckets(walk.tally, timeline.keyBases[d] as number, dims[id].names, dims[id].natural);
  });
  if (tags) breakdowns.tag = buckets(walk.tally, tagBase, tags.names, false);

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
      largestWin: count === 0 ? null : walk.largestWin,
      largestLoss: count === 0 ? null : walk.largestLoss,
      longestWinStreak: walk.longestWinStreak,
      longestLossStreak: walk.longestLossStreak,
      averageHolding: walk.holdingCount === 0 ? null : walk.holdingSum / walk.holdingCount,
      holdingCount: walk.holdingCount,
    },
    breakdowns,
    balance: { values: walk.balanceValues, marks, drawdownPct: walk.drawdownPct },
    recoveryFactor: drawdown > 0 ? walk.net / drawdown : null,
    r: {
      count: walk.rCount,
      lacking: count - walk.rCount,
      average: walk.rCount === 0 ? null : walk.rSum / walk.rCount,
      averageWin: walk.rWinCount === 0 ? null : walk.rWinSum / walk.rWinCount,
      averageLoss: walk.rLossCount === 0 ? null : walk.rLossSum / walk.rLossCount,
      total: walk.rSum,
      bins: walk.bins,
    },
  };
}

/** Each day of a month (YYYY-MM) with operations: its net (closes and entries) and its closes. */
export function monthDays(timeline: FiguresTimeline, month: string): Map<string, { net: number; count: number }> {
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
