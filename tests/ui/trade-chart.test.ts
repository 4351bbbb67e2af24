import { describe, expect, test } from "vitest";
import { barAt, reduceCandles } from "../../ui/chart/candle-reduce";
import { tradeChartMarkup, type TradeChartFrame } from "../../ui/chart/trade-chart";
import { fittingSeries, frameTimes, pricesOutside } from "../../ui/chart/trade-frame";
import { PAD_LEFT, PLOT_RIGHT } from "../../ui/chart/layout";
import type { CandleColumns } from "../../ui/candles/series";
import { barsOf, emptyColumns, historyPresent, readHst401, EURUSD_H1 } from "./fixtures/candle-source";

/** A walk of n bars of one minute from a seed (deterministic). */
function walk(n: number, seed = 7): CandleColumns {
  const c = emptyColumns(n);
  let x = seed;
  let price = 1.1;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) % 2147483648;
    const move = (x / 2147483648 - 0.5) * 0.002;
    const open = price;
    price += move;
    c.time[i] = 1_700_000_000 + i * 60;
    c.open[i] = open;
    c.close[i] = price;
    c.high[i] = Math.max(open, price) + (x % 7) * 1e-5;
    c.low[i] = Math.min(open, price) - (x % 5) * 1e-5;
  }
  return c;
}

describe("candles reduced per pixel column", () => {
  test.each([
    [10, 0, 10, 40],
    [1000, 0, 1000, 732],
    [1000, 137, 911, 100],
    [100_003, 0, 100_003, 1464],
  ])(
    "%s bars, [%s, %s) on %s columns: each column is its bars' first open, extremes, last close",
    (n, start, end, columns) => {
      const bars = walk(n);
      const r = reduceCandles(bars, start, end, columns);
      expect(r.count).toBe(Math.min(end - start, columns));
      // The columns cover the range once, in order, each bar in exactly one column.
      let next = start;
      for (let k = 0; k < r.count; k++) {
        const from = r.first[k] as number;
        const to = k + 1 < r.count ? (r.first[k + 1] as number) : end;
        expect(from).toBe(next);
        expect(to).toBeGreaterThan(from);
        next = to;
        let hi = -Infinity;
        let lo = Infinity;
        for (let i = from; i < to; i++) {
          hi = Math.max(hi, bars.high[i] as number);
          lo = Math.min(lo, bars.low[i] as number);
        }
        expect(r.open[k]).toBe(bars.open[from]);
        expect(r.close[k]).toBe(bars.close[to - 1]);
        expect(r.high[k]).toBe(hi);
        expect(r.low[k]).toBe(lo);
      }
      expect(next).toBe(end);
    },
  );

  test("an empty range draws nothing", () => {
    expect(reduceCandles(walk(5), 3, 3, 100).count).toBe(0);
    expect(
      tradeChartMarkup({ bars: walk(5), period: 60, start: 2, end: 2, columns: 100 }, 300, text),
    ).toBeNull();
  });

  test.each([
    [-1, -1],
    [0, 0],
    [59, 0],
    [60, 1],
    // In the gap between the second and third bar: the bar before it.
    [200, 1],
    [300, 2],
    [359, 2],
    [360, -1],
  ])("the bar holding time %s is %s", (t, index) => {
    expect(barAt([0, 60, 300], t, 60)).toBe(index);
  });
});

const text = { priceText: (p: number) => p.toFixed(5), timeText: (t: number) => String(t) };

describe("trades and levels on the chart", () => {
  const bars = barsOf("EURUSD", 1, [
    [0, 1.1, 1.102, 1.099, 1.101],
    [60, 1.101, 1.103, 1.1, 1.102],
    [120, 1.102, 1.104, 1.101, 1.1035],
    [180, 1.1035, 1.105, 1.103, 1.104],
  ]).columns;
  const frame: TradeChartFrame = {
    bars,
    period: 60,
    start: 0,
    end: 4,
    columns: 800,
    trades: [
      { side: "buy", open: 10, close: 150, entry: 1.1005, exit: 1.103, current: true, title: "#<1>" },
      { side: "sell", open: 170, close: 600, entry: 1.104, exit: 1.102 },
    ],
    stop: 1.095,
    target: 1.11,
  };

  test("entry and exit sit on their bars, joined by a line in the side's colour", () => {
    const drawn = tradeChartMarkup(frame, 300, text);
    expect(drawn).not.toBeNull();
    const { markup, geometry } = drawn!;
    const current = /<g class="trade buy current">(.*?)<\/g>/.exec(markup)?.[1] ?? "";
    expect(current).toContain("<title>#&lt;1&gt;</title>");
    const line = /class="trade-line" d="M([\d.]+) ([\d.]+)L([\d.]+) ([\d.]+)" stroke="(#\w+)"/.exec(current)!;
    expect(Number(line[1])).toBeCloseTo(geometry.x(0), 1);
    expect(Number(line[3])).toBeCloseTo(geometry.x(2), 1);
    expect(Number(line[2])).toBeGreaterThan(Number(line[4])); // exit higher: smaller y
    expect(current).toContain("trade-entry");
    expect(current).toContain("trade-exit");
    // The sell closes after the last bar: its line reaches the plot's edge, with no exit mark.
    const sell = /<g class="trades sell">(.*?)<\/g>/.exec(markup)?.[1] ?? "";
    const sellLine = /class="trade-line" d="M([\d.]+) [\d.]+L([\d.]+) [\d.]+" stroke="(#\w+)"/.exec(sell)!;
    expect(Number(sellLine[1])).toBeCloseTo(geometry.x(2), 1);
    expect(Number(sellLine[2])).toBe(PLOT_RIGHT);
    expect(sellLine[3]).not.toBe(line[5]);
    expect(sell).toMatch(/class="trade-exit" d=""/);
    expect(sell).not.toMatch(/class="trade-entry" d=""/);
  });

  test("many trades in view are three paths per side, whatever their number", () => {
    const many = Array.from({ length: 500 }, (_, k) => ({
      side: k % 2 ? ("sell" as const) : ("buy" as const),
      open: 0,
      close: 100,
      entry: 1.1,
      exit: 1.101,
    }));
    const { markup } = tradeChartMarkup({ ...frame, trades: many }, 300, text)!;
    expect(markup.match(/<path class="trade-/g)).toHaveLength(6);
    expect(markup.match(/M[\d.]+ [\d.]+L/g)).toHaveLength(500);
  });

  test("the stop and the target are drawn with their price, inside the scale", () => {
    const { markup, geometry } = tradeChartMarkup(frame, 300, text)!;
    expect(markup).toContain("SL 1.09500");
    expect(markup).toContain("TP 1.11000");
    const y = (v: number) =>
      geometry.scale.y0 + ((v - geometry.scale.from) / geometry.scale.span) * geometry.scale.ySpan;
    expect(y(1.11)).toBeGreaterThan(geometry.scale.y0);
    expect(y(1.095)).toBeLessThan(geometry.scale.y0 + geometry.scale.ySpan);
    const bare = tradeChartMarkup({ ...frame, stop: null, target: undefined }, 300, text)!.markup;
    expect(bare).not.toContain("trade-stop");
    expect(bare).not.toContain("trade-target");
  });

  test("a replay keeps the room of the bars still to come and draws none of them", () => {
    const all = tradeChartMarkup(frame, 300, text)!;
    const part = tradeChartMarkup({ ...frame, shownUntil: 2 }, 300, text)!;
    const bodies = (m: string) => (m.match(/h[\d.]+v[\d.]+h-/g) ?? []).length;
    expect(bodies(all.markup)).toBe(4);
    expect(bodies(part.markup)).toBe(2);
    expect(part.geometry.x(1)).toBe(all.geometry.x(1));
  });

  test("100 000 bars in view draw one candle per pixel column", () => {
    const many = walk(100_000);
    const drawn = tradeChartMarkup(
      { bars: many, period: 60, start: 0, end: 100_000, columns: 1464 },
      300,
      text,
    )!;
    expect(drawn.geometry.candles).toBe(1464);
    expect((drawn.markup.match(/h[\d.]+v[\d.]+h-/g) ?? []).length).toBe(1464);
    expect(drawn.geometry.x(0)).toBeGreaterThan(PAD_LEFT);
    expect(drawn.geometry.x(99_999)).toBeLessThan(PLOT_RIGHT);
  });
});

describe("an operation framed on the stored history", () => {
  const info = (period: 1 | 15 | 60 | 1440, first: number, last: number) => ({
    instrument: "EURUSD",
    symbol: "EURUSD",
    period,
    digits: 5,
    bars: 10,
    first,
    last,
    bytes: 0,
  });
  const infos = [info(1, 0, 86_400), info(15, 0, 900_000), info(60, 0, 9_000_000), info(1440, 0, 9_000_000)];

  test.each([
    ["20 minutes", 3600, 3600 + 1200, 1],
    ["6 hours", 3600, 3600 + 6 * 3600, 15],
    ["2 days", 3600, 3600 + 2 * 86_400, 60],
    ["a month, past the M15 history", 3600, 3600 + 30 * 86_400, 1440],
  ])("a trade of %s is shown on its period", (_, open, close, period) => {
    expect(fittingSeries(infos, "EURUSD", open, close)?.period).toBe(period);
  });

  test("no series of the instrument covering it: none", () => {
    expect(fittingSeries(infos, "GBPUSD", 3600, 7200)).toBeNull();
    expect(fittingSeries(infos, "EURUSD", -60, 7200)).toBeNull();
  });

  test("the frame leaves bars before the entry and after the exit", () => {
    const { from, to } = frameTimes(36_000, 39_600, 15);
    expect(from).toBeLessThanOrEqual(36_000 - 20 * 900);
    expect(to).toBeGreaterThanOrEqual(39_600 + 20 * 900);
  });

  test.runIf(historyPresent())("an entry outside its candle of the genuine EURUSD H1 history is told", () => {
    const h1 = readHst401(EURUSD_H1);
    expect(h1.period).toBe(60);
    expect(h1.digits).toBe(5);
    expect(h1.bars).toBe(4164);
    const i = 2000;
    const t = h1.columns.time[i] as number;
    const low = h1.columns.low[i] as number;
    const high = h1.columns.high[i] as number;
    const inside = { open: t + 600, close: t + 1800, entry: (low + high) / 2, exit: high };
    expect(pricesOutside(h1.columns, 3600, inside)).toEqual([]);
    const outside = pricesOutside(h1.columns, 3600, { ...inside, entry: low - 0.0003 });
    expect(outside).toEqual([{ which: "entry", price: low - 0.0003, low, high }]);
  });
});
