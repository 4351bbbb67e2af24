// Which bars a candle chart shows: the newest bars at a zoom factor, moved back in time by a
// negative offset; the wheel's zoom steps and the drag's offset bounds. Pure, no DOM.
import { PLOT_WIDTH, VIEW_WIDTH } from "./layout";

export const BARS_AT_ZOOM_1 = 80;
export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 4;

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
