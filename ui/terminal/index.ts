// The market terminal: a full-window cockpit with its own top bar, the ticker strip, a watchlist,
// the candle chart, a dashboard of hub data refreshed every 30 s and an information column.
// Its view (terminalView) calls homeV3 when the route is shown and destroyV3 when it is left.
import { escapeHtml, showToast } from "../shell/helpers";
import { loadModule } from "../shell/modules";
import type { View } from "../shell/view";
import { findSymbol, isCatalogueId } from "./catalogue";
import { candleChart, type CandleChart } from "./chart";
import {
  dashboardHtml,
  fetchCopyPerformance,
  fetchVardoSignals,
  nodataCardHtml,
  wireSignalRows,
} from "./dashboard";
import {
  initCommandPalette as createPalette,
  SELECT_SYMBOL_EVENT,
  type CommandPalette,
  type PaletteRoute,
} from "./palette";
import { marketData } from "./provider";
import { type HubState, terminalTopBar, type TopBar } from "./topbar";
import { MSG_HUB_TIMEOUT, MSG_HUB_UNREACHABLE, MSG_NETWORK, explainFailure } from "../shell/failure-text";
import { watchlistPanel, type Watchlist } from "./watchlist";
import { historyBlockHtml } from "./history-info";
import type { TickerStripElement } from "./ticker-strip";

export { marketData };

export const DASHBOARD_REFRESH_MS = 30_000;

export interface TerminalRoute extends PaletteRoute {
  icon?: string;
}

/** What the cockpit holds while it is shown (the active symbol also survives leaving it). */
const cockpit = {
  activeSymbol: "XAUUSD",
  watchlist: null as Watchlist | null,
  chart: null as CandleChart | null,
  ticker: null as TickerStripElement | null,
  tickerWrap: null as HTMLElement | null,
  topBar: null as TopBar | null,
  palette: null as CommandPalette | null,
  dashTimer: null as ReturnType<typeof setInterval> | null,
  selectListener: null as ((event: Event) => void) | null,
  /** Stops redrawing the information column when stored history comes in. */
  stopHistory: null as (() => void) | null,
  /** Incremented by every build and teardown: work that resumes later checks it is still current. */
  generation: 0,
};

/** The symbol the terminal shows; it survives leaving the terminal. */
export function getActiveSymbol(): string {
  return cockpit.activeSymbol;
}

/** Creates the command palette and makes it the terminal's palette (replacing any previous one). */
export function initCommandPalette(
  routes: readonly PaletteRoute[],
  ownerSpace: boolean,
  onNavigate: (id: string) => void,
): CommandPalette {
  cockpit.palette?.destroy();
  cockpit.palette = createPalette(routes, ownerSpace, onNavigate);
  return cockpit.palette;
}

const LAYOUT =
  `<div class="v3-shell">` +
  `<div id="v3-ticker-host"></div>` +
  `<div class="v3-grid">` +
  `<aside class="v3-col v3-col-left"><div class="col-head">Watchlist · Marché</div><div class="col-body" id="v3-wl"></div></aside>` +
  `<section class="v3-center"><div id="v3-chart"></div><div id="v3-dash" class="v3-dash" tabindex="0" role="region" aria-label="Signaux et copy trading"></div></section>` +
  `<aside class="v3-col v3-col-right"><div class="col-body" id="v3-info"></div></aside>` +
  `</div></div>`;

const timeOfDay = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

/** Fills the information column with the provider's state for the active symbol. */
export function renderSymbolInfo(): void {
  const info = document.getElementById("v3-info");
  if (!info) return;
  const status = marketData.status();
  const updated =
    status.lastUpdate !== null && Number.isFinite(status.lastUpdate)
      ? timeOfDay.format(new Date(status.lastUpdate))
      : "—";
  const kv = (key: string, value: string, cls = "") =>
    `<div class="kv"><span class="k">${escapeHtml(key)}</span><span class="v${cls ? ` ${cls}` : ""}">${escapeHtml(value)}</span></div>`;
  const history = status.available ? null : (marketData.history?.(cockpit.activeSymbol) ?? null);
  info.innerHTML =
    `<div class="info-block"><h4>${escapeHtml(cockpit.activeSymbol)} · Symbole sélectionné</h4>` +
    kv("Provider", status.available ? "live" : "non branché", status.available ? "pos" : "neg") +
    kv("Source", status.name) +
    kv("Endpoint", status.endpoint ?? "—") +
    kv("Dernière maj", updated) +
    `</div>` +
    (history ? historyBlockHtml(history) : "") +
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
  cockpit.activeSymbol = symbol;
  cockpit.watchlist?.setActive(symbol);
  cockpit.chart?.setSymbol(symbol);
  renderSymbolInfo();
  showToast(`${symbol} sélectionné`, "info");
}

/**
 * The hub's state from the dashboard's two requests: down when neither reached it (refused,
 * timed out, no network); an answer, even one the dashboard cannot read, means it is up.
 */
export function hubStateOf(outcomes: readonly { ok: boolean; error?: string }[]): HubState {
  const unreached = (o: { ok: boolean; error?: string }) =>
    !o.ok &&
    [MSG_HUB_UNREACHABLE, MSG_HUB_TIMEOUT, MSG_NETWORK].includes(explainFailure(o.error ?? "").sentence);
  return outcomes.every(unreached) ? "down" : "up";
}

/** Asks the hub for signals and copy aggregates and redraws the dashboard when both are in. */
export async function refreshDashboard(): Promise<void> {
  const dash = document.getElementById("v3-dash");
  if (!dash) return;
  const build = cockpit.generation;
  const [signals, copy] = await Promise.all([fetchVardoSignals(), fetchCopyPerformance()]);
  // Answers that arrive after the terminal was left (or rebuilt) are dropped.
  if (!dash.isConnected || build !== cockpit.generation) return;
  cockpit.topBar?.setHubState(hubStateOf([signals, copy]));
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
  if (cockpit.dashTimer !== null) clearInterval(cockpit.dashTimer);
  cockpit.dashTimer = null;
}

function destroyTicker(): void {
  cockpit.ticker?.destroy();
  cockpit.ticker = null;
  cockpit.tickerWrap?.remove();
  cockpit.tickerWrap = null;
  document.getElementById("v3-ticker-strip")?.remove();
}

/** Loads the ticker-strip chunk and places a new strip, unless the view is gone meanwhile. */
async function mountTicker(host: HTMLElement, build: number): Promise<void> {
  const wrap = document.createElement("div");
  wrap.id = "v3-ticker-strip";
  cockpit.tickerWrap = wrap;
  host.append(wrap);
  const module = await loadModule(() => import("./ticker-strip"));
  if (build !== cockpit.generation || !wrap.isConnected) return;
  cockpit.ticker = module.tickerStrip();
  wrap.append(cockpit.ticker);
}

/**
 * Builds the terminal into the shell's page body. Called again while shown, it rebuilds the
 * content and replaces the strip, watchlist, chart, timer and listener, keeping the top bar and
 * palette. The returned promise settles when the ticker strip is in place (or the view is gone).
 */
export async function homeV3(routes: readonly TerminalRoute[], ownerSpace: boolean): Promise<void> {
  const build = ++cockpit.generation;
  document.body.classList.add("v3-mode");
  if (!cockpit.palette || !cockpit.palette.el.isConnected) initCommandPalette(routes, ownerSpace, () => {});
  if (!cockpit.topBar || !cockpit.topBar.el.isConnected) {
    cockpit.topBar?.destroy();
    cockpit.topBar = terminalTopBar(routes, () => cockpit.palette?.open());
    document.body.append(cockpit.topBar.el);
    cockpit.topBar.refresh();
  }

  const body = document.getElementById("page-body");
  if (!body) return;
  destroyTicker();
  body.innerHTML = LAYOUT;
  const host = document.getElementById("v3-ticker-host") as HTMLElement;
  const tickerReady = mountTicker(host, build);

  cockpit.watchlist?.destroy();
  cockpit.watchlist = watchlistPanel({ active: cockpit.activeSymbol, onSelect: selectSymbol });
  document.getElementById("v3-wl")?.append(cockpit.watchlist.el);

  cockpit.chart?.destroy();
  cockpit.chart = candleChart({
    initialSymbol: findSymbol(cockpit.activeSymbol) ? cockpit.activeSymbol : "XAUUSD",
    initialTF: "M5",
    height: 320,
  });
  document.getElementById("v3-chart")?.append(cockpit.chart.el);

  renderSymbolInfo();
  cockpit.stopHistory?.();
  cockpit.stopHistory = marketData.onHistory?.(renderSymbolInfo) ?? null;
  void refreshDashboard();

  stopDashboardTimer();
  const timer = setInterval(() => {
    if (!document.getElementById("v3-dash")) {
      clearInterval(timer);
      if (cockpit.dashTimer === timer) cockpit.dashTimer = null;
      return;
    }
    void refreshDashboard();
  }, DASHBOARD_REFRESH_MS);
  cockpit.dashTimer = timer;

  if (cockpit.selectListener) window.removeEventListener(SELECT_SYMBOL_EVENT, cockpit.selectListener);
  cockpit.selectListener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail === "object" && detail !== null) selectSymbol((detail as { symbol?: unknown }).symbol);
  };
  window.addEventListener(SELECT_SYMBOL_EVENT, cockpit.selectListener);

  try {
    await tickerReady;
  } catch {
    // Without its strip the terminal still works; the band stays empty.
  }
}

/** Leaves the terminal: stops every timer and listener and removes what it added to the page. */
export function destroyV3(): void {
  cockpit.generation++;
  stopDashboardTimer();
  if (cockpit.selectListener) window.removeEventListener(SELECT_SYMBOL_EVENT, cockpit.selectListener);
  cockpit.selectListener = null;
  cockpit.stopHistory?.();
  cockpit.stopHistory = null;
  cockpit.watchlist?.destroy();
  cockpit.watchlist = null;
  cockpit.chart?.destroy();
  cockpit.chart = null;
  destroyTicker();
  cockpit.topBar?.destroy();
  cockpit.topBar = null;
  cockpit.palette?.destroy();
  cockpit.palette = null;
  document.body.classList.remove("v3-mode");
}

/** The terminal as the route table's view: built into the page body when shown, torn down when left. */
export function terminalView(routes: readonly TerminalRoute[], ownerSpace: boolean): View {
  return { mount: () => homeV3(routes, ownerSpace), unmount: destroyV3 };
}
