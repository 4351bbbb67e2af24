// The market-data provider interface, the provider that reports a missing feed, and the single
// instance that every price area of the terminal reads.
import type { Candle, Timeframe } from "../chart/bars";
import { CANDLES_CHANGED, storedCandles } from "../candles/database";
import { symbolCatalogue, type SymbolInfo } from "./catalogue";
import { HistoryProvider, type HistoryBars, type HistoryState } from "./history-provider";

export interface ProviderStatus {
  /** Provider name, shown as the source in the information column. */
  name: string;
  /** True when live prices flow; every view tests this first. */
  available: boolean;
  endpoint: string | null;
  /** Time of the last price update, milliseconds since the epoch. */
  lastUpdate: number | null;
  /** Why no prices are available. */
  error: string | null;
}

export interface Quote {
  symbol: string;
  bid: number;
  ask: number;
  last: number;
  /** Change against the provider's reference price; zero counts as up. */
  change: number;
  changePct: number;
}

export type { Candle } from "../chart/bars";

export interface MarketDataProvider {
  status(): ProviderStatus;
  /** The twelve catalogue rows, in catalogue order. */
  symbols(): SymbolInfo[];
  quote(symbol: string): Quote | null;
  /** One entry per catalogue row, in catalogue order. */
  quotes(): (Quote | null)[];
  /** At most `max` one-minute candles, oldest first. */
  candles(symbol: string, max: number): Candle[];
  /** The one-minute bar still being formed. */
  liveCandle(symbol: string): Candle | null;
  /** Calls `onQuote` with every new quote of the symbol until the returned function is called. */
  subscribe(symbol: string, onQuote: (quote: Quote) => void): () => void;
  start(): void;
  stop(): void;
  /** The stored history's bars of a symbol for the chart, or null when it has none. */
  historyCandles?(symbol: string, tf: Timeframe): HistoryBars | null;
  /** The stored history's last close and daily change, or null (none, or not read yet). */
  history?(symbol: string): HistoryState | null;
  /** Hears when newly read history can be drawn. */
  onHistory?(listener: () => void): () => void;
}

export const NO_FEED_ERROR =
  "Aucun endpoint prix live exposé par le hub. Endpoints candidats : /api/vaza/market, /api/tv/feed, /api/atas/feed. À brancher côté hub (TV/ATAS pipeline).";

/** The provider used while no live price feed exists: no quotes, no candles, never a made-up price. */
export class NoDataProvider implements MarketDataProvider {
  status(): ProviderStatus {
    return {
      name: "NoDataProvider",
      available: false,
      endpoint: null,
      lastUpdate: null,
      error: NO_FEED_ERROR,
    };
  }
  symbols(): SymbolInfo[] {
    return [...symbolCatalogue];
  }
  quote(_symbol: string): Quote | null {
    return null;
  }
  quotes(): (Quote | null)[] {
    return symbolCatalogue.map(() => null);
  }
  candles(_symbol: string, _max: number): Candle[] {
    return [];
  }
  liveCandle(_symbol: string): Candle | null {
    return null;
  }
  subscribe(_symbol: string, _onQuote: (quote: Quote) => void): () => void {
    return () => {};
  }
  start(): void {}
  stop(): void {}
}

/**
 * The one provider instance of the page, created when the terminal code is first loaded: no live
 * feed, and the trader's imported history where there is one.
 */
const provider = new HistoryProvider(storedCandles, new NoDataProvider());
if (typeof window !== "undefined") window.addEventListener(CANDLES_CHANGED, () => void provider.refresh());
export const marketData: MarketDataProvider = provider;
