// Runs the terminal benchmark page in Chromium and prints its figures, "name value unit".
import { resolve } from "node:path";
import { launchBrowser, startStaticServer } from "../../tests/e2e/support/browser";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const runs = smoke ? 3 : 40;
const root = resolve(process.env.QEL_BENCH_OUT ?? "", "page");

const stats = (times: number[]) => {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)] ?? NaN, best: sorted[0] ?? NaN };
};

const server = await startStaticServer({ root });
const browser = await launchBrowser();
const out: string[] = [];
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.terminalBench === "function");
  const r = (await page.evaluate((n) => window.terminalBench(n), runs)) as {
    m5: number[];
    m5Bodies: number;
    m1All: number[];
    m1Bodies: number;
    dashboard: number[];
    rows: number;
    titled: string;
    dashboardAll: number[];
    rowsAll: number;
  };
  if (errors.length > 0) throw new Error(errors.join("\n"));
  process.stderr.write(
    `chart bars drawn: ${r.m5Bodies} bodies (M5), ${r.m1Bodies} bodies (M1 deepest); dashboard: "${r.titled}", ${r.rows} rows drawn at once\n`,
  );
  if (r.m1Bodies !== 480 || !r.titled.includes("500 publiés") || r.rowsAll !== 500)
    throw new Error("benchmark page did not draw what it should");
  const m5 = stats(r.m5);
  const m1 = stats(r.m1All);
  const dash = stats(r.dashboard);
  out.push(`terminal_chart_redraw_480m1_m5_median ${m5.median.toFixed(2)} ms`);
  out.push(`terminal_chart_redraw_480m1_m5_best ${m5.best.toFixed(2)} ms`);
  out.push(`terminal_chart_redraw_480bars_median ${m1.median.toFixed(2)} ms`);
  out.push(`terminal_chart_redraw_480bars_best ${m1.best.toFixed(2)} ms`);
  out.push(`terminal_dashboard_redraw_500_median ${dash.median.toFixed(2)} ms`);
  out.push(`terminal_dashboard_redraw_500_best ${dash.best.toFixed(2)} ms`);
  const all = stats(r.dashboardAll);
  out.push(`terminal_dashboard_redraw_500_all_rows_median ${all.median.toFixed(2)} ms`);
  out.push(`terminal_dashboard_redraw_500_all_rows_best ${all.best.toFixed(2)} ms`);
} finally {
  await browser.close();
  await server.close();
}
process.stdout.write(out.join("\n") + "\n");
