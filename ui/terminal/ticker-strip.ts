// The ticker strip: a 44-pixel band that scrolls the last price and change of each symbol. It is
// its own chunk, loaded by the terminal, and reads the terminal's single provider instance.
import { escapeHtml } from "../shell/helpers";
import { priceText, symbolCatalogue } from "./catalogue";
import { marketData, type MarketDataProvider } from "./provider";
import { firstSentence, isUp, percentText } from "./quote-text";

export const TICKER_REFRESH_MS = 3000;
export const SELECT_SYMBOL_EVENT = "qel:select-symbol";

export interface TickerStripOptions {
  /** Catalogue ids to show, by default all twelve in catalogue order. */
  symbols?: readonly string[];
  /** Price source; the terminal's `marketData` unless another one is given. */
  provider?: MarketDataProvider;
}

export type TickerStripElement = HTMLElement & { destroy(): void };

function itemsMarkup(provider: MarketDataProvider, symbols: readonly string[]): string {
  let out = "";
  for (const id of symbols) {
    const quote = provider.quote(id);
    if (!quote) {
      out += `<div class="ticker nodata"><span class="t-sym">${escapeHtml(id)}</span><span class="t-px muted">—</span></div>`;
      continue;
    }
    const up = isUp(quote);
    out +=
      `<button type="button" class="ticker" data-symbol="${escapeHtml(quote.symbol)}">` +
      `<span class="t-sym">${escapeHtml(quote.symbol)}</span>` +
      `<span class="t-px">${priceText(quote.last, quote.symbol)}</span>` +
      `<span class="t-chg ${up ? "pos" : "neg"}">${up ? "▲" : "▼"} ${percentText(quote.changePct, quote.changePct >= 0)}</span>` +
      `</button>`;
  }
  return out;
}

/** Builds the strip; it renders at once and every 3 s until `destroy`. */
export function tickerStrip(options: TickerStripOptions = {}): TickerStripElement {
  const provider = options.provider ?? marketData;
  const symbols = options.symbols ?? symbolCatalogue.map((s) => s.id);
  const strip = document.createElement("div") as unknown as TickerStripElement;
  strip.className = "ticker-strip";
  let lastMarkup = "";
  let stopped = false;

  function render(): void {
    if (stopped) return;
    const status = provider.status();
    if (!status.available) {
      const markup =
        `<div class="ticker-nodata"><span class="dot" aria-hidden="true"></span>` +
        `<span class="txt">Pas de flux prix en direct</span>` +
        `<span class="hint">${escapeHtml(firstSentence(status.error))}</span></div>`;
      if (markup !== lastMarkup) strip.innerHTML = markup;
      lastMarkup = markup;
      return;
    }
    const items = itemsMarkup(provider, symbols);
    if (items === lastMarkup) return;
    lastMarkup = items;
    // The track element is kept across renderings so that its endless scrolling animation runs
    // on instead of starting again every 3 s; only its items are replaced.
    let track = strip.querySelector<HTMLElement>(":scope > .ticker-track");
    if (!track) {
      strip.innerHTML = '<div class="ticker-track"></div>';
      track = strip.querySelector<HTMLElement>(".ticker-track") as HTMLElement;
    }
    track.innerHTML = items;
  }

  strip.addEventListener("click", (event) => {
    const item = (event.target as Element | null)?.closest<HTMLElement>(".ticker");
    const symbol = item?.dataset.symbol;
    if (!item || !strip.contains(item) || !symbol) return;
    window.dispatchEvent(new CustomEvent(SELECT_SYMBOL_EVENT, { detail: { symbol } }));
  });

  render();
  const timer = setInterval(render, TICKER_REFRESH_MS);
  strip.destroy = () => {
    stopped = true;
    clearInterval(timer);
  };
  return strip;
}
