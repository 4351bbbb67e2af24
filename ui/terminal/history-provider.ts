// The stored price history as a market-data provider: the terminal's chart and watchlist draw
// the trader's imported bars, and say that they are history, never a live price. Quotes stay
// null (nothing live is ever made up), so the ticker and every other price area keep saying that
// no feed is connected; symbols without history behave exactly as with NoDataProvider.
import { aggregateCandles, timeframeSeconds, type Candle, type Timeframe } from "../chart/bars";
import type { CandleColumns, CandlePeriod, CandleSeriesInfo, CandleSource } from "../candles/series";
import type { SymbolInfo } from "./catalogue";
import type { MarketDataProvider, ProviderStatus, Quote } from "./provider";

export const HISTORY_LABEL = "Historique importé · pas de cotation en direct";

/** What the watchlist and the information column show of one symbol's stored history. */
export interface HistoryState {
  instrument: string;
  period: CandlePeriod;
  /** The last stored bar (its time in the file's clock, read as UTC). */
  last: Candle;
  /** Last close against the last close of the day before it; null without an earlier day. */
  dayChange: number | null;
  dayChangePct: number | null;
}

/** The chart's bars from stored history, with the period they come from and the last bar's time. */
export interface HistoryBars {
  bars: Candle[];
  period: CandlePeriod;
  /** Time of the last stored bar drawn (a folded bar starts earlier). */
  last: number | null;
}

/** Bars the chart draws at most, as with a live feed's 480 one-minute candles. */
export const HISTORY_BARS = 480;
const DAY = 86_400;

interface Loaded {
  columns: CandleColumns | null;
  period: CandlePeriod;
}

function candleAt(c: CandleColumns, i: number): Candle {
  return {
    t: c.time[i] as number,
    o: c.open[i] as number,
    h: c.high[i] as number,
    l: c.low[i] as number,
    c: c.close[i] as number,
    v: c.volume[i] as number,
  };
}

/** The state of a symbol from the bars of its last days. */
export function historyState(info: CandleSeriesInfo, columns: CandleColumns): HistoryState | null {
  const n = columns.time.length;
  if (n === 0) return null;
  const last = candleAt(columns, n - 1);
  const dayStart = Math.floor(last.t / DAY) * DAY;
  let before = n - 1;
  while (before >= 0 && (columns.time[before] as number) >= dayStart) before--;
  const previous = before >= 0 ? (columns.close[before] as number) : null;
  const dayChange = previous === null ? null : last.c - previous;
  return {
    instrument: info.instrument,
    period: info.period,
    last,
    dayChange,
    dayChangePct:
      dayChange === null || previous === 0 || previous === null ? null : (dayChange / previous) * 100,
  };
}

/** The series that draws a timeframe best: the longest period that still fits in it, else the shortest. */
export function seriesFor(series: readonly CandleSeriesInfo[], minutes: number): CandleSeriesInfo | null {
  const fitting = series.filter((s) => s.period <= minutes);
  const pool = fitting.length > 0 ? fitting : series;
  const pick = fitting.length > 0 ? Math.max : Math.min;
  const period = pick(...pool.map((s) => s.period));
  return pool.find((s) => s.period === period) ?? null;
}

export class HistoryProvider implements MarketDataProvider {
  private infos: CandleSeriesInfo[] = [];
  private listing: Promise<void> | null = null;
  private readonly bars = new Map<string, Loaded>();
  private readonly states = new Map<string, HistoryState | null>();
  private readonly pending = new Set<string>();
  private readonly listeners = new Set<() => void>();

  /** `live` answers everything but the stored history (the provider without a feed). */
  constructor(
    private readonly source: CandleSource,
    private readonly live: MarketDataProvider,
  ) {}

  status(): ProviderStatus {
    return this.live.status();
  }
  symbols(): SymbolInfo[] {
    return this.live.symbols();
  }
  quote(symbol: string): Quote | null {
    return this.live.quote(symbol);
  }
  quotes(): (Quote | null)[] {
    return this.live.quotes();
  }
  candles(symbol: string, max: number): Candle[] {
    return this.live.candles(symbol, max);
  }
  liveCandle(symbol: string): Candle | null {
    return this.live.liveCandle(symbol);
  }
  subscribe(symbol: string, onQuote: (quote: Quote) => void): () => void {
    return this.live.subscribe(symbol, onQuote);
  }
  start(): void {
    this.live.start();
  }
  stop(): void {
    this.live.stop();
  }

  /** Forgets what was read and lists the stored series again (after an import or a deletion). */
  refresh(): Promise<void> {
    this.bars.clear();
    this.states.clear();
    this.listing = this.source.list().then(
      (infos) => {
        this.infos = infos;
        this.tell();
      },
      () => {
        // No database: the terminal shows what it shows without history.
        this.infos = [];
      },
    );
    return this.listing;
  }

  /** Called whenever newly read history can be drawn; returns the way to stop listening. */
  onHistory(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private tell(): void {
    for (const listener of this.listeners) listener();
  }

  private seriesOf(symbol: string): CandleSeriesInfo[] {
    if (this.listing === null) void this.refresh();
    return this.infos.filter((s) => s.instrument === symbol);
  }

  /** Starts one read; the listeners hear when it is in. */
  private fetch(key: string, read: () => Promise<void>): void {
    if (this.pending.has(key)) return;
    this.pending.add(key);
    read()
      .catch(() => undefined)
      .finally(() => {
        this.pending.delete(key);
        this.tell();
      });
  }

  /** The chart's bars of a symbol at a timeframe, or null when it has no stored history. */
  historyCandles(symbol: string, tf: Timeframe): HistoryBars | null {
    const tfMinutes = timeframeSeconds[tf] / 60;
    const info = seriesFor(this.seriesOf(symbol), tfMinutes);
    if (!info) return null;
    const ratio = Math.max(1, Math.round(tfMinutes / info.period));
    const want = Math.min(info.bars, HISTORY_BARS * ratio);
    const key = `${info.instrument}|${info.period}|${want}`;
    const loaded = this.bars.get(key);
    if (!loaded) {
      // Three times the span of the bars wanted: nights, weekends and holidays have no bars.
      const from = info.last - want * info.period * 60 * 3;
      this.fetch(key, async () => {
        const series = await this.source.load(info.instrument, info.period, from);
        this.bars.set(key, { columns: series?.columns ?? null, period: info.period });
      });
      return { bars: [], period: info.period, last: null };
    }
    const columns = loaded.columns;
    if (!columns) return { bars: [], period: info.period, last: null };
    const n = columns.time.length;
    const raw: Candle[] = [];
    for (let i = Math.max(0, n - want); i < n; i++) raw.push(candleAt(columns, i));
    // Bars longer than the timeframe stay as they are (an H1 history drawn on M5 shows H1 bars).
    const bars = info.period * 60 >= timeframeSeconds[tf] ? raw : aggregateCandles(raw, tf);
    return {
      bars: bars.slice(-HISTORY_BARS),
      period: info.period,
      last: n > 0 ? (columns.time[n - 1] as number) : null,
    };
  }

  /** The last close and daily change of a symbol's finest stored series, or null without history. */
  history(symbol: string): HistoryState | null {
    const info = seriesFor(this.seriesOf(symbol), 1);
    if (!info) return null;
    const key = `${info.instrument}|${info.period}`;
    if (this.states.has(key)) return this.states.get(key) ?? null;
    // Ten days back reach the day before the last one across a weekend or a holiday.
    this.fetch(`state|${key}`, async () => {
      const series = await this.source.load(info.instrument, info.period, info.last - 10 * DAY);
      this.states.set(key, series ? historyState(info, series.columns) : null);
    });
    return null;
  }
}
