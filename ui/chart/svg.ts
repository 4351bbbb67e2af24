// SVG markup of the chart's parts: candles, volume, a line (in runs) and its area, horizontal
// levels with their price tag, markers and segments. Strings only, no DOM, so that a drawing is
// built in one assignment and tested in Node. Every text from data passes through escapeHtml.
import { escapeHtml } from "../shell/helpers";
import type { Candle } from "./bars";
import type { CandleScale } from "./candle-scale";
import { seriesValue, type LineSeries } from "./columns";
import { PAD_LEFT, PLOT_RIGHT, TAG_HEIGHT, TAG_WIDTH, TAG_X, VOLUME_GAP, type ChartLayout } from "./layout";
import { valueY, type IndexScale, type ValueScale } from "./scale";

export const MONO = "'IBM Plex Mono', 'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace";
export const CANDLE_UP = "#72c8ac";
export const CANDLE_DOWN = "#ee9292";

/** A coordinate to a hundredth of a unit in its shortest decimal form. */
export const coord = (value: number): string => String(Math.round(value * 100) / 100);

/**
 * "x,y" to a hundredth of a unit: a hundredth of a pixel or less on screen, and a point list a
 * third as long as with every digit (a long line's list is the largest part of a page).
 */
export function point(x: number, y: number): string {
  return `${Math.round(x * 100) / 100},${Math.round(y * 100) / 100}`;
}

/**
 * Candles as four paths (rising and falling wicks, rising and falling bodies): each wick a
 * vertical segment from high to low, each body a rectangle of body width centred on the bar's x,
 * at least 1 high. A few long paths draw far faster than one element per bar.
 */
export function candlesMarkup(bars: readonly Candle[], scale: CandleScale): string {
  let upWicks = "";
  let downWicks = "";
  let upBodies = "";
  let downBodies = "";
  const half = scale.bodyWidth / 2;
  const width = coord(scale.bodyWidth);
  const { x, y } = scale;
  for (let i = 0; i < bars.length; i++) {
    const bar = bars[i] as Candle;
    const at = x.x(i);
    const yOpen = valueY(y, bar.o);
    const yClose = valueY(y, bar.c);
    const top = Math.min(yOpen, yClose);
    const bodyHeight = Math.max(1, Math.abs(yOpen - yClose));
    const wick = `M${coord(at)} ${coord(valueY(y, bar.h))}V${coord(valueY(y, bar.l))}`;
    const body = `M${coord(at - half)} ${coord(top)}h${width}v${coord(bodyHeight)}h-${width}Z`;
    if (bar.c >= bar.o) {
      upWicks += wick;
      upBodies += body;
    } else {
      downWicks += wick;
      downBodies += body;
    }
  }
  return (
    `<path class="wicks up" d="${upWicks}" stroke="${CANDLE_UP}" stroke-width="1" fill="none"/>` +
    `<path class="wicks down" d="${downWicks}" stroke="${CANDLE_DOWN}" stroke-width="1" fill="none"/>` +
    `<path class="bodies up" d="${upBodies}" fill="${CANDLE_UP}" fill-opacity="0.9"/>` +
    `<path class="bodies down" d="${downBodies}" fill="${CANDLE_DOWN}" fill-opacity="0.9"/>`
  );
}

/** Volume bars as two paths, standing on the band's base, in the bar's colour at 0.45. */
export function volumeMarkup(bars: readonly Candle[], scale: CandleScale, layout: ChartLayout): string {
  let up = "";
  let down = "";
  const half = scale.bodyWidth / 2;
  const width = coord(scale.bodyWidth);
  const base = layout.volumeBase;
  for (let i = 0; i < bars.length; i++) {
    const bar = bars[i] as Candle;
    const h = (Math.max(0, bar.v) / scale.maxVolume) * (layout.volumeBand - VOLUME_GAP);
    const rect = `M${coord(scale.x.x(i) - half)} ${coord(base - h)}h${width}v${coord(h)}h-${width}Z`;
    if (bar.c >= bar.o) up += rect;
    else down += rect;
  }
  return (
    `<path class="volumes up" d="${up}" fill="${CANDLE_UP}" fill-opacity="0.45"/>` +
    `<path class="volumes down" d="${down}" fill="${CANDLE_DOWN}" fill-opacity="0.45"/>`
  );
}

/** The "x,y" texts of a line's points, all of them or those of `kept` (columnPoints). */
export function lineParts(
  series: LineSeries,
  x: IndexScale,
  y: ValueScale,
  kept: Uint32Array | null = null,
): string[] {
  const n = kept === null ? series.values.length + (series.lead === undefined ? 0 : 1) : kept.length;
  const parts: string[] = new Array(n);
  for (let k = 0; k < n; k++) {
    const i = kept === null ? k : (kept[k] as number);
    parts[k] = point(x.x(i), valueY(y, seriesValue(series, i)));
  }
  return parts;
}

/** Segments per stroked run of a long line: about 64 pixel columns of a line reduced to four
 * points per column. */
export const STROKE_RUN = 256;

/**
 * A line of many points cut into point lists of `size` segments each, every list but the last
 * extended by the next run's first segment. The browser rasterises the page in tiles and strokes
 * a whole shape again for each tile it touches; runs that each cover a few pixel columns are
 * stroked only in their own tiles. Every join of the line lies inside one run with both its
 * segments, so the runs cover the same shape as the whole line; only the one segment after each
 * cut is stroked twice (its anti-aliased edges a little denser).
 */
export function strokeRuns(parts: readonly string[], size = STROKE_RUN): string[][] {
  const segments = parts.length - 1;
  if (segments <= size + 1) return [parts.slice()];
  const runs: string[][] = [];
  for (let start = 0; start < segments; start += size)
    runs.push(parts.slice(start, Math.min(start + size + 2, parts.length)));
  return runs;
}

/** A horizontal line across the plot at a value, with an optional price tag on the axis. */
export interface Level {
  value: number;
  className: string;
  colour: string;
  dash?: string;
  width?: number;
  /** Text of the tag on the price axis; none without it. */
  tag?: string;
  tagInk?: string;
}

/** Levels across the plot [left, right]; a level whose value is not finite draws nothing. */
export function levelsMarkup(
  levels: readonly Level[],
  y: ValueScale,
  left = PAD_LEFT,
  right = PLOT_RIGHT,
): string {
  let out = "";
  for (const level of levels) {
    if (!Number.isFinite(level.value)) continue;
    const at = valueY(y, level.value);
    const dash = level.dash ? ` stroke-dasharray="${level.dash}"` : "";
    out +=
      `<g class="${level.className}"><line x1="${left}" y1="${coord(at)}" x2="${right}" y2="${coord(at)}" stroke="${level.colour}"${dash} stroke-width="${level.width ?? 1}"/>` +
      (level.tag === undefined
        ? ""
        : `<rect x="${TAG_X}" y="${coord(at - TAG_HEIGHT / 2)}" width="${TAG_WIDTH}" height="${TAG_HEIGHT}" rx="2" fill="${level.colour}"/>` +
          `<text x="${TAG_X + TAG_WIDTH / 2}" y="${coord(at + 3.5)}" text-anchor="middle" fill="${level.tagInk ?? "#1a1b19"}" font-size="10" font-weight="600" font-family="${MONO}">${escapeHtml(level.tag)}</text>`) +
      "</g>";
  }
  return out;
}

/** A dot at (index, value), styled by its class; `stem` adds a vertical line across the plot. */
export interface Marker {
  index: number;
  value: number;
  className: string;
  title?: string;
  stem?: boolean;
}

/** Markers as groups; `top` and `bottom` bound the stems. Coordinates as computed, unrounded. */
export function markersMarkup(
  markers: readonly Marker[],
  x: IndexScale,
  y: ValueScale,
  top: number,
  bottom: number,
  radius = 4,
): string {
  let out = "";
  for (const marker of markers) {
    const cx = x.x(marker.index);
    const cy = valueY(y, marker.value);
    out +=
      `<g class="${marker.className}">` +
      (marker.title === undefined ? "" : `<title>${escapeHtml(marker.title)}</title>`) +
      (marker.stem ? `<line x1="${cx}" y1="${top}" x2="${cx}" y2="${bottom}"/>` : "") +
      `<circle cx="${cx}" cy="${cy}" r="${radius}"/></g>`;
  }
  return out;
}

/** A straight line between two points of the chart, such as a trade's entry and exit. */
export interface Segment {
  from: { index: number; value: number };
  to: { index: number; value: number };
  className: string;
}

export function segmentsMarkup(segments: readonly Segment[], x: IndexScale, y: ValueScale): string {
  let out = "";
  for (const { from, to, className } of segments) {
    out +=
      `<line class="${className}" x1="${coord(x.x(from.index))}" y1="${coord(valueY(y, from.value))}" ` +
      `x2="${coord(x.x(to.index))}" y2="${coord(valueY(y, to.value))}"/>`;
  }
  return out;
}
