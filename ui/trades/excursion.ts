// MAE / MFE of closed operations on a stored history: the worst and best price the market reached
// between the open and the close, at the bars' resolution (a bar that holds the open or the
// close counts whole, so its part before the entry or after the exit counts too). Operations go
// in and results come out as flat number arrays, so that a worker takes and gives them without
// copying objects. Pure, no DOM.
import type { CandleColumns } from "../candles/series";
import { barAt } from "../chart/candle-reduce";

/** Numbers per operation in: direction (1 buy, −1 sell), entry, exit, open and close times
 * (seconds on the bars' axis), stop (NaN: none), planned risk in account money (NaN: none), and
 * the gross profit in account money. */
export const OP_STRIDE = 8;
/** Numbers per result: worst and best price, adverse and favourable distance (price, then
 * points, then R), exit efficiency. NaN: unknown; a worst price of NaN: no bars cover it. */
export const RESULT_STRIDE = 9;

export interface ExcursionSeries {
  bars: Pick<CandleColumns, "time" | "high" | "low">;
  /** Bar length in seconds. */
  period: number;
  /** Size of one point (10^−digits). */
  point: number;
}

export interface Excursion {
  worst: number;
  best: number;
  /** Distances against and for the trade from its entry, in price, never below 0. */
  adverse: number;
  favourable: number;
  adversePoints: number;
  favourablePoints: number;
  /** In multiples of the risk (from the stop, else from the planned risk); null when unknown. */
  adverseR: number | null;
  favourableR: number | null;
  /** The share of the favourable excursion that the exit kept (negative for an exit at a loss);
   * null when the price never went the trade's way. */
  efficiency: number | null;
}

/** One point of a history: 10^−digits, else the finest decimal among the prices (at most 8). */
export function pointSize(digits: number | null, ...prices: readonly number[]): number {
  if (digits !== null && Number.isInteger(digits) && digits >= 0 && digits <= 10) return 10 ** -digits;
  let most = 0;
  for (const p of prices) {
    if (!Number.isFinite(p)) continue;
    for (let d = most; d < 8 && Math.abs(Math.round(p * 10 ** d) - p * 10 ** d) > 1e-6; d++) most = d + 1;
  }
  return 10 ** -most;
}

/** The excursions of `count` operations packed in `ops` (OP_STRIDE each), into `out`. */
export function excursionsInto(series: ExcursionSeries, ops: Float64Array, out: Float64Array): void {
  const { time, high, low } = series.bars;
  const count = Math.floor(ops.length / OP_STRIDE);
  for (let k = 0; k < count; k++) {
    const o = k * OP_STRIDE;
    const r = k * RESULT_STRIDE;
    out.fill(NaN, r, r + RESULT_STRIDE);
    const dir = ops[o] as number;
    const entry = ops[o + 1] as number;
    const exit = ops[o + 2] as number;
    const open = ops[o + 3] as number;
    const close = ops[o + 4] as number;
    if (!(dir === 1 || dir === -1) || !Number.isFinite(entry) || !(close >= open)) continue;
    const first = barAt(time, open, series.period);
    const last = barAt(time, close, series.period);
    if (first < 0 || last < 0) continue;
    let hi = -Infinity;
    let lo = Infinity;
    for (let i = first; i <= last; i++) {
      const h = high[i] as number;
      const l = low[i] as number;
      if (h > hi) hi = h;
      if (l < lo) lo = l;
    }
    const worst = dir === 1 ? lo : hi;
    const best = dir === 1 ? hi : lo;
    const adverse = Math.max(0, dir * (entry - worst));
    const favourable = Math.max(0, dir * (best - entry));
    out[r] = worst;
    out[r + 1] = best;
    out[r + 2] = adverse;
    out[r + 3] = favourable;
    out[r + 4] = adverse / series.point;
    out[r + 5] = favourable / series.point;
    const risk = riskDistance(entry, exit, ops[o + 5] as number, ops[o + 6] as number, ops[o + 7] as number);
    if (risk > 0) {
      out[r + 6] = adverse / risk;
      out[r + 7] = favourable / risk;
    }
    if (favourable > 0 && Number.isFinite(exit)) out[r + 8] = (dir * (exit - entry)) / favourable;
  }
}

/**
 * The price distance that one R stands for: entry to stop, else the planned risk turned into a
 * distance by the operation's own money per price unit (its profit over its move); NaN when
 * neither is known.
 */
export function riskDistance(
  entry: number,
  exit: number,
  stop: number,
  risk: number,
  profit: number,
): number {
  if (Number.isFinite(stop) && stop !== entry) return Math.abs(entry - stop);
  const move = Math.abs(exit - entry);
  if (risk > 0 && move > 0 && Number.isFinite(profit) && profit !== 0)
    return (risk * move) / Math.abs(profit);
  return NaN;
}

const orNull = (v: number): number | null => (Number.isFinite(v) ? v : null);

/** Result k of `out` as a record, or null when no bars cover that operation. */
export function excursionAt(out: Float64Array, k: number): Excursion | null {
  const r = k * RESULT_STRIDE;
  if (!Number.isFinite(out[r] as number)) return null;
  return {
    worst: out[r] as number,
    best: out[r + 1] as number,
    adverse: out[r + 2] as number,
    favourable: out[r + 3] as number,
    adversePoints: out[r + 4] as number,
    favourablePoints: out[r + 5] as number,
    adverseR: orNull(out[r + 6] as number),
    favourableR: orNull(out[r + 7] as number),
    efficiency: orNull(out[r + 8] as number),
  };
}

/** The bands of "R atteint" (upper bounds, exclusive), with their names. */
export const R_REACHED_BANDS: ReadonlyArray<readonly [number, string]> = [
  [0.5, "Moins de 0,5 R"],
  [1, "0,5 à 1 R"],
  [2, "1 à 2 R"],
  [3, "2 à 3 R"],
  [Infinity, "3 R et plus"],
];
export const R_REACHED_UNKNOWN = "R atteint inconnu";

/** Band index of a favourable excursion in R; the band count when it is unknown. */
export function rReachedBand(favourableR: number | null | undefined): number {
  if (typeof favourableR !== "number" || !Number.isFinite(favourableR)) return R_REACHED_BANDS.length;
  for (let b = 0; b < R_REACHED_BANDS.length; b++)
    if (favourableR < (R_REACHED_BANDS[b] as readonly [number, string])[0]) return b;
  return R_REACHED_BANDS.length - 1;
}
