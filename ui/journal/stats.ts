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

/** Operations by closedAt (text order), then by id; sorted through numeric time keys. */
function sortByTimeThenId(operations: StatsInput[]): StatsInput[] {
  const keys = new Float64Array(operations.length);
  for (let i = 0; i < operations.length; i++) keys[i] = timeKey((operations[i] as StatsInput).closedAt);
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
  // Reports are usually imported in time order: check before paying for a sort.
  let sorted = true;
  for (let i = 1; i < operations.length && sorted; i++) sorted = compare(i - 1, i) <= 0;
  if (sorted) return operations;
  const order = new Uint32Array(operations.length);
  for (let i = 0; i < order.length; i++) order[i] = i;
  order.sort(compare);
  return Array.from(order, (i) => operations[i] as StatsInput);
}

/** True when both times have the same first 10 characters (the date part). */
function sameDay(a: string, b: string): boolean {
  if (a.length < 10 || b.length < 10) return a.slice(0, 10) === b.slice(0, 10);
  for (let i = 0; i < 10; i++) if (a.charCodeAt(i) !== b.charCodeAt(i)) return false;
  return true;
}

export function computeStats(trades: readonly StatsInput[]): TradeStats {
  const operations: StatsInput[] = [];
  let cash = 0;
  for (const trade of trades) {
    if (trade.kind === "cash") cash += trade.net;
    else operations.push(trade);
  }
  const ordered = sortByTimeThenId(operations);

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
  const curveValues = new Float64Array(ordered.length);
  const curveDates: string[] = new Array(ordered.length);
  const bySymbol = new Map<string, SymbolStats>();
  const byDay = new Map<string, number>();
  let symbolName = "";
  let symbolRecord: SymbolStats | null = null;
  let previous: StatsInput | null = null;
  let day = "";
  let dayTotal = 0;

  for (let i = 0; i < ordered.length; i++) {
    const op = ordered[i] as StatsInput;
    const close = op.kind === "close";
    if (close) {
      count++;
      if (op.net > 0) {
        wins++;
        gains += op.net;
      } else if (op.net < 0) {
        losses++;
        lossSum -= op.net;
      }
    } else {
      entryCosts += op.net;
    }
    fees += op.commission + op.swap + op.fee;
    cumulative += op.net;
    if (cumulative > peak) peak = cumulative;
    if (peak - cumulative > drawdown) drawdown = peak - cumulative;
    curveValues[i] = cumulative;
    curveDates[i] = op.closedAt;

    if (symbolRecord === null || op.symbol !== symbolName) {
      symbolName = op.symbol;
      symbolRecord = bySymbol.get(symbolName) ?? null;
      if (symbolRecord === null) {
        symbolRecord = { count: 0, net: 0 };
        bySymbol.set(symbolName, symbolRecord);
      }
    }
    symbolRecord.net += op.net;
    if (close) symbolRecord.count++;

    // Operations come in closedAt order, so the operations of one day follow one another:
    // each day's total is summed in order and stored once.
    if (previous === null || !sameDay(previous.closedAt, op.closedAt)) {
      if (previous !== null) byDay.set(day, dayTotal);
      day = op.closedAt.slice(0, 10);
      dayTotal = 0;
    }
    dayTotal += op.net;
    previous = op;
  }
  if (previous !== null) byDay.set(day, dayTotal);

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
