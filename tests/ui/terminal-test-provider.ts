// A provider with real candles and quotes, made for the tests: it fills the provider interface so
// that the drawing paths of the chart, watchlist and ticker strip can be exercised.
import { symbolCatalogue, type SymbolInfo } from "../../ui/terminal/catalogue";
import type { Candle, MarketDataProvider, ProviderStatus, Quote } from "../../ui/terminal/provider";

/** `count` one-minute candles ending at `end` (seconds), a smooth deterministic walk around `base`. */
export function minuteCandles(
  count: number,
  base = 100,
  end = Date.UTC(2026, 11, 15, 12, 0) / 1000,
): Candle[] {
  const out: Candle[] = [];
  let price = base;
  for (let i = 0; i < count; i++) {
    const o = price;
    const c = o + Math.sin(i / 7) * base * 0.002 + ((i % 5) - 2) * base * 0.0003;
    const h = Math.max(o, c) + base * 0.0008;
    const l = Math.min(o, c) - base * 0.0006;
    out.push({ t: end - (count - 1 - i) * 60, o, h, l, c, v: 100 + ((i * 37) % 400) });
    price = c;
  }
  return out;
}

export class TestProvider implements MarketDataProvider {
  available = true;
  candleData = new Map<string, Candle[]>();
  quoteData = new Map<string, Quote>();
  listeners = new Map<string, Set<(q: Quote) => void>>();
  error: string | null = null;

  status(): ProviderStatus {
    return {
      name: "TestProvider",
      available: this.available,
      endpoint: this.available ? "test://feed" : null,
      lastUpdate: this.available ? Date.UTC(2026, 11, 15, 12, 0, 5) : null,
      error: this.error,
    };
  }
  symbols(): SymbolInfo[] {
    return [...symbolCatalogue];
  }
  quote(symbol: string): Quote | null {
    return this.quoteData.get(symbol) ?? null;
  }
  quotes(): (Quote | null)[] {
    return symbolCatalogue.map((s) => this.quote(s.id));
  }
  candles(symbol: string, max: number): Candle[] {
    return (this.candleData.get(symbol) ?? []).slice(-max);
  }
  liveCandle(): Candle | null {
    return null;
  }
  subscribe(symbol: string, onQuote: (q: Quote) => void): () => void {
    let set = this.listeners.get(symbol);
    if (!set) this.listeners.set(symbol, (set = new Set()));
    set.add(onQuote);
    return () => set.delete(onQuote);
  }
  /** Publishes a new quote to the subscribers of its symbol. */
  push(quote: Quote): void {
    this.quoteData.set(quote.symbol, quote);
    for (const listener of this.listeners.get(quote.symbol) ?? []) listener(quote);
  }
  subscriberCount(): number {
    let count = 0;
    for (const set of this.listeners.values()) count += set.size;
    return count;
  }
  start(): void {}
  stop(): void {}
}

export function quote(symbol: string, last: number, change: number): Quote {
  return {
    symbol,
    bid: last - 0.0001,
    ask: last + 0.0001,
    last,
    change,
    changePct: (change / (last - change)) * 100,
  };
}
