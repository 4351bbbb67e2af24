// The trade chart on the page: an SVG that draws a frame of a stored history (./trade-chart.ts)
// at one candle per pixel column of the plot as the screen shows it.
import "./trade-chart.css";
import { PLOT_WIDTH, VIEW_WIDTH } from "./layout";
import {
  tradeChartMarkup,
  type TradeChartFrame,
  type TradeChartGeometry,
  type TradeChartText,
} from "./trade-chart";

export interface TradeChartView {
  svg: SVGSVGElement;
  /** Draws the frame (its `columns` measured here when left at 0); null when it has no bar. */
  draw(frame: TradeChartFrame): TradeChartGeometry | null;
}

/** Pixel columns of the plot on screen; twice the drawing's width before it is laid out. */
export function plotColumns(svg: Element): number {
  const width = svg.getBoundingClientRect().width;
  const ratio = globalThis.devicePixelRatio || 1;
  return width > 0 ? Math.ceil(((width * ratio) / VIEW_WIDTH) * PLOT_WIDTH) : 2 * PLOT_WIDTH;
}

export function tradeChartView(height: number, label: string, text: TradeChartText): TradeChartView {
  const holder = document.createElement("div");
  holder.innerHTML = `<svg class="trade-chart-svg" viewBox="0 0 ${VIEW_WIDTH} ${height}" preserveAspectRatio="none" role="img" xmlns="http://www.w3.org/2000/svg"></svg>`;
  const svg = holder.firstElementChild as SVGSVGElement;
  svg.setAttribute("aria-label", label);
  return {
    svg,
    draw(frame) {
      const columns = frame.columns > 0 ? frame.columns : plotColumns(svg);
      const drawn = tradeChartMarkup({ ...frame, columns }, height, text);
      svg.innerHTML = drawn?.markup ?? "";
      return drawn?.geometry ?? null;
    },
  };
}
