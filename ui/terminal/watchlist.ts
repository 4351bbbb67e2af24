// The watchlist of the terminal: one row per symbol with bid, ask, last and change, rebuilt from
// the provider every 3 s. Without a quote every price cell shows a muted dash.
import { escapeHtml } from "../shell/helpers";
import { findSymbol, priceText, symbolCatalogue } from "./catalogue";
import { marketData, type MarketDataProvider } from "./provider";
import { isUp, percentText } from "./quote-text";
import { barTimeLabel } from "../candles/format-text";
import { HISTORY_LABEL, type HistoryState } from "./history-provider";

export const WATCHLIST_REFRESH_MS = 3000;

export interface WatchlistOptions {
  symbols?: readonly string[];
  active?: string;
  onSelect?: (symbol: string) => void;
  provider?: MarketDataProvider;
}

export interface Watchlist {
  el: HTMLElement;
  setActive(symbol: string): void;
  destroy(): void;
}

const HEAD =
  '<div class="wl-head"><span>Symbole</span><span>Spark</span><span class="num">Bid</span>' +
  '<span class="num">Ask</span><span class="num">Last</span><span class="num">%</span></div>';

/** A symbol without a quote but with stored history: its last close and daily change, said to be history. */
function historyCells(id: string, state: HistoryState): string {
  const dash = '<span class="muted">—</span>';
  const change = state.dayChange;
  const tone = change === null ? "" : change >= 0 ? " pos" : " neg";
  const pct =
    state.dayChangePct === null ? dash : percentText(state.dayChangePct, (state.dayChange ?? 0) >= 0);
  return (
    `<span class="wl-spark muted wl-history">Hist.</span><span class="wl-bid num">${dash}</span><span class="wl-ask num">${dash}</span>` +
    `<span class="wl-last num${tone}">${priceText(state.last.c, id)}</span><span class="wl-chg num${tone}">${pct}</span>`
  );
}

function historyTitle(state: HistoryState): string {
  return `${HISTORY_LABEL} · dernière barre ${barTimeLabel(state.last.t)}`;
}

/** Under the rows, whenever one shows stored history: that it is not live, and its last bar. */
function historyNote(provider: MarketDataProvider, symbols: readonly string[]): string {
  const lines = symbols.flatMap((id) => {
    const state = provider.quote(id) ? null : (provider.history?.(id) ?? null);
    return state ? [`${escapeHtml(id)} : dernière barre ${escapeHtml(barTimeLabel(state.last.t))}`] : [];
  });
  if (lines.length === 0) return "";
  return `<p class="wl-note"><strong>${escapeHtml(HISTORY_LABEL)}</strong>${lines.map((l) => `<span>${l}</span>`).join("")}</p>`;
}

function rowMarkup(provider: MarketDataProvider, id: string, active: boolean): string {
  const name = findSymbol(id)?.name ?? "";
  const quote = provider.quote(id);
  const history = quote ? null : (provider.history?.(id) ?? null);
  let cells: string;
  let title = "";
  if (history) {
    cells = historyCells(id, history);
    title = ` title="${escapeHtml(historyTitle(history))}"`;
  } else if (!quote) {
    const dash = '<span class="muted">—</span>';
    cells =
      `<span class="wl-spark">${dash}</span><span class="wl-bid num">${dash}</span><span class="wl-ask num">${dash}</span>` +
      `<span class="wl-last num">${dash}</span><span class="wl-chg num">${dash}</span>`;
  } else {
    const tone = isUp(quote) ? "pos" : "neg";
    cells =
      `<span class="wl-spark muted">no-spark</span>` +
      `<span class="wl-bid num">${priceText(quote.bid, id)}</span>` +
      `<span class="wl-ask num">${priceText(quote.ask, id)}</span>` +
      `<span class="wl-last num ${tone}">${priceText(quote.last, id)}</span>` +
      `<span class="wl-chg num ${tone}">${percentText(quote.changePct, isUp(quote))}</span>`;
  }
  return (
    `<button type="button" class="wl-row${active ? " active" : ""}" data-symbol="${escapeHtml(id)}"${title}>` +
    `<span class="wl-name"><strong>${escapeHtml(id)}</strong><small>${escapeHtml(name)}</small></span>${cells}</button>`
  );
}

export function watchlistPanel(options: WatchlistOptions = {}): Watchlist {
  const provider = options.provider ?? marketData;
  const symbols = options.symbols ?? symbolCatalogue.map((s) => s.id);
  let active = options.active ?? symbols[0] ?? "";
  let stopped = false;
  let lastMarkup = "";

  const el = document.createElement("div");
  el.className = "watchlist";
  el.innerHTML = `${HEAD}<div class="wl-body"></div>`;
  const body = el.querySelector(".wl-body") as HTMLElement;

  function render(): void {
    if (stopped) return;
    const markup =
      symbols.map((id) => rowMarkup(provider, id, id === active)).join("") + historyNote(provider, symbols);
    // Unchanged rows are left in place, so a click is never lost to a rebuild.
    if (markup !== lastMarkup) body.innerHTML = markup;
    lastMarkup = markup;
  }

  function setActive(symbol: string): void {
    active = symbol;
    render();
  }

  body.addEventListener("click", (event) => {
    const row = (event.target as Element | null)?.closest<HTMLElement>(".wl-row");
    const symbol = row?.dataset.symbol;
    if (!symbol) return;
    setActive(symbol);
    options.onSelect?.(symbol);
  });

  render();
  const timer = setInterval(render, WATCHLIST_REFRESH_MS);
  const stopHistory = provider.onHistory?.(render) ?? (() => {});
  return {
    el,
    setActive,
    destroy() {
      stopped = true;
      stopHistory();
      clearInterval(timer);
    },
  };
}
