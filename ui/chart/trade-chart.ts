// A stored price history drawn with trades on it: candles reduced per pixel column, each
// trade's entry and exit joined by a line in its side's colour, and the levels of one operation
// (its stop and target). The markup is built as one string (no DOM), so that a drawing is one
// assignment and is tested in Node.
import { escapeHtml } from "../shell/helpers";
import type { CandleColumns } from "../candles/series";
import { barAt } from "./candle-reduce";
import { reduceCandles } from "./candle-reduce";
import {
  BODY_SHARE,
  GRID_INTERVALS,
  PAD_LEFT,
  PAD_TOP,
  PLOT_RIGHT,
  PLOT_WIDTH,
  PRICE_HEADROOM,
  PRICE_LABEL_X,
  TIME_LABEL_INTERVALS,
  chartLayout,
} from "./layout";
import { CANDLE_DOWN, CANDLE_UP, MONO, coord, levelsMarkup, type Level } from "./svg";
import { valueY, type ValueScale } from "./scale";

export const BUY_COLOUR = "#6cb4ee";
export const SELL_COLOUR = "#f0b45a";
export const STOP_COLOUR = "#ee9292";
export const TARGET_COLOUR = "#72c8ac";

/** One trade as the chart places it: times on the bars' axis (see ../candles/series.ts). */
export interface TradeMark {
  side: "buy" | "sell" | "";
  open: number;
  close: number;
  entry: number | null;
  exit: number | null;
  /** The operation the chart is about: drawn over the others, thicker, with its title (the
   * others' titles are not drawn). */
  current?: boolean;
  title?: string;
}

export interface TradeChartFrame {
  bars: CandleColumns;
  /** Bar length in seconds. */
  period: number;
  /** Bars [start, end) are drawn. */
  start: number;
  end: number;
  /** Pixel columns the plot covers on screen: at most one candle is drawn per column. */
  columns: number;
  /** During a replay: bars from this index on keep their room but are not drawn yet. */
  shownUntil?: number;
  trades?: readonly TradeMark[];
  stop?: number | null;
  target?: number | null;
}

export interface TradeChartText {
  priceText(price: number): string;
  timeText(t: number): string;
}

/** Where a drawing put things, for the pointer and for the tests. */
export interface TradeChartGeometry {
  /** Candles drawn (columns used). */
  candles: number;
  scale: ValueScale;
  /** The x of a bar index of the series (its column's centre). */
  x(index: number): number;
}

const finite = (v: number | null | undefined): v is number => typeof v === "number" && Number.isFinite(v);

function sideColour(side: TradeMark["side"]): string {
  return side === "sell" ? SELL_COLOUR : BUY_COLOUR;
}

/** The drawing's inner markup, or null when the frame holds no bar. */
export function tradeChartMarkup(
  frame: TradeChartFrame,
  height: number,
  text: TradeChartText,
): { markup: string; geometry: TradeChartGeometry } | null {
  const { bars, start, end } = frame;
  const n = end - start;
  if (n < 1) return null;
  const layout = chartLayout(height, false);
  const reduced = reduceCandles(bars, start, end, Math.max(1, frame.columns));
  const count = reduced.count;
  const slot = PLOT_WIDTH / count;
  const colOf = (index: number) => Math.floor(((index - start) * count) / n);
  const x = (index: number) => PAD_LEFT + (colOf(index) + 0.5) * slot;

  // The range shows every candle, and the current operation's prices and levels.
  let low = reduced.low0;
  let high = reduced.high0;
  const widen = (v: number | null | undefined) => {
    if (!finite(v)) return;
    if (v < low) low = v;
    if (v > high) high = v;
  };
  for (const t of frame.trades ?? [])
    if (t.current) {
      widen(t.entry);
      widen(t.exit);
    }
  widen(frame.stop);
  widen(frame.target);
  const headroom = high === low ? PRICE_HEADROOM : (high - low) * PRICE_HEADROOM;
  const top = high + headroom;
  const bottom = low - headroom;
  const scale: ValueScale = { from: top, span: bottom - top, y0: PAD_TOP, ySpan: layout.priceHeight };

  let grid = "";
  for (let k = 0; k <= GRID_INTERVALS; k++) {
    const y = PAD_TOP + (layout.priceHeight / GRID_INTERVALS) * k;
    const price = top - ((top - bottom) / GRID_INTERVALS) * k;
    grid +=
      `<line x1="${PAD_LEFT}" y1="${coord(y)}" x2="${PLOT_RIGHT}" y2="${coord(y)}" stroke="#28313a" stroke-dasharray="2 4" stroke-width="0.5"/>` +
      `<text x="${PRICE_LABEL_X}" y="${coord(y + 3)}" fill="#86939e" font-size="10" font-family="${MONO}">${escapeHtml(text.priceText(price))}</text>`;
  }
  for (let k = 0; k <= TIME_LABEL_INTERVALS; k++) {
    const c = Math.floor(((count - 1) * k) / TIME_LABEL_INTERVALS);
    const at = PAD_LEFT + (c + 0.5) * slot;
    const anchor = k === 0 ? "start" : k === TIME_LABEL_INTERVALS ? "end" : "middle";
    grid += `<text class="time-label" x="${coord(at)}" y="${layout.timeLabelY}" text-anchor="${anchor}" fill="#86939e" font-size="10" font-family="${MONO}">${escapeHtml(text.timeText(bars.time[reduced.first[c] as number] as number))}</text>`;
  }

  // Candles as four paths, as the terminal's chart draws them.
  let upWicks = "";
  let downWicks = "";
  let upBodies = "";
  let downBodies = "";
  const bodyWidth = Math.max(1, slot * BODY_SHARE);
  const half = bodyWidth / 2;
  const width = coord(bodyWidth);
  const until = frame.shownUntil ?? end;
  for (let k = 0; k < count; k++) {
    if ((reduced.first[k] as number) >= until) break;
    const at = PAD_LEFT + (k + 0.5) * slot;
    const o = reduced.open[k] as number;
    const c = reduced.close[k] as number;
    const yOpen = valueY(scale, o);
    const yClose = valueY(scale, c);
    const wick = `M${coord(at)} ${coord(valueY(scale, reduced.high[k] as number))}V${coord(valueY(scale, reduced.low[k] as number))}`;
    const body = `M${coord(at - half)} ${coord(Math.min(yOpen, yClose))}h${width}v${coord(Math.max(1, Math.abs(yOpen - yClose)))}h-${width}Z`;
    if (c >= o) {
      upWicks += wick;
      upBodies += body;
    } else {
      downWicks += wick;
      downBodies += body;
    }
  }
  const candles =
    `<path class="wicks up" d="${upWicks}" stroke="${CANDLE_UP}" stroke-width="1" fill="none"/>` +
    `<path class="wicks down" d="${downWicks}" stroke="${CANDLE_DOWN}" stroke-width="1" fill="none"/>` +
    `<path class="bodies up" d="${upBodies}" fill="${CANDLE_UP}" fill-opacity="0.9"/>` +
    `<path class="bodies down" d="${downBodies}" fill="${CANDLE_DOWN}" fill-opacity="0.9"/>`;

  const levels: Level[] = [];
  if (finite(frame.stop))
    levels.push({
      value: frame.stop,
      className: "trade-stop",
      colour: STOP_COLOUR,
      dash: "4 3",
      tag: `SL ${text.priceText(frame.stop)}`,
    });
  if (finite(frame.target))
    levels.push({
      value: frame.target,
      className: "trade-target",
      colour: TARGET_COLOUR,
      dash: "4 3",
      tag: `TP ${text.priceText(frame.target)}`,
    });

  const markup =
    `<g class="grid-layer">${grid}</g><g class="candle-layer">${candles}</g>` +
    `<g class="level-layer">${levelsMarkup(levels, scale)}</g>` +
    `<g class="trade-layer">${tradesMarkup(frame, x, scale)}</g>`;
  return { markup, geometry: { candles: count, scale, x } };
}

/**
 * Trades whose entry or exit falls inside the drawn bars. The account's other trades are drawn as
 * three paths per side (lines, entries, exits), however many there are; the current one last, on
 * top, as a group of its own with its title. A time outside the drawn bars puts that end on the
 * edge of the plot, so a trade that spans the frame still shows its line.
 */
function tradesMarkup(frame: TradeChartFrame, x: (index: number) => number, scale: ValueScale): string {
  const { bars, start, end, period } = frame;
  const firstTime = bars.time[start] as number;
  const endTime = (bars.time[end - 1] as number) + period;
  const place = (t: number): number => {
    if (t < firstTime) return PAD_LEFT;
    if (t >= endTime) return PLOT_RIGHT;
    const i = barAt(bars.time, t, period);
    return i < start ? PAD_LEFT : x(Math.min(i, end - 1));
  };
  const others = { buy: { lines: "", entries: "", exits: "" }, sell: { lines: "", entries: "", exits: "" } };
  let current = "";
  for (const t of frame.trades ?? []) {
    if (t.close < firstTime || t.open >= endTime || t.side === "") continue;
    const x1 = place(t.open);
    const x2 = place(t.close);
    const y1 = finite(t.entry) ? valueY(scale, t.entry) : NaN;
    const y2 = finite(t.exit) ? valueY(scale, t.exit) : NaN;
    const line = y1 === y1 && y2 === y2 ? `M${coord(x1)} ${coord(y1)}L${coord(x2)} ${coord(y2)}` : "";
    const entry = y1 === y1 && t.open >= firstTime ? arrow(x1, y1, t.side) : "";
    const exit = y2 === y2 && t.close < endTime ? ring(x2, y2, t.current ? 4 : 3) : "";
    if (!t.current) {
      const own = others[t.side];
      own.lines += line;
      own.entries += entry;
      own.exits += exit;
      continue;
    }
    const colour = sideColour(t.side);
    const title = t.title === undefined ? "" : `<title>${escapeHtml(t.title)}</title>`;
    current +=
      `<g class="trade ${t.side} current">${title}` +
      (line ? `<path class="trade-line" d="${line}" stroke="${colour}" stroke-width="2" fill="none"/>` : "") +
      (entry ? `<path class="trade-entry" d="${entry}" fill="${colour}"/>` : "") +
      (exit
        ? `<path class="trade-exit" d="${exit}" fill="#10151b" stroke="${colour}" stroke-width="2"/>`
        : "") +
      "</g>";
  }
  let out = "";
  for (const side of ["buy", "sell"] as const) {
    const { lines, entries, exits } = others[side];
    if (!lines && !entries && !exits) continue;
    const colour = sideColour(side);
    out +=
      `<g class="trades ${side}">` +
      `<path class="trade-line" d="${lines}" stroke="${colour}" stroke-width="1.2" stroke-dasharray="3 2" fill="none"/>` +
      `<path class="trade-entry" d="${entries}" fill="${colour}"/>` +
      `<path class="trade-exit" d="${exits}" fill="#10151b" stroke="${colour}" stroke-width="1.2"/>` +
      "</g>";
  }
  return out + current;
}

/** An exit mark: a ring of radius r centred on the price. */
function ring(x: number, y: number, r: number): string {
  return `M${coord(x - r)} ${coord(y)}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 -${2 * r} 0Z`;
}

/** An entry mark: a triangle pointing up for a buy, down for a sell, its tip on the price. */
function arrow(x: number, y: number, side: TradeMark["side"]): string {
  const d = side === "sell" ? -1 : 1;
  return `M${coord(x)} ${coord(y)}l-5 ${coord(8 * d)}h10Z`;
}
