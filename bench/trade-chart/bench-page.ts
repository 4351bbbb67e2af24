// Benchmark page for an operation's chart and MAE/MFE: the chart redrawn with 100 000 one-minute
// bars in view (reduced per pixel column, and drawn whole as the peer), and the MAE/MFE of
// 100 000 operations measured by the worker, with the page's longest stall meanwhile. The
// runners call window.tradeChartBench in Chromium and in the real host (WebKitGTK).
import type { CandleColumns, CandleSeries, CandleSource } from "../../ui/candles/series";
import { tradeChartView } from "../../ui/chart/trade-chart-view";
import type { TradeChartFrame, TradeMark } from "../../ui/chart/trade-chart";
import {
  excursionOf,
  refreshExcursions,
  resetExcursions,
  type ExcursionTrade,
} from "../../ui/trades/excursion-service";

/** A seeded walk of one-minute EURUSD-like bars from 2025-01-01. */
function walk(n: number): CandleColumns {
  const c = {
    time: new Float64Array(n),
    open: new Float64Array(n),
    high: new Float64Array(n),
    low: new Float64Array(n),
    close: new Float64Array(n),
    volume: new Float64Array(n),
  };
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  let price = 1.1;
  const start = Date.parse("2025-01-01T00:00:00Z") / 1000;
  for (let i = 0; i < n; i++) {
    const open = price;
    price += (next() - 0.5) * 0.0006;
    c.time[i] = start + i * 60;
    c.open[i] = open;
    c.close[i] = price;
    c.high[i] = Math.max(open, price) + next() * 0.0002;
    c.low[i] = Math.min(open, price) - next() * 0.0002;
  }
  return c;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const text = (t: number) => new Date(t * 1000).toISOString().slice(0, 19);

function timeRedraw(runs: number, draw: () => void, svg: Element): number[] {
  const out: number[] = [];
  for (let i = 0; i < runs + 1; i++) {
    const t0 = performance.now();
    draw();
    void svg.getBoundingClientRect(); // style and layout of what was drawn
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out.slice(1);
}

async function chart(runs: number, bars: number) {
  const columns = walk(bars);
  const trades: TradeMark[] = [];
  for (let k = 0; k < 300; k++) {
    const open = columns.time[Math.floor((k * bars) / 300)] as number;
    trades.push({
      side: k % 2 ? "sell" : "buy",
      open,
      close: open + 3600 * 5,
      entry: 1.1,
      exit: 1.1005,
      current: k === 150,
    });
  }
  const view = tradeChartView(300, "Banc", {
    priceText: (p) => p.toFixed(5),
    timeText: (t) => text(t).slice(11, 16),
  });
  document.getElementById("chart-host")?.append(view.svg);
  const frame: TradeChartFrame = {
    bars: columns,
    period: 60,
    start: 0,
    end: bars,
    columns: 0,
    trades,
    stop: 1.095,
    target: 1.11,
  };
  let candles = 0;
  const reduced = timeRedraw(runs, () => (candles = view.draw(frame)?.candles ?? 0), view.svg);
  // The peer: every bar drawn (one column per bar), a few runs only.
  const whole = timeRedraw(
    Math.max(1, Math.min(3, runs)),
    () => view.draw({ ...frame, columns: bars }),
    view.svg,
  );
  view.svg.remove();
  return { reduced: median(reduced), best: Math.min(...reduced), whole: median(whole), candles };
}

async function excursions(operations: number, bars: number) {
  const columns = walk(bars);
  const series: CandleSeries = {
    instrument: "EURUSD",
    symbol: "EURUSD",
    period: 1,
    digits: 5,
    bars,
    first: columns.time[0] as number,
    last: columns.time[bars - 1] as number,
    bytes: bars * 48,
    columns,
  };
  const source: CandleSource = {
    list: async () => [{ ...series, columns: undefined } as unknown as CandleSeries],
    load: async () => series,
  };
  const trades: ExcursionTrade[] = [];
  let seed = 99;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let k = 0; k < operations; k++) {
    const i = Math.floor(next() * (bars - 2000));
    const length = 1 + Math.floor(next() * 600);
    trades.push({
      id: `b:${k}`,
      kind: "close",
      symbol: "EURUSD",
      side: k % 2 ? "sell" : "buy",
      openedAt: text((columns.time[i] as number) + 20),
      closedAt: text((columns.time[i + length] as number) + 40),
      entry: columns.open[i] as number,
      exit: columns.close[i + length] as number,
      profit: 10,
      risk: k % 3 ? 50 : null,
      stopLoss: k % 4 ? (columns.open[i] as number) - 0.001 : null,
    });
  }
  // The page's longest stall while the worker measures: a timer asked every 4 ms.
  let longest = 0;
  let last = performance.now();
  const probe = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 4);
  resetExcursions();
  const t0 = performance.now();
  await refreshExcursions(trades, source);
  const first = performance.now() - t0;
  clearInterval(probe);
  const measured = trades.filter((t) => excursionOf(t.id)).length;
  // Nothing changed: nothing is measured again.
  const t1 = performance.now();
  await refreshExcursions(trades, source);
  const again = performance.now() - t1;
  // One operation changed.
  const changedTrades = trades.map((t, k) => (k === 7 ? { ...t, exit: (t.exit ?? 0) + 0.0001 } : t));
  const t2 = performance.now();
  await refreshExcursions(changedTrades, source);
  const one = performance.now() - t2;
  return { first, again, one, longest, measured };
}

declare global {
  interface Window {
    tradeChartBench: (runs: number, smoke: boolean) => Promise<unknown>;
  }
}

window.tradeChartBench = async (runs: number, smoke: boolean) => {
  const c = await chart(runs, 100_000);
  const e = await excursions(smoke ? 10_000 : 100_000, smoke ? 100_000 : 500_000);
  return { chart: c, excursions: e };
};
