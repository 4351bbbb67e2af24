// The market terminal: a full-window cockpit with its own top bar, the ticker strip, a watchlist,
// the candle chart, a dashboard of hub data refreshed every 30 s and an information column.
// The shell calls homeV3 when the route is shown and destroyV3 when it is left.
import { escapeHtml, showToast } from "../shell/helpers";
import { loadModule } from "../shell/modules";
import { findSymbol, isCatalogueId } from "./catalogue";
import { candleChart, type CandleChart } from "./chart";
import { dashboardHtml, fetchCopyPerformance, fetchVardoSignals, nodataCardHtml, wireSignalRows } from "./dashboard";
import { initCommandPalette as createPalette, SELECT_SYMBOL_EVENT, type CommandPalette, type PaletteRoute } from "./palette";
import { marketData } from "./provider";
import { terminalTopBar, type TopBar } from "./topbar";
import { watchlistPanel, type Watchlist } from "./watchlist";
import type { TickerStripElement } from "./ticker-strip";

export { marketData };

export const DASHBOARD_REFRESH_MS = 30_000;
export const CHART_HEIGHT = 320;

export interface TerminalRoute extends PaletteRoute {
  icon?: string;
}

let activeSymbol = "XAUUSD";
let watchlist: Watchlist | null = null;
let chart: CandleChart | null = null;
let ticker: TickerStripElement | null = null;
let tickerWrap: HTMLElement | null = null;
let topBar: TopBar | null = null;
let palette: CommandPalette | null = null;
let dashTimer: ReturnType<typeof setInterval> | null = null;
let selectListener: ((event: Event) => void) | null = null;
/** Incremented by every build and teardown: work that resumes later checks it is still current. */
let generation = 0;

/** The symbol the terminal shows; it survives leaving the terminal. */
export function getActiveSymbol(): string {
  return activeSymbol;
}

/** Creates the command palette and makes it the terminal's palette (replacing any previous one). */
export function initCommandPalette(
  routes: readonly PaletteRoute[],
  ownerSpace: boolean,
  onNavigate: (id: string) => void,
): CommandPalette {
  palette?.destroy();
  palette = createPalette(routes, ownerSpace, onNavigate);
  return palette;
}

const LAYOUT =
  `<div class="v3-shell">` +
  `<div id="v3-ticker-host"></div>` +
  `<div class="v3-grid">` +
  `<aside class="v3-col v3-col-left"><div class="col-head">Watchlist · Marché</div><div class="col-body" id="v3-wl"></div></aside>` +
  `<section class="v3-center"><div id="v3-chart"></div><div id="v3-dash" class="v3-dash"></div></section>` +
  `<aside class="v3-col v3-col-right"><div class="col-body" id="v3-info"></div></aside>` +
  `</div></div>`;

const timeOfDay = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

/** Fills the information column with the provider's state for the active symbol. */
export function renderSymbolInfo(): void {
  const info = document.getElementById("v3-info");
  if (!info) return;
  const status = marketData.status();
  const updated = status.lastUpdate !== null && Number.isFinite(status.lastUpdate) ? timeOfDay.format(new Date(status.lastUpdate)) : "—";
  const kv = (key: string, value: string, cls = "") =>
    `<div class="kv"><span class="k">${escapeHtml(key)}</span><span class="v${cls ? ` ${cls}` : ""}">${escapeHtml(value)}</span></div>`;
  info.innerHTML =
    `<div class="info-block"><h4>${escapeHtml(activeSymbol)} · Symbole sélectionné</h4>` +
    kv("Provider", status.available ? "live" : "non branché", status.available ? "pos" : "neg") +
    kv("Source", status.name) +
    kv("Endpoint", status.endpoint ?? "—") +
    kv("Dernière maj", updated) +
    `</div>` +
    nodataCardHtml(
      "📭",
      "Prix, carnet d'ordres et Time & Sales indisponibles",
      "",
      "Aucun flux prix temps réel n'est branché sur le hub (candidats : /api/vaza/market, connecteur TradingView/ATAS). Aucun fallback fake n'est affiché.",
    );
}

/** Makes a catalogue symbol active; ids outside the catalogue are ignored without a message. */
export function selectSymbol(symbol: unknown): void {
  if (!isCatalogueId(symbol)) return;
  activeSymbol = symbol;
  watchlist?.setActive(symbol);
  chart?.setSymbol(symbol);
  renderSymbolInfo();
  showToast(`${symbol} sélectionné`, "info");
}

/** Asks the hub for signals and copy aggregates and redraws the dashboard when both are in. */
export async function refreshDashboard(): Promise<void> {
  const dash = document.getElementById("v3-dash");
  if (!dash) return;
  const build = generation;
  const [signals, copy] = await Promise.all([fetchVardoSignals(), fetchCopyPerformance()]);
  // Answers that arrive after the terminal was left (or rebuilt) are dropped.
  if (!dash.isConnected || build !== generation) return;
  // The redraw keeps the reader's place: rows already drawn and the scroll positions.
  const list = dash.querySelector<HTMLElement>(".signals-table .ms-body");
  const listTop = list?.scrollTop ?? 0;
  const dashTop = dash.scrollTop;
  dash.innerHTML = dashboardHtml(signals, copy, Number(list?.dataset.rows ?? 0));
  wireSignalRows(dash, signals);
  dash.scrollTop = dashTop;
  const newList = dash.querySelector<HTMLElement>(".signals-table .ms-body");
  if (newList) newList.scrollTop = listTop;
}

function stopDashboardTimer(): void {
  if (dashTimer !== null) clearInterval(dashTimer);
  dashTimer = null;
}

function destroyTicker(): void {
  ticker?.destroy();
  ticker = null;
  tickerWrap?.remove();
  tickerWrap = null;
  document.getElementById("v3-ticker-strip")?.remove();
}

/** Loads the ticker-strip chunk and places a new strip, unless the view is gone meanwhile. */
async function mountTicker(host: HTMLElement, build: number): Promise<void> {
  const wrap = document.createElement("div");
  wrap.id = "v3-ticker-strip";
  tickerWrap = wrap;
  host.append(wrap);
  const module = await loadModule(() => import("./ticker-strip"));
  if (build !== generation || !wrap.isConnected) return;
  ticker = module.tickerStrip();
  wrap.append(ticker);
}

/**
 * Builds the terminal into the shell's page body. Called again while shown, it rebuilds the
 * content and replaces the strip, watchlist, chart, timer and listener, keeping the top bar and
 * palette. The returned promise settles when the ticker strip is in place (or the view is gone).
 */
export async function homeV3(routes: readonly TerminalRoute[], ownerSpace: boolean): Promise<void> {
  const build = ++generation;
  document.body.classList.add("v3-mode");
  if (!palette || !palette.el.isConnected) initCommandPalette(routes, ownerSpace, () => {});
  if (!topBar || !topBar.el.isConnected) {
    topBar?.destroy();
    topBar = terminalTopBar(routes, () => palette?.open());
    document.body.append(topBar.el);
    topBar.refresh();
  }

  const body = document.getElementById("page-body");
  if (!body) return;
  destroyTicker();
  body.innerHTML = LAYOUT;
  const host = document.getElementById("v3-ticker-host") as HTMLElement;
  const tickerReady = mountTicker(host, build);

  watchlist?.destroy();
  watchlist = watchlistPanel({ active: activeSymbol, onSelect: selectSymbol });
  document.getElementById("v3-wl")?.append(watchlist.el);

  chart?.destroy();
  chart = candleChart({ initialSymbol: findSymbol(activeSymbol) ? activeSymbol : "XAUUSD", initialTF: "M5", height: 320 });
  document.getElementById("v3-chart")?.append(chart.el);

  renderSymbolInfo();
  void refreshDashboard();

  stopDashboardTimer();
  const timer = setInterval(() => {
    if (!document.getElementById("v3-dash")) {
      clearInterval(timer);
      if (dashTimer === timer) dashTimer = null;
      return;
    }
    void refreshDashboard();
  }, DASHBOARD_REFRESH_MS);
  dashTimer = timer;

  if (selectListener) window.removeEventListener(SELECT_SYMBOL_EVENT, selectListener);
  selectListener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail === "object" && detail !== null) selectSymbol((detail as { symbol?: unknown }).symbol);
  };
  window.addEventListener(SELECT_SYMBOL_EVENT, selectListener);

  try {
    await tickerReady;
  } catch {
    // Without its strip the terminal still works; the band stays empty.
  }
}

/** Leaves the terminal: stops every timer and listener and removes what it added to the page. */
export function destroyV3(): void {
  generation++;
  stopDashboardTimer();
  if (selectListener) window.removeEventListener(SELECT_SYMBOL_EVENT, selectListener);
  selectListener = null;
  watchlist?.destroy();
  watchlist = null;
  chart?.destroy();
  chart = null;
  destroyTicker();
  topBar?.destroy();
  topBar = null;
  palette?.destroy();
  palette = null;
  document.body.classList.remove("v3-mode");
}
