// A candle chart on the page: an SVG drawing of a window of bars with grid, price axis, time
// labels, volume band, levels, markers and segments, and a crosshair. The wheel zooms and a drag
// scrolls back in time; the owner is told to draw again, since it owns the bars.
import { escapeHtml } from "../shell/helpers";
import type { Candle } from "./bars";
import { candleScale, gridLines, timeLabelIndexes, type CandleScale } from "./candle-scale";
import {
  PAD_LEFT,
  PAD_TOP,
  PLOT_RIGHT,
  PRICE_LABEL_X,
  TIME_LABEL_HALF_WIDTH,
  VIEW_WIDTH,
  chartLayout,
  type ChartLayout,
} from "./layout";
import { valueAtY } from "./scale";
import {
  candlesMarkup,
  coord,
  levelsMarkup,
  markersMarkup,
  MONO,
  segmentsMarkup,
  volumeMarkup,
  type Level,
  type Marker,
  type Segment,
} from "./svg";
import { dragOffset, visibleWindow, wheelZoom } from "./viewport";

export interface CandleChartViewOptions {
  height: number;
  showVolume: boolean;
  /** A price as the axis shows it. */
  priceText(price: number): string;
  /** The label under a bar. */
  timeText(t: number): string;
  /** The pointer over the plot: the price under it (null when nothing is drawn or it left). */
  onCrosshair?(price: number | null): void;
  /** The trader zoomed or scrolled: the owner draws again. */
  onViewChange(): void;
}

/** What a drawing carries besides its bars; markers and segments are placed by bar index in
 * the whole list given to `draw` (barIndexAt finds a time's bar). */
export interface Overlays {
  levels?: readonly Level[];
  markers?: readonly Marker[];
  segments?: readonly Segment[];
}

export interface CandleChartView {
  svg: SVGSVGElement;
  /** Draws the visible window of `bars` (oldest first); returns it, or null when it has fewer
   * than two bars and the previous drawing was left as it was. */
  draw(bars: readonly Candle[], overlays?: Overlays): readonly Candle[] | null;
  /** Empties the drawing and shows `markup` (a placeholder) instead. */
  clear(markup: string): void;
  /** Back to zoom 1 at the newest bar. */
  resetView(): void;
  destroy(): void;
}

function gridMarkup(
  scale: CandleScale,
  layout: ChartLayout,
  bars: readonly Candle[],
  options: CandleChartViewOptions,
): string {
  let out = "";
  for (const line of gridLines(scale, layout)) {
    const y = coord(line.y);
    out +=
      `<line x1="${PAD_LEFT}" y1="${y}" x2="${PLOT_RIGHT}" y2="${y}" stroke="#28313a" stroke-dasharray="2 4" stroke-width="0.5"/>` +
      `<text x="${PRICE_LABEL_X}" y="${coord(line.y + 3)}" fill="#86939e" font-size="10" font-family="${MONO}">${options.priceText(line.price)}</text>`;
  }
  for (const i of timeLabelIndexes(bars.length)) {
    const bar = bars[i];
    if (!bar) continue;
    // Centred on its bar, except where that would push the text out past the drawing's left edge.
    const x = scale.x.x(i);
    const place =
      x < TIME_LABEL_HALF_WIDTH ? `x="0" text-anchor="start"` : `x="${coord(x)}" text-anchor="middle"`;
    out += `<text class="time-label" ${place} y="${layout.timeLabelY}" fill="#86939e" font-size="10" font-family="${MONO}">${escapeHtml(options.timeText(bar.t))}</text>`;
  }
  return out;
}

/** Markers and segments moved from indexes in the whole list to indexes in the window. */
function overlaysMarkup(overlays: Overlays, start: number, scale: CandleScale, layout: ChartLayout): string {
  const at = <P extends { index: number }>(p: P): P => ({ ...p, index: p.index - start });
  const { segments, markers, levels } = overlays;
  return (
    (segments?.length
      ? segmentsMarkup(
          segments.map((s) => ({ ...s, from: at(s.from), to: at(s.to) })),
          scale.x,
          scale.y,
        )
      : "") +
    (markers?.length
      ? markersMarkup(markers.map(at), scale.x, scale.y, PAD_TOP, PAD_TOP + layout.priceHeight)
      : "") +
    (levels?.length ? levelsMarkup(levels, scale.y) : "")
  );
}

export function candleChartView(options: CandleChartViewOptions): CandleChartView {
  const { height } = options;
  const layout = chartLayout(height, options.showVolume);
  let zoom = 1;
  let offset = 0;
  let drag: { startX: number; startOffset: number } | null = null;
  /** Scale of the last drawing, for the crosshair price (null: nothing drawn). */
  let drawn: CandleScale | null = null;

  const holder = document.createElement("div");
  holder.innerHTML =
    `<svg class="candle-svg" viewBox="0 0 ${VIEW_WIDTH} ${height}" preserveAspectRatio="none" xmlns="http://www.w3.org/2000/svg">` +
    `<g class="grid-layer"></g><g class="candle-layer"></g><g class="volume-layer"></g>` +
    `<line class="crosshair crosshair-v" x1="0" y1="0" x2="0" y2="${height}" visibility="hidden"/>` +
    `<line class="crosshair crosshair-h" x1="${PAD_LEFT}" y1="0" x2="${PLOT_RIGHT}" y2="0" visibility="hidden"/>` +
    `<rect class="chart-hit" x="0" y="0" width="${VIEW_WIDTH}" height="${height}" fill="transparent"/>` +
    `</svg>`;
  const svg = holder.firstElementChild as SVGSVGElement;
  const gridLayer = svg.querySelector(".grid-layer") as SVGGElement;
  const candleLayer = svg.querySelector(".candle-layer") as SVGGElement;
  const volumeLayer = svg.querySelector(".volume-layer") as SVGGElement;
  const crossV = svg.querySelector(".crosshair-v") as SVGLineElement;
  const crossH = svg.querySelector(".crosshair-h") as SVGLineElement;
  const hit = svg.querySelector(".chart-hit") as SVGRectElement;

  function draw(bars: readonly Candle[], overlays: Overlays = {}): readonly Candle[] | null {
    const shown = visibleWindow(bars, zoom, offset);
    if (shown.length < 2) return null;
    const scale = candleScale(shown, layout);
    drawn = scale;
    gridLayer.innerHTML = gridMarkup(scale, layout, shown, options);
    candleLayer.innerHTML =
      candlesMarkup(shown, scale) + overlaysMarkup(overlays, bars.length - shown.length, scale, layout);
    volumeLayer.innerHTML = layout.showVolume ? volumeMarkup(shown, scale, layout) : "";
    return shown;
  }

  function clear(markup: string): void {
    drawn = null;
    gridLayer.innerHTML = "";
    volumeLayer.innerHTML = "";
    candleLayer.innerHTML = markup;
  }

  function hideCrosshair(): void {
    crossV.setAttribute("visibility", "hidden");
    crossH.setAttribute("visibility", "hidden");
  }

  function onPointerMove(event: MouseEvent): void {
    const box = svg.getBoundingClientRect();
    if (!(box.width > 0) || !(box.height > 0)) return;
    const x = ((event.clientX - box.left) / box.width) * VIEW_WIDTH;
    const y = ((event.clientY - box.top) / box.height) * height;
    if (x < PAD_LEFT || x > PLOT_RIGHT) {
      hideCrosshair();
      return;
    }
    crossV.setAttribute("x1", coord(x));
    crossV.setAttribute("x2", coord(x));
    crossV.setAttribute("visibility", "visible");
    crossH.setAttribute("y1", coord(y));
    crossH.setAttribute("y2", coord(y));
    crossH.setAttribute("visibility", "visible");
    options.onCrosshair?.(drawn ? valueAtY(drawn.y, y) : null);
  }

  function onPointerLeave(): void {
    hideCrosshair();
    options.onCrosshair?.(null);
  }

  function onWheel(event: WheelEvent): void {
    event.preventDefault();
    zoom = wheelZoom(zoom, event.deltaY);
    options.onViewChange();
  }

  function onDragMove(event: MouseEvent): void {
    if (!drag) return;
    const next = dragOffset(
      drag.startOffset,
      event.clientX - drag.startX,
      svg.getBoundingClientRect().width,
      zoom,
    );
    if (next !== offset) {
      offset = next;
      options.onViewChange();
    }
  }

  function endDrag(): void {
    drag = null;
    window.removeEventListener("mousemove", onDragMove);
    window.removeEventListener("mouseup", endDrag);
  }

  function onPress(event: MouseEvent): void {
    if (event.button !== 0) return;
    event.preventDefault();
    endDrag();
    drag = { startX: event.clientX, startOffset: offset };
    window.addEventListener("mousemove", onDragMove);
    window.addEventListener("mouseup", endDrag);
  }

  hit.addEventListener("mousemove", onPointerMove);
  hit.addEventListener("mouseleave", onPointerLeave);
  hit.addEventListener("mousedown", onPress);
  svg.addEventListener("wheel", onWheel, { passive: false });

  return {
    svg,
    draw,
    clear,
    resetView(): void {
      zoom = 1;
      offset = 0;
    },
    destroy: endDrag,
  };
}
