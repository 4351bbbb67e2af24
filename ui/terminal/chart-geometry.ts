// Geometry of the candle chart in drawing units: layout, visible window, price scale, zoom and
// drag bounds. Pure functions, no DOM, so the drawing rules are tested and benchmarked alone.
import type { Candle } from "./provider";

export const VIEW_WIDTH = 800;
export const PAD_LEFT = 4;
export const PAD_RIGHT = 64;
export const PAD_TOP = 12;
export const PLOT_WIDTH = VIEW_WIDTH - PAD_LEFT - PAD_RIGHT; // 732
export const PLOT_RIGHT = PAD_LEFT + PLOT_WIDTH; // 736
export const BARS_AT_ZOOM_1 = 80;
export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 4;
/** Number of one-minute candles the chart asks the provider for. */
export const CANDLE_REQUEST = 480;

export interface ChartLayout {
  height: number;
  /** Space under the plot: room for the volume band's foot and the time labels. */
  bottom: number;
  plotHeight: number;
  /** Height reserved for volume bars under the price area (0 without volume). */
  volumeBand: number;
  priceHeight: number;
  /** The y on which volume bars stand. */
  volumeBase: number;
  showVolume: boolean;
}

export function chartLayout(height: number, showVolume: boolean): ChartLayout {
  const bottom = showVolume ? 60 : 24;
  const plotHeight = height - PAD_TOP - bottom;
  const volumeBand = showVolume ? 44 : 0;
  return {
    height,
    bottom,
    plotHeight,
    volumeBand,
    priceHeight: plotHeight - volumeBand,
    volumeBase: height - bottom + 6,
    showVolume,
  };
}

/** Bars shown at a zoom factor before any back-scroll (at least two). */
export function barsForZoom(zoom: number): number {
  return Math.max(2, Math.floor(BARS_AT_ZOOM_1 * zoom));
}

/**
 * The visible window: the newest n + |offset| bars (offset ≤ 0), or all bars when there are
 * fewer. It always ends at the newest bar.
 */
export function visibleWindow<T>(bars: readonly T[], zoom: number, offset: number): T[] {
  const start = Math.max(0, bars.length - barsForZoom(zoom) + offset);
  return bars.slice(start);
}

export interface PriceScale {
  top: number;
  bottom: number;
  maxVolume: number;
  /** Horizontal room of one bar. */
  slot: number;
  bodyWidth: number;
  count: number;
}

/** Scale of a window of at least one bar: extremes plus 8 % headroom (0.08 when flat). */
export function priceScale(window: readonly Candle[]): PriceScale {
  let low = Infinity;
  let high = -Infinity;
  let maxVolume = 1;
  for (const bar of window) {
    if (bar.l < low) low = bar.l;
    if (bar.h > high) high = bar.h;
    if (bar.v > maxVolume) maxVolume = bar.v;
  }
  const headroom = high === low ? 0.08 : (high - low) * 0.08;
  const slot = PLOT_WIDTH / window.length;
  return {
    top: high + headroom,
    bottom: low - headroom,
    maxVolume,
    slot,
    bodyWidth: Math.max(1, slot * 0.7),
    count: window.length,
  };
}

export function priceY(price: number, scale: PriceScale, layout: ChartLayout): number {
  return PAD_TOP + ((scale.top - price) / (scale.top - scale.bottom)) * layout.priceHeight;
}

/** The price at a y of the drawing (the inverse of priceY). */
export function priceAtY(y: number, scale: PriceScale, layout: ChartLayout): number {
  return scale.top - ((y - PAD_TOP) / layout.priceHeight) * (scale.top - scale.bottom);
}

/** Centre x of the i-th bar of the window (0 = oldest). */
export function barX(index: number, scale: PriceScale): number {
  return PAD_LEFT + index * scale.slot + scale.slot / 2;
}

/** The seven horizontal grid lines, top to bottom, with the price each one marks. */
export function gridLines(scale: PriceScale, layout: ChartLayout): { y: number; price: number }[] {
  const lines: { y: number; price: number }[] = [];
  for (let k = 0; k <= 6; k++) {
    lines.push({
      y: PAD_TOP + (layout.priceHeight / 6) * k,
      price: scale.top - ((scale.top - scale.bottom) / 6) * k,
    });
  }
  return lines;
}

/** Indexes of the five bars that carry a time label. */
export function timeLabelIndexes(count: number): number[] {
  const out: number[] = [];
  for (let k = 0; k <= 4; k++) out.push(Math.floor(((count - 1) * k) / 4));
  return out;
}

export function clampZoom(zoom: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

/** Zoom after one wheel turn: turning down (positive delta) zooms out, anything else in. */
export function wheelZoom(zoom: number, deltaY: number): number {
  return clampZoom(zoom * (deltaY > 0 ? 0.9 : 1.1));
}

/** The deepest back-scroll at a zoom: half the zoomed bar count, as a negative offset. */
export function minOffset(zoom: number): number {
  return -Math.floor((BARS_AT_ZOOM_1 * zoom) / 2);
}

/**
 * Offset during a drag: the offset at the press minus the movement expressed in bars (a full
 * on-screen plot width is 80 × zoom bars), rounded towards minus infinity and kept within
 * [minOffset, 0]. `screenWidth` is the drawing's on-screen width in pixels.
 */
export function dragOffset(startOffset: number, movedPx: number, screenWidth: number, zoom: number): number {
  const screenPlot = (screenWidth / VIEW_WIDTH) * PLOT_WIDTH;
  if (!(screenPlot > 0)) return startOffset;
  const moved = Math.floor((movedPx / screenPlot) * BARS_AT_ZOOM_1 * zoom);
  const next = startOffset - moved;
  return Math.min(0, Math.max(minOffset(zoom), next));
}

export interface ChangeStats {
  change: number;
  percent: number;
}

/** Change over a window: last close against first open, and the same in percent. */
export function windowChange(first: Candle, last: Candle): ChangeStats {
  const change = last.c - first.o;
  return { change, percent: (change / first.o) * 100 };
}
