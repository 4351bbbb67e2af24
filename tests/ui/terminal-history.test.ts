// @vitest-environment happy-dom
// The stored history in the terminal: the chart draws it at the timeframe's best series and says
// it is not live; the watchlist and information column show the last close and daily change;
// symbols without history, and every quote, stay as without a feed.
import { afterEach, describe, expect, test, vi } from "vitest";
import type { CandleColumns, CandlePeriod, CandleSeriesInfo, CandleSource } from "../../ui/candles/series";
import { candleChart, type CandleChart } from "../../ui/terminal/chart";
import { HISTORY_LABEL, HistoryProvider, historyState, seriesFor } from "../../ui/terminal/history-provider";
import { historyBlockHtml } from "../../ui/terminal/history-info";
import { NoDataProvider } from "../../ui/terminal/provider";
import { watchlistPanel, type Watchlist } from "../../ui/terminal/watchlist";

const utc = (text: string) => Date.parse(text + "Z") / 1000;

/** Bars every `period` minutes from `start`, closes rising by `step` from `base`. */
function columns(start: number, n: number, period: number, base: number, step = 0.001): CandleColumns {
  const time = Float64Array.from({ length: n }, (_, i) => start + i * period * 60);
  const close = Float64Array.from({ length: n }, (_, i) => base + i * step);
  const open = close.map((c) => c - step / 2);
  return {
    time,
    open,
    high: close.map((c) => c + step),
    low: open.map((o) => o - step),
    close,
    volume: new Float64Array(n).fill(3),
  };
}

/** A source holding the given series, counting nothing: it answers as the database does. */
function source(
  series: { instrument: string; period: CandlePeriod; columns: CandleColumns }[],
): CandleSource {
  const info = (s: (typeof series)[number]): CandleSeriesInfo => ({
    instrument: s.instrument,
    symbol: s.instrument,
    period: s.period,
    digits: 5,
    bars: s.columns.time.length,
    first: s.columns.time[0] as number,
    last: s.columns.time[s.columns.time.length - 1] as number,
    bytes: s.columns.time.length * 48,
  });
  return {
    list: async () => series.map(info),
    load: async (instrument, period, from = -Infinity, to = Infinity) => {
      const s = series.find((x) => x.instrument === instrument && x.period === period);
      if (!s) return null;
      const keep = Array.from(s.columns.time.keys()).filter(
        (i) => (s.columns.time[i] as number) >= from && (s.columns.time[i] as number) <= to,
      );
      const pick = (c: Float64Array) => Float64Array.from(keep, (i) => c[i] as number);
      const { time, open, high, low, close, volume } = s.columns;
      return {
        ...info(s),
        columns: {
          time: pick(time),
          open: pick(open),
          high: pick(high),
          low: pick(low),
          close: pick(close),
          volume: pick(volume),
        },
      };
    },
  };
}

const H1_START = utc("2025-08-11T00:00:00");
const h1 = columns(H1_START, 24 * 9, 60, 1.16); // 9 days of H1 up to 2025-08-19 23:00
const m15 = columns(utc("2025-08-18T00:00:00"), 96 * 2, 15, 1.17, 0.0001);

async function settled(provider: HistoryProvider, read: () => unknown): Promise<void> {
  read();
  await provider.refresh();
  read();
  await vi.waitFor(() => expect(read()).toBeTruthy());
}

let chart: CandleChart | null = null;
let list: Watchlist | null = null;
afterEach(() => {
  chart?.destroy();
  list?.destroy();
  chart = list = null;
  document.body.innerHTML = "";
});

describe("history provider", () => {
  test("draws each timeframe from the longest stored period that fits it", () => {
    const infos = [60, 15].map((period) => ({ period }) as CandleSeriesInfo);
    expect(seriesFor(infos, 5)?.period).toBe(15);
    expect(seriesFor(infos, 15)?.period).toBe(15);
    expect(seriesFor(infos, 30)?.period).toBe(15);
    expect(seriesFor(infos, 240)?.period).toBe(60);
    expect(seriesFor([], 60)).toBeNull();
  });

  test("folds H1 history into H4 and D1 bars, keeps its own bars on shorter timeframes", async () => {
    const p = new HistoryProvider(
      source([{ instrument: "EURUSD", period: 60, columns: h1 }]),
      new NoDataProvider(),
    );
    await settled(p, () => p.historyCandles("EURUSD", "D1")?.bars.length);
    const d1 = p.historyCandles("EURUSD", "D1")!;
    expect(d1.period).toBe(60);
    expect(d1.bars).toHaveLength(9);
    // A day's bar opens with its first hour and closes with its last.
    expect(d1.bars[8]).toMatchObject({
      t: utc("2025-08-19T00:00:00"),
      o: h1.open[192],
      c: h1.close[215],
      v: 72,
    });
    await settled(p, () => p.historyCandles("EURUSD", "M5")?.bars.length);
    const m5 = p.historyCandles("EURUSD", "M5")!;
    expect(m5.bars).toHaveLength(216);
    expect(m5.bars[215]?.t).toBe(h1.time[215]);
    expect(p.historyCandles("GBPUSD", "H1")).toBeNull();
    expect(p.quote("EURUSD")).toBeNull();
    expect(p.status()).toEqual(new NoDataProvider().status());
  });

  test("the daily change is against the last close of the day before the last bar's", () => {
    const info = { instrument: "EURUSD", period: 60 } as CandleSeriesInfo;
    const state = historyState(info, h1)!;
    expect(state.last.c).toBeCloseTo(1.16 + 215 * 0.001, 10);
    // 2025-08-19 23:00 against 2025-08-18 23:00: 24 bars of 0.001.
    expect(state.dayChange).toBeCloseTo(0.024, 10);
    expect(state.dayChangePct).toBeCloseTo((0.024 / (1.16 + 191 * 0.001)) * 100, 8);
    const oneDay = columns(utc("2025-08-19T00:00:00"), 3, 60, 1.1);
    expect(historyState(info, oneDay)).toMatchObject({ dayChange: null, dayChangePct: null });
  });
});

describe("terminal views with stored history", () => {
  test("the chart draws the history, labelled, with times as written; a symbol without it keeps the placeholder", async () => {
    const p = new HistoryProvider(
      source([{ instrument: "EURUSD", period: 15, columns: m15 }]),
      new NoDataProvider(),
    );
    chart = candleChart({ initialSymbol: "EURUSD", initialTF: "H1", height: 320, provider: p });
    document.body.append(chart.el);
    await vi.waitFor(() =>
      expect(chart!.el.querySelector<HTMLElement>(".candle-history-note")?.hidden).toBe(false),
    );
    const note = chart.el.querySelector<HTMLElement>(".candle-history-note")!;
    expect(note.hidden).toBe(false);
    expect(note.textContent).toBe(
      `${HISTORY_LABEL} · M15 · dernière barre 19/08/2025 23:45 · heure du fichier d’historique`,
    );
    expect(chart.el.textContent).not.toContain("Aucun flux prix connecté");
    expect(chart.el.querySelector(".candle-stats")?.textContent).toContain("EURUSD");
    chart.setSymbol("XAUUSD");
    expect(chart.el.textContent).toContain("Aucun flux prix connecté");
    expect(note.hidden).toBe(true);
  });

  test("the watchlist shows the last close and daily change as history, never a bid or ask", async () => {
    const p = new HistoryProvider(
      source([{ instrument: "EURUSD", period: 60, columns: h1 }]),
      new NoDataProvider(),
    );
    list = watchlistPanel({ provider: p, active: "EURUSD" });
    await vi.waitFor(() => expect(list!.el.querySelector(".wl-note")).not.toBeNull());
    const row = list.el.querySelector<HTMLElement>('.wl-row[data-symbol="EURUSD"]')!;
    expect(row.querySelector(".wl-last")?.textContent).toBe("1,37500");
    expect(row.querySelector(".wl-chg")?.textContent).toBe("+1.78%");
    expect(row.querySelector(".wl-bid")?.textContent).toBe("—");
    expect(row.title).toBe(`${HISTORY_LABEL} · dernière barre 19/08/2025 23:00`);
    expect(list.el.querySelector(".wl-note")?.textContent).toBe(
      `${HISTORY_LABEL}EURUSD : dernière barre 19/08/2025 23:00`,
    );
    const other = list.el.querySelector<HTMLElement>('.wl-row[data-symbol="GBPUSD"]')!;
    expect([...other.querySelectorAll(".num")].map((c) => c.textContent)).toEqual(["—", "—", "—", "—"]);
  });

  test("the information column names the series, its last bar and close", () => {
    const html = historyBlockHtml(
      historyState({ instrument: "EURUSD", period: 60 } as CandleSeriesInfo, h1)!,
    );
    const el = document.createElement("div");
    el.innerHTML = html;
    expect([...el.querySelectorAll(".kv")].map((kv) => kv.textContent)).toEqual([
      "SérieEURUSD H1",
      "Dernière barre19/08/2025 23:00",
      "Dernière clôture1,37500",
      "Variation du jour+0,02400 (+1.78%)",
    ]);
    expect(el.querySelector("h4")?.textContent).toBe(HISTORY_LABEL);
  });
});
