// The candle chart: timeframe toolbar, statistics line and an SVG drawing of the provider's
// candles with grid, volume band, live price line and crosshair. Zoom with the wheel, scroll back
// in time by dragging. With a provider that has no feed it draws its placeholder instead.
import { escapeHtml } from "../shell/helpers";
import { aggregateCandles, isTimeframe, timeframes, type Timeframe } from "./candles";
import { priceText } from "./catalogue";
import {
  barX, CANDLE_REQUEST, chartLayout, dragOffset, gridLines, PAD_LEFT, PLOT_RIGHT,
  priceAtY, priceScale, priceY, timeLabelIndexes, VIEW_WIDTH, visibleWindow, wheelZoom, windowChange,
  type ChartLayout, type PriceScale,
} from "./chart-geometry";
import { marketData, type Candle, type MarketDataProvider, type Quote } from "./provider";

export const CHART_REDRAW_MS = 1500;

const UP = "#72c8ac";
const DOWN = "#ee9292";
const MONO = "'IBM Plex Mono', 'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace";

export interface CrosshairInfo {
  candle: null;
  price: number | null;
}

export interface CandleChartOptions {
  initialSymbol: string;
  initialTF?: Timeframe;
  height?: number;
  showVolume?: boolean;
  onCrosshair?: (info: CrosshairInfo) => void;
  /** Price source; the page's single `marketData` unless another one is given. */
  provider?: MarketDataProvider;
}

export interface CandleChart {
  el: HTMLElement;
  setSymbol(symbol: string): void;
  setTF(tf: string): void;
  /** Draws again from the provider now (the timer does it every 1.5 s). */
  redraw(): void;
  destroy(): void;
}

const timeFormat = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" });
const dayFormat = new Intl.DateTimeFormat("fr-FR", { day: "2-digit", month: "short" });
const volumeFormat = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 0 });

/** Label under a bar: its date on D1, its local hour and minute on every other timeframe. */
export function timeLabel(t: number, tf: Timeframe): string {
  return (tf === "D1" ? dayFormat : timeFormat).format(new Date(t * 1000));
}

/** Half the width of a five-character time label at size 10 in drawing units. */
const TIME_LABEL_HALF_WIDTH = 16;

const n = (value: number): string => String(Math.round(value * 100) / 100);

function placeholderMarkup(symbol: string, height: number): string {
  const mid = height / 2;
  return (
    `<rect x="40" y="${n(mid - 50)}" width="720" height="100" rx="6" fill="rgba(20,26,33,0.6)" ` +
    `stroke="rgba(82,94,108,0.4)" stroke-dasharray="4 4"/>` +
    `<text class="placeholder-title" x="400" y="${n(mid - 22)}" text-anchor="middle" font-family="${MONO}" font-size="13" fill="#86939e">Aucun flux prix connecté</text>` +
    `<text x="400" y="${n(mid)}" text-anchor="middle" font-family="${MONO}" font-size="10" fill="#5d6b8c">Brancher TradingView / ATAS → /api/vaza/market</text>` +
    `<text class="placeholder-symbol" x="400" y="${n(mid + 18)}" text-anchor="middle" font-family="${MONO}" font-size="9" fill="#5d6b8c">symbole: ${escapeHtml(symbol)}</text>`
  );
}

function gridMarkup(scale: PriceScale, layout: ChartLayout, bars: readonly Candle[], symbol: string, tf: Timeframe): string {
  let out = "";
  for (const line of gridLines(scale, layout)) {
    const y = n(line.y);
    out +=
      `<line x1="${PAD_LEFT}" y1="${y}" x2="${PLOT_RIGHT}" y2="${y}" stroke="#28313a" stroke-dasharray="2 4" stroke-width="0.5"/>` +
      `<text x="740" y="${n(line.y + 3)}" fill="#86939e" font-size="10" font-family="${MONO}">${priceText(line.price, symbol)}</text>`;
  }
  const labelY = layout.height - 6;
  for (const i of timeLabelIndexes(bars.length)) {
    const bar = bars[i];
    if (!bar) continue;
    // Centred on its bar, except where that would push the text out past the drawing's left edge.
    const x = barX(i, scale);
    const place = x < TIME_LABEL_HALF_WIDTH ? `x="0" text-anchor="start"` : `x="${n(x)}" text-anchor="middle"`;
    out += `<text class="time-label" ${place} y="${labelY}" fill="#86939e" font-size="10" font-family="${MONO}">${escapeHtml(timeLabel(bar.t, tf))}</text>`;
  }
  return out;
}

/**
 * Candles as four paths (rising and falling wicks, rising and falling bodies): each wick a
 * vertical segment from high to low, each body a rectangle of body width centred on the bar's x,
 * at least 1 high. A few long paths draw far faster than one element per bar.
 */
function candlesMarkup(scale: PriceScale, layout: ChartLayout, bars: readonly Candle[]): string {
  let upWicks = "";
  let downWicks = "";
  let upBodies = "";
  let downBodies = "";
  const half = scale.bodyWidth / 2;
  const width = n(scale.bodyWidth);
  for (let i = 0; i < bars.length; i++) {
    const bar = bars[i] as Candle;
    const x = barX(i, scale);
    const yOpen = priceY(bar.o, scale, layout);
    const yClose = priceY(bar.c, scale, layout);
    const top = Math.min(yOpen, yClose);
    const bodyHeight = Math.max(1, Math.abs(yOpen - yClose));
    const wick = `M${n(x)} ${n(priceY(bar.h, scale, layout))}V${n(priceY(bar.l, scale, layout))}`;
    const body = `M${n(x - half)} ${n(top)}h${width}v${n(bodyHeight)}h-${width}Z`;
    if (bar.c >= bar.o) {
      upWicks += wick;
      upBodies += body;
    } else {
      downWicks += wick;
      downBodies += body;
    }
  }
  return (
    `<path class="wicks up" d="${upWicks}" stroke="${UP}" stroke-width="1" fill="none"/>` +
    `<path class="wicks down" d="${downWicks}" stroke="${DOWN}" stroke-width="1" fill="none"/>` +
    `<path class="bodies up" d="${upBodies}" fill="${UP}" fill-opacity="0.9"/>` +
    `<path class="bodies down" d="${downBodies}" fill="${DOWN}" fill-opacity="0.9"/>`
  );
}

/** Volume bars as two paths, standing on the band's base, in the bar's colour at 0.45. */
function volumeMarkup(scale: PriceScale, layout: ChartLayout, bars: readonly Candle[]): string {
  let up = "";
  let down = "";
  const half = scale.bodyWidth / 2;
  const width = n(scale.bodyWidth);
  const base = layout.volumeBase;
  for (let i = 0; i < bars.length; i++) {
    const bar = bars[i] as Candle;
    const h = (Math.max(0, bar.v) / scale.maxVolume) * (layout.volumeBand - 12);
    const rect = `M${n(barX(i, scale) - half)} ${n(base - h)}h${width}v${n(h)}h-${width}Z`;
    if (bar.c >= bar.o) up += rect;
    else down += rect;
  }
  return (
    `<path class="volumes up" d="${up}" fill="${UP}" fill-opacity="0.45"/>` +
    `<path class="volumes down" d="${down}" fill="${DOWN}" fill-opacity="0.45"/>`
  );
}

function liveLineMarkup(quote: Quote, scale: PriceScale, layout: ChartLayout, symbol: string): string {
  if (!Number.isFinite(quote.last)) return "";
  const y = priceY(quote.last, scale, layout);
  return (
    `<g class="live-line"><line x1="${PAD_LEFT}" y1="${n(y)}" x2="${PLOT_RIGHT}" y2="${n(y)}" stroke="#d5b36f" stroke-dasharray="3 3" stroke-width="0.8"/>` +
    `<rect x="738" y="${n(y - 8)}" width="56" height="16" rx="2" fill="#d5b36f"/>` +
    `<text x="766" y="${n(y + 3.5)}" text-anchor="middle" fill="#1a1b19" font-size="10" font-weight="600" font-family="${MONO}">${priceText(quote.last, symbol)}</text></g>`
  );
}

function statsMarkup(bars: readonly Candle[], symbol: string): string {
  const first = bars[0] as Candle;
  const last = bars[bars.length - 1] as Candle;
  const { change, percent } = windowChange(first, last);
  const up = change >= 0;
  const pct = Number.isFinite(percent) ? `${percent >= 0 ? "+" : ""}${percent.toFixed(2)}%` : "—";
  return (
    `<span class="cs-name">${escapeHtml(symbol)}</span>` +
    `<span class="cs-price">${priceText(last.c, symbol)}</span>` +
    `<span class="cs-change ${up ? "pos" : "neg"}">${up ? "▲" : "▼"} ${priceText(Math.abs(change), symbol)} (${pct})</span>` +
    `<span class="cs-meta">O ${priceText(last.o, symbol)} · H ${priceText(last.h, symbol)} · L ${priceText(last.l, symbol)} · V ${volumeFormat.format(Math.round(last.v))}</span>`
  );
}

/** Builds a chart for one symbol; it redraws itself every 1.5 s until `destroy`. */
export function candleChart(options: CandleChartOptions): CandleChart {
  const provider = options.provider ?? marketData;
  const height = options.height ?? 360;
  const layout = chartLayout(height, options.showVolume !== false);
  let symbol = options.initialSymbol;
  let tf: Timeframe = options.initialTF && isTimeframe(options.initialTF) ? options.initialTF : "M5";
  let zoom = 1;
  let offset = 0;
  let liveQuote: Quote | null = null;
  let cancelLive: () => void = () => {};
  let destroyed = false;
  let drag: { startX: number; startOffset: number } | null = null;
  /** Window and scale of the last drawing, for the crosshair price (null: nothing drawn). */
  let drawn: { scale: PriceScale } | null = null;

  const el = document.createElement("div");
  el.className = "candle-chart";
  el.style.height = `${height}px`;
  el.innerHTML =
    `<div class="candle-toolbar"><div class="tf-group" role="tablist">` +
    timeframes
      .map((code) => `<button type="button" class="tf-btn${code === tf ? " active" : ""}" role="tab" data-tf="${code}">${code}</button>`)
      .join("") +
    `</div><div class="candle-stats"></div></div>` +
    `<svg class="candle-svg" viewBox="0 0 ${VIEW_WIDTH} ${height}" preserveAspectRatio="none" xmlns="http://www.w3.org/2000/svg">` +
    `<g class="grid-layer"></g><g class="candle-layer"></g><g class="volume-layer"></g>` +
    `<line class="crosshair crosshair-v" x1="0" y1="0" x2="0" y2="${height}" visibility="hidden"/>` +
    `<line class="crosshair crosshair-h" x1="${PAD_LEFT}" y1="0" x2="${PLOT_RIGHT}" y2="0" visibility="hidden"/>` +
    `<rect class="chart-hit" x="0" y="0" width="${VIEW_WIDTH}" height="${height}" fill="transparent"/>` +
    `</svg>`;

  const stats = el.querySelector(".candle-stats") as HTMLElement;
  const svg = el.querySelector(".candle-svg") as SVGSVGElement;
  const gridLayer = svg.querySelector(".grid-layer") as SVGGElement;
  const candleLayer = svg.querySelector(".candle-layer") as SVGGElement;
  const volumeLayer = svg.querySelector(".volume-layer") as SVGGElement;
  const crossV = svg.querySelector(".crosshair-v") as SVGLineElement;
  const crossH = svg.querySelector(".crosshair-h") as SVGLineElement;
  const hit = svg.querySelector(".chart-hit") as SVGRectElement;

  function redraw(): void {
    if (destroyed) return;
    const status = provider.status();
    const bars = status.available ? aggregateCandles(provider.candles(symbol, CANDLE_REQUEST), tf) : [];
    if (!status.available || bars.length === 0) {
      drawn = null;
      gridLayer.innerHTML = "";
      volumeLayer.innerHTML = "";
      stats.innerHTML = "";
      candleLayer.innerHTML = placeholderMarkup(symbol, height);
      return;
    }
    const shown = visibleWindow(bars, zoom, offset);
    if (shown.length < 2) return;
    const scale = priceScale(shown);
    drawn = { scale };
    gridLayer.innerHTML = gridMarkup(scale, layout, shown, symbol, tf);
    candleLayer.innerHTML =
      candlesMarkup(scale, layout, shown) + (liveQuote ? liveLineMarkup(liveQuote, scale, layout, symbol) : "");
    volumeLayer.innerHTML = layout.showVolume ? volumeMarkup(scale, layout, shown) : "";
    stats.innerHTML = statsMarkup(shown, symbol);
  }

  function subscribeLive(): void {
    cancelLive();
    liveQuote = provider.quote(symbol);
    cancelLive = provider.subscribe(symbol, (quote) => {
      liveQuote = quote;
      redraw();
    });
  }

  function selectTF(code: Timeframe): void {
    tf = code;
    for (const button of el.querySelectorAll<HTMLElement>(".tf-btn")) {
      button.classList.toggle("active", button.dataset.tf === code);
    }
    zoom = 1;
    offset = 0;
    redraw();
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
    crossV.setAttribute("x1", n(x));
    crossV.setAttribute("x2", n(x));
    crossV.setAttribute("visibility", "visible");
    crossH.setAttribute("y1", n(y));
    crossH.setAttribute("y2", n(y));
    crossH.setAttribute("visibility", "visible");
    if (options.onCrosshair) {
      options.onCrosshair({ candle: null, price: drawn ? priceAtY(y, drawn.scale, layout) : null });
    }
  }

  function onPointerLeave(): void {
    hideCrosshair();
    options.onCrosshair?.({ candle: null, price: null });
  }

  function onWheel(event: WheelEvent): void {
    event.preventDefault();
    zoom = wheelZoom(zoom, event.deltaY);
    redraw();
  }

  function onDragMove(event: MouseEvent): void {
    if (!drag) return;
    const next = dragOffset(drag.startOffset, event.clientX - drag.startX, svg.getBoundingClientRect().width, zoom);
    if (next !== offset) {
      offset = next;
      redraw();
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

  el.querySelector(".tf-group")?.addEventListener("click", (event) => {
    const button = (event.target as Element | null)?.closest<HTMLElement>(".tf-btn");
    const code = button?.dataset.tf;
    if (isTimeframe(code)) selectTF(code);
  });
  hit.addEventListener("mousemove", onPointerMove);
  hit.addEventListener("mouseleave", onPointerLeave);
  hit.addEventListener("mousedown", onPress);
  svg.addEventListener("wheel", onWheel, { passive: false });

  subscribeLive();
  const timer = setInterval(redraw, CHART_REDRAW_MS);
  redraw();

  return {
    el,
    setSymbol(next: string): void {
      if (destroyed) return;
      symbol = next;
      zoom = 1;
      offset = 0;
      subscribeLive();
      redraw();
    },
    setTF(code: string): void {
      if (!destroyed && isTimeframe(code)) selectTF(code);
    },
    redraw,
    destroy(): void {
      if (destroyed) return;
      destroyed = true;
      clearInterval(timer);
      cancelLive();
      cancelLive = () => {};
      endDrag();
    },
  };
}

