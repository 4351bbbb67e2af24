// Realised-result statistics of a list of operations. Pure: the results view and the import
// review both call it on plain trade arrays.
import type { Trade } from "../store/workspace";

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
 * The digits of a normalised time YYYY-MM-DDTHH:MM:SS as one number, which orders such times
 * exactly as their text does; NaN for any other text (then the text itself is compared).
 */
function timeKey(text: string): number {
  if (text.length !== 19) return NaN;
  let key = 0;
  for (let i = 0; i < 19; i++) {
    const c = text.charCodeAt(i);
    if (i === 4 || i === 7) {
      if (c !== 45) return NaN;
    } else if (i === 10) {
      if (c !== 84) return NaN;
    } else if (i === 13 || i === 16) {
      if (c !== 58) return NaN;
    } else if (c >= 48 && c <= 57) {
      key = key * 10 + (c - 48);
    } else {
      return NaN;
    }
  }
  return key;
}

/**
 * Positions of the operations by closedAt (text order), then by id, equal ones in list order;
 * `keys` holds their timeKey values.
 */
function sortByTimeThenId(operations: StatsInput[], keys: Float64Array): Uint32Array {
  const compare = (i: number, j: number): number => {
    const a = operations[i] as StatsInput;
    const b = operations[j] as StatsInput;
    const ka = keys[i] as number;
    const kb = keys[j] as number;
    if (ka === ka && kb === kb) {
      if (ka !== kb) return ka - kb;
    } else if (a.closedAt !== b.closedAt) {
      return a.closedAt < b.closedAt ? -1 : 1;
    }
    if (a.id === b.id) return 0;
    return a.id < b.id ? -1 : 1;
  };
  const order = new Uint32Array(operations.length);
  for (let i = 0; i < order.length; i++) order[i] = i;
  // Stable sort: equal operations keep list order.
  return Uint32Array.from(Array.from(order).sort(compare));
}

/** True when both times have the same first 10 characters (the date part). */
function sameDay(a: string, b: string): boolean {
  if (a.length < 10 || b.length < 10) return a.slice(0, 10) === b.slice(0, 10);
  for (let i = 0; i < 10; i++) if (a.charCodeAt(i) !== b.charCodeAt(i)) return false;
  return true;
}

/** Seconds-like key of the digits of timeKey: the same order, small enough to pack with a position. */
function compactKey(key: number): number {
  const s = key % 100;
  const m = Math.floor(key / 100) % 100;
  const h = Math.floor(key / 1e4) % 100;
  const d = Math.floor(key / 1e6) % 100;
  const mo = Math.floor(key / 1e8) % 100;
  const y = Math.floor(key / 1e10) - 1970;
  // Outside these ranges the packed key would not order as the text does.
  if (y < 0 || y >= 130 || mo > 12 || d > 31 || h > 23 || m > 59 || s > 59) return NaN;
  return ((((y * 13 + mo) * 32 + d) * 24 + h) * 60 + m) * 60 + s;
}

const POSITION_SPAN = 131072;

/**
 * Positions of the operations by closedAt (text order), then by id, equal ones in list order:
 * the order of sortByTimeThenId. Time and position are packed in one number and sorted natively;
 * only runs of equal times are then ordered by id.
 */
function timeOrder(operations: StatsInput[], keys: Float64Array): Uint32Array | null {
  const n = operations.length;
  if (n >= POSITION_SPAN) return null;
  const packed = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const compact = compactKey(keys[i] as number);
    if (compact !== compact) return null;
    packed[i] = compact * POSITION_SPAN + i;
  }
  packed.sort();
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = (packed[i] as number) % POSITION_SPAN;
  for (let start = 0; start < n; ) {
    const time = keys[order[start] as number] as number;
    let end = start + 1;
    while (end < n && keys[order[end] as number] === time) end++;
    if (end - start > 1) {
      // Stable: equal ids keep list order.
      const run = Array.from(order.subarray(start, end)).sort((i, j) => {
        const a = (operations[i] as StatsInput).id;
        const b = (operations[j] as StatsInput).id;
        return a === b ? 0 : a < b ? -1 : 1;
      });
      order.set(run, start);
    }
    start = end;
  }
  return order;
}

export function computeStats(trades: readonly StatsInput[]): TradeStats {
  // One pass in list order copies what the walk in time order reads into flat arrays: the
  // operations are then visited in time order without touching each trade object again.
  const operations: StatsInput[] = [];
  const times: string[] = [];
  let cash = 0;
  for (const trade of trades) {
    if (trade.kind === "cash") cash += trade.net;
    else {
      operations.push(trade);
      times.push(trade.closedAt);
    }
  }
  const n = operations.length;
  const keys = new Float64Array(n);
  const nets = new Float64Array(n);
  const costs = new Float64Array(n);
  const closes = new Uint8Array(n);
  const symbols = new Uint32Array(n);
  const symbolNames: string[] = [];
  const symbolIndex = new Map<string, number>();
  for (let i = 0; i < n; i++) {
    const op = operations[i] as StatsInput;
    keys[i] = timeKey(op.closedAt);
    nets[i] = op.net;
    costs[i] = op.commission + op.swap + op.fee;
    closes[i] = op.kind === "close" ? 1 : 0;
    let index = symbolIndex.get(op.symbol);
    if (index === undefined) {
      index = symbolNames.length;
      symbolNames.push(op.symbol);
      symbolIndex.set(op.symbol, index);
    }
    symbols[i] = index;
  }
  const order = timeOrder(operations, keys) ?? sortByTimeThenId(operations, keys);

  let count = 0;
  let wins = 0;
  let losses = 0;
  let gains = 0;
  let lossSum = 0;
  let fees = 0;
  let entryCosts = 0;
  let cumulative = 0;
  let peak = 0;
  let drawdown = 0;
  // The curve is kept as two flat arrays: no object per operation unless `curve` is read.
  const curveValues = new Float64Array(n);
  const curveDates: string[] = [];
  const symbolNets = new Float64Array(symbolNames.length);
  const symbolCounts = new Uint32Array(symbolNames.length);
  // Instruments in order of first appearance in time order.
  const symbolOrder: number[] = [];
  const symbolSeen = new Uint8Array(symbolNames.length);
  const byDay = new Map<string, number>();
  let previous = -1;
  let day = "";
  let dayTotal = 0;

  for (let i = 0; i < n; i++) {
    const o = order[i] as number;
    const net = nets[o] as number;
    const close = closes[o] === 1;
    if (close) {
      count++;
      if (net > 0) {
        wins++;
        gains += net;
      } else if (net < 0) {
        losses++;
        lossSum -= net;
      }
    } else {
      entryCosts += net;
    }
    fees += costs[o] as number;
    cumulative += net;
    if (cumulative > peak) peak = cumulative;
    if (peak - cumulative > drawdown) drawdown = peak - cumulative;
    curveValues[i] = cumulative;
    const time = times[o] as string;
    curveDates.push(time);

    const symbol = symbols[o] as number;
    if (symbolSeen[symbol] === 0) {
      symbolSeen[symbol] = 1;
      symbolOrder.push(symbol);
    }
    symbolNets[symbol] = (symbolNets[symbol] as number) + net;
    if (close) symbolCounts[symbol] = (symbolCounts[symbol] as number) + 1;

    // Operations come in closedAt order, so the operations of one day follow one another:
    // each day's total is summed in order and stored once. Valid times share a day when their
    // keys do; other texts are compared by their first 10 characters.
    let newDay = previous === -1;
    if (!newDay) {
      const a = keys[previous] as number;
      const b = keys[o] as number;
      newDay =
        a === a && b === b ? Math.floor(a / 1e6) !== Math.floor(b / 1e6) : !sameDay(times[previous] as string, time);
    }
    if (newDay) {
      if (previous !== -1) byDay.set(day, dayTotal);
      day = time.slice(0, 10);
      dayTotal = 0;
    }
    dayTotal += net;
    previous = o;
  }
  if (previous !== -1) byDay.set(day, dayTotal);
  const bySymbol = new Map<string, SymbolStats>();
  for (const symbol of symbolOrder) {
    bySymbol.set(symbolNames[symbol] as string, { count: symbolCounts[symbol] as number, net: symbolNets[symbol] as number });
  }

  let curve: CurvePoint[] | null = null;
  let profitFactor: number | null = null;
  if (lossSum > 0) profitFactor = gains / lossSum;
  else if (gains > 0) profitFactor = Infinity;

  return {
    count,
    wins,
    losses,
    breakeven: count - wins - losses,
    net: cumulative,
    fees,
    entryCosts,
    winRate: count === 0 ? null : (wins / count) * 100,
    profitFactor,
    average: count === 0 ? null : cumulative / count,
    drawdown,
    get curve(): CurvePoint[] {
      curve ??= Array.from(curveValues, (value, i) => ({ date: curveDates[i] as string, value }));
      return curve;
    },
    curveValues,
    curveDates,
    bySymbol,
    byDay,
    cash,
  };
}
