// The scale of a window of candles: its price range with headroom, its bar slots, its grid lines
// and the bars that carry a time label. Pure, no DOM.
import type { Candle } from "./bars";
import {
  BODY_SHARE,
  GRID_INTERVALS,
  PAD_LEFT,
  PAD_TOP,
  PLOT_WIDTH,
  PRICE_HEADROOM,
  TIME_LABEL_INTERVALS,
  type ChartLayout,
} from "./layout";
import { bandScale, valueY, type BandScale, type ValueScale } from "./scale";

export interface CandleScale {
  top: number;
  bottom: number;
  maxVolume: number;
  /** Horizontal room of one bar. */
  slot: number;
  bodyWidth: number;
  count: number;
  x: BandScale;
  /** Price → y: `top` at the top of the plot, `bottom` at the foot of the price area. */
  y: ValueScale;
}

/** Scale of a window of at least one bar: extremes plus 8 % headroom (0.08 when flat). */
export function candleScale(window: readonly Candle[], layout: ChartLayout): CandleScale {
  let low = Infinity;
  let high = -Infinity;
  let maxVolume = 1;
  for (const bar of window) {
    if (bar.l < low) low = bar.l;
    if (bar.h > high) high = bar.h;
    if (bar.v > maxVolume) maxVolume = bar.v;
  }
  const headroom = high === low ? PRICE_HEADROOM : (high - low) * PRICE_HEADROOM;
  const x = bandScale(PAD_LEFT, PLOT_WIDTH, window.length);
  const top = high + headroom;
  const bottom = low - headroom;
  return {
    top,
    bottom,
    maxVolume,
    slot: x.slot,
    bodyWidth: Math.max(1, x.slot * BODY_SHARE),
    count: window.length,
    x,
    y: { from: top, span: bottom - top, y0: PAD_TOP, ySpan: layout.priceHeight },
  };
}

/** The horizontal grid lines, top to bottom, with the price each one marks. */
export function gridLines(scale: CandleScale, layout: ChartLayout): { y: number; price: number }[] {
  const lines: { y: number; price: number }[] = [];
  for (let k = 0; k <= GRID_INTERVALS; k++) {
    lines.push({
      y: PAD_TOP + (layout.priceHeight / GRID_INTERVALS) * k,
      price: scale.top - ((scale.top - scale.bottom) / GRID_INTERVALS) * k,
    });
  }
  return lines;
}

/** Indexes of the bars that carry a time label (five, first and last included). */
export function timeLabelIndexes(count: number): number[] {
  const out: number[] = [];
  for (let k = 0; k <= TIME_LABEL_INTERVALS; k++)
    out.push(Math.floor(((count - 1) * k) / TIME_LABEL_INTERVALS));
  return out;
}

/** The y of a price on the candle scale. */
export function priceY(price: number, scale: CandleScale): number {
  return valueY(scale.y, price);
}

/**
 * Index of the bar (oldest first, by start time) that holds the time `t`: the last one that
 * starts at or before it; −1 before the first bar. Places a trade's entry and exit on its bars.
 */
export function barIndexAt(bars: readonly Candle[], t: number): number {
  let lo = 0;
  let hi = bars.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if ((bars[mid] as Candle).t <= t) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}
