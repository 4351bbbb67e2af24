// Benchmark page for the terminal: the chart drawn from a provider with real one-minute candles,
// and the dashboard drawn from 500 signals. The runner calls window.terminalBench in Chromium.
import "../../ui/styles/terminal.css";
import { candleChart } from "../../ui/terminal/chart";
import { dashboardHtml, readCopyPerformance, readSignals } from "../../ui/terminal/dashboard";
import { minuteCandles, quote, TestProvider } from "../../tests/ui/terminal-test-provider";

function timings(runs: number, step: () => void): number[] {
  const out: number[] = [];
  for (let i = 0; i < runs + 1; i++) {
    const t0 = performance.now();
    step();
    void document.body.offsetHeight; // style and layout of what was drawn
    out.push(performance.now() - t0);
  }
  return out.slice(1); // the first run warms the code up
}

function signals(count: number): unknown[] {
  const statuses = ["OPEN", "TP_HIT", "SL_HIT", "BE", "open"];
  return Array.from({ length: count }, (_, i) => ({
    id: `vardo-${i}`,
    symbol: ["XAUUSD", "EURUSD", "NAS100", "GER40"][i % 4],
    note: i % 3 ? "Rejet du VAH, cible POC" : "Cassure <b>range</b> asiatique",
    side: i % 2 ? "buy" : "sell",
    entry: 2387.4 + i,
    sl: i % 7 ? 2379.9 + i : undefined,
    tp: 2402.5 + i,
    status: statuses[i % statuses.length],
    result_r: i % 4 ? 1.5 : undefined,
    source: i % 5 ? "vardo_worker" : "",
    channel: "vardo-vip",
    ts: i % 2 ? 1765782000 - i * 60 : (1765782000 - i * 60) * 1000,
  }));
}

declare global {
  interface Window {
    terminalBench: (runs: number) => unknown;
  }
}

window.terminalBench = (runs: number) => {
  const provider = new TestProvider();
  provider.candleData.set("XAUUSD", minuteCandles(480, 2387.4));
  provider.quoteData.set("XAUUSD", quote("XAUUSD", 2390.1, 2.7));
  const chart = candleChart({ initialSymbol: "XAUUSD", height: 320, provider });
  document.getElementById("chart-host")!.append(chart.el);
  // Default view: 480 minutes folded to M5, the newest 80 bars drawn.
  const m5 = timings(runs, () => chart.redraw());
  const bodyCount = () =>
    [...chart.el.querySelectorAll(".candle-layer .bodies")].reduce(
      (sum, p) => sum + (p.getAttribute("d")?.match(/M/g)?.length ?? 0),
      0,
    );
  const m5Bodies = bodyCount();
  // Deepest view: M1 at zoom 4 dragged back to the limit, all 480 candles drawn.
  chart.setTF("M1");
  const svg = chart.el.querySelector("svg")!;
  const hit = chart.el.querySelector(".chart-hit")!;
  for (let i = 0; i < 20; i++) svg.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, cancelable: true }));
  const box = svg.getBoundingClientRect();
  hit.dispatchEvent(new MouseEvent("mousedown", { clientX: box.left + 10, button: 0, bubbles: true }));
  window.dispatchEvent(new MouseEvent("mousemove", { clientX: box.right + 5000 }));
  window.dispatchEvent(new MouseEvent("mouseup"));
  const m1All = timings(runs, () => chart.redraw());
  const m1Bodies = bodyCount();
  chart.destroy();

  const dash = document.getElementById("v3-dash")!;
  const sig = readSignals({ ok: true, signals: signals(500) });
  const copy = readCopyPerformance({
    total: 1287,
    actifs: 14,
    capital_eur_total: 18452310,
    risque_eur_total: 184523,
    par_statut: { EXECUTE: 1190, DEMANDE: 9 },
    recents: [],
  });
  const dashboard = timings(runs, () => {
    dash.innerHTML = dashboardHtml(sig, copy);
  });
  const rows = dash.querySelectorAll(".signals-table .ms-row").length;
  // For comparison: every one of the 500 rows drawn at once.
  const dashboardAll = timings(runs, () => {
    dash.innerHTML = dashboardHtml(sig, copy, 500);
  });
  const rowsAll = dash.querySelectorAll(".signals-table .ms-row").length;
  const titled = dash.querySelector(".v3-section-title")?.textContent ?? "";
  return { m5, m5Bodies, m1All, m1Bodies, dashboard, rows, titled, dashboardAll, rowsAll };
};
