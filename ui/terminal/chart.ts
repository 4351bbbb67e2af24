// The terminal's candle chart: timeframe toolbar, statistics line and the shared candle chart
// fed with the provider's candles, its live price as a level. With a provider that has no feed
// it draws its placeholder instead.
import { escapeHtml } from "../shell/helpers";
import { aggregateCandles, isTimeframe, timeframes, type Candle, type Timeframe } from "../chart/bars";
import { candleChartView } from "../chart/candle-chart";
import { coord, MONO, type Level } from "../chart/svg";
import { BAR_CLOCK_MARK, barTimeLabel, periodText } from "../candles/format-text";
import type { CandlePeriod } from "../candles/series";
import { priceText } from "./catalogue";
import { HISTORY_LABEL } from "./history-provider";
import { marketData, type MarketDataProvider, type Quote } from "./provider";

export const CHART_REDRAW_MS = 1500;
/** Number of one-minute candles the chart asks the provider for. */
export const CANDLE_REQUEST = 480;

export interface CrosshairInfo {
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

const utcTimeFormat = new Intl.DateTimeFormat("fr-FR", {
  hour: "2-digit",
  minute: "2-digit",
  timeZone: "UTC",
});
const utcDayFormat = new Intl.DateTimeFormat("fr-FR", { day: "2-digit", month: "short", timeZone: "UTC" });

/**
 * Label under a bar: its date on D1, its hour and minute on every other timeframe; local for a
 * live feed, as written for stored history (the broker's clock, kept as UTC).
 */
export function timeLabel(t: number, tf: Timeframe, asWritten = false): string {
  const format = asWritten
    ? tf === "D1"
      ? utcDayFormat
      : utcTimeFormat
    : tf === "D1"
      ? dayFormat
      : timeFormat;
  return format.format(new Date(t * 1000));
}

/** The statistics line's note on stored history: not live, its bars' period, last time and clock. */
export function historyNote(period: CandlePeriod, last: number): string {
  return `${HISTORY_LABEL} · ${periodText(period)} · dernière barre ${barTimeLabel(last)} · ${BAR_CLOCK_MARK}`;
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

function placeholderMarkup(symbol: string, height: number): string {
  const mid = height / 2;
  return (
    `<rect x="40" y="${coord(mid - 50)}" width="720" height="100" rx="6" fill="rgba(20,26,33,0.6)" ` +
    `stroke="rgba(82,94,108,0.4)" stroke-dasharray="4 4"/>` +
    `<text class="placeholder-title" x="400" y="${coord(mid - 22)}" text-anchor="middle" font-family="${MONO}" font-size="13" fill="#86939e">Aucun flux prix connecté</text>` +
    `<text x="400" y="${coord(mid)}" text-anchor="middle" font-family="${MONO}" font-size="10" fill="#5d6b8c">Brancher TradingView / ATAS → /api/vaza/market</text>` +
    `<text class="placeholder-symbol" x="400" y="${coord(mid + 18)}" text-anchor="middle" font-family="${MONO}" font-size="9" fill="#5d6b8c">symbole: ${escapeHtml(symbol)}</text>`
  );
}

/** The live price across the plot, tagged on the axis. */
function liveLevel(quote: Quote, symbol: string): Level {
  return {
    value: quote.last,
    className: "live-line",
    colour: "#d5b36f",
    dash: "3 3",
    width: 0.8,
    tag: priceText(quote.last, symbol),
  };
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
  let symbol = options.initialSymbol;
  let tf: Timeframe = options.initialTF && isTimeframe(options.initialTF) ? options.initialTF : "M5";
  let liveQuote: Quote | null = null;
  /** The period of the stored history drawn, or null when the bars come from a live feed. */
  let historyPeriod: number | null = null;
  let cancelLive: () => void = () => {};
  let destroyed = false;

  const view = candleChartView({
    height,
    showVolume: options.showVolume !== false,
    priceText: (price) => priceText(price, symbol),
    timeText: (t) => timeLabel(t, tf, historyPeriod !== null),
    onCrosshair: options.onCrosshair ? (price) => options.onCrosshair?.({ price }) : undefined,
    onViewChange: () => redraw(),
  });

  const el = document.createElement("div");
  el.className = "candle-chart";
  el.style.height = `${height}px`;
  el.innerHTML =
    `<div class="candle-toolbar"><div class="tf-group" role="tablist">` +
    timeframes
      .map(
        (code) =>
          `<button type="button" class="tf-btn${code === tf ? " active" : ""}" role="tab" data-tf="${code}">${code}</button>`,
      )
      .join("") +
    `</div><div class="candle-stats"></div></div>`;
  // Said above the drawing whenever it shows stored history rather than a live feed.
  const note = document.createElement("div");
  note.className = "candle-history-note";
  note.hidden = true;
  el.append(note, view.svg);
  const stats = el.querySelector(".candle-stats") as HTMLElement;

  function redraw(): void {
    if (destroyed) return;
    const status = provider.status();
    const history = status.available ? null : (provider.historyCandles?.(symbol, tf) ?? null);
    historyPeriod = history ? history.period : null;
    const bars = history
      ? history.bars
      : status.available
        ? aggregateCandles(provider.candles(symbol, CANDLE_REQUEST), tf)
        : [];
    if (bars.length === 0) {
      stats.innerHTML = "";
      note.hidden = true;
      view.clear(placeholderMarkup(symbol, height));
      return;
    }
    const shown = view.draw(bars, { levels: liveQuote ? [liveLevel(liveQuote, symbol)] : [] });
    if (!shown) return;
    const last = bars[bars.length - 1] as Candle;
    stats.innerHTML = statsMarkup(shown, symbol);
    note.hidden = !history;
    note.textContent = history ? historyNote(history.period, history.last ?? last.t) : "";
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
    view.resetView();
    redraw();
  }

  el.querySelector(".tf-group")?.addEventListener("click", (event) => {
    const button = (event.target as Element | null)?.closest<HTMLElement>(".tf-btn");
    const code = button?.dataset.tf;
    if (isTimeframe(code)) selectTF(code);
  });

  subscribeLive();
  const stopHistory = provider.onHistory?.(() => redraw()) ?? (() => {});
  const timer = setInterval(redraw, CHART_REDRAW_MS);
  redraw();

  return {
    el,
    setSymbol(next: string): void {
      if (destroyed) return;
      symbol = next;
      view.resetView();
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
      stopHistory();
      cancelLive();
      cancelLive = () => {};
      view.destroy();
    },
  };
}
