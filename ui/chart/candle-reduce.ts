// Candles reduced per pixel column: of the bars a drawn column covers, the first open, the
// highest high, the lowest low and the last close. A column of bars narrower than a pixel lights
// the wick pixels from its lowest low to its highest high whatever is drawn inside it, so one
// candle per column shows the same range for a fraction of the drawing's work. Pure, no DOM.
import type { CandleColumns } from "../candles/series";

export interface ReducedCandles {
  count: number;
  open: Float64Array;
  high: Float64Array;
  low: Float64Array;
  close: Float64Array;
  /** Index (in the whole series) of the first bar of each column. */
  first: Uint32Array;
  low0: number;
  high0: number;
}

/**
 * Bars [start, end) of `bars` in `columns` equal slots, bar i of the range in slot
 * ⌊i × columns ÷ n⌋; with no more bars than columns, one slot per bar. Also gives the lowest low
 * and the highest high of the range (±Infinity when empty).
 */
export function reduceCandles(
  bars: CandleColumns,
  start: number,
  end: number,
  columns: number,
): ReducedCandles {
  const n = Math.max(0, end - start);
  const slots = Math.max(0, Math.min(n, Math.floor(columns)));
  const open = new Float64Array(slots);
  const high = new Float64Array(slots);
  const low = new Float64Array(slots);
  const close = new Float64Array(slots);
  const first = new Uint32Array(slots);
  const { open: o, high: h, low: l, close: c } = bars;
  let low0 = Infinity;
  let high0 = -Infinity;
  for (let k = 0; k < slots; k++) {
    // The first bar of slot k is the smallest i with ⌊i × slots ÷ n⌋ = k.
    const from = start + Math.ceil((k * n) / slots);
    const to = start + Math.ceil(((k + 1) * n) / slots);
    let hi = -Infinity;
    let lo = Infinity;
    for (let i = from; i < to; i++) {
      const bh = h[i] as number;
      const bl = l[i] as number;
      if (bh > hi) hi = bh;
      if (bl < lo) lo = bl;
    }
    open[k] = o[from] as number;
    close[k] = c[to - 1] as number;
    high[k] = hi;
    low[k] = lo;
    first[k] = from;
    if (hi > high0) high0 = hi;
    if (lo < low0) low0 = lo;
  }
  return { count: slots, open, high, low, close, first, low0, high0 };
}

/**
 * Index of the bar that holds time `t` in a series whose bars last `seconds`: the last one that
 * starts at or before it, −1 before the first bar or when `t` falls after the last bar's end.
 */
export function barAt(time: ArrayLike<number>, t: number, seconds: number): number {
  let lo = 0;
  let hi = time.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if ((time[mid] as number) <= t) lo = mid + 1;
    else hi = mid;
  }
  const i = lo - 1;
  if (i < 0) return -1;
  return t < (time[i] as number) + seconds ? i : i === time.length - 1 ? -1 : i;
}

/** The first bar that starts at or after `t` (the length when none does). */
export function firstBarFrom(time: ArrayLike<number>, t: number): number {
  let lo = 0;
  let hi = time.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if ((time[mid] as number) < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
