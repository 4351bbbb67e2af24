// Runs the trade chart and MAE/MFE benchmark page in Chromium, then in the real host's WebKitGTK
// when a test build is at hand, and prints their figures, "name value unit".
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { launchBrowser, startStaticServer } from "../../tests/e2e/support/browser";
import { headlineFigure, printFigures, type TradeChartFigures } from "./figures";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const runs = smoke ? 3 : 30;
const root = resolve(process.env.QEL_BENCH_OUT ?? "", "page");

async function inChromium(): Promise<TradeChartFigures> {
  const server = await startStaticServer({ root });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(server.url);
    await page.waitForFunction(() => typeof window.tradeChartBench === "function");
    const figures = (await page.evaluate(([n, s]) => window.tradeChartBench(n, s), [
      runs,
      smoke,
    ] as const)) as TradeChartFigures;
    if (errors.length > 0) throw new Error(errors.join("\n"));
    return figures;
  } finally {
    await browser.close();
    await server.close();
  }
}

/** The same page in the real host, or null where it cannot run (no test build, a busy port). */
function inWebKit(): TradeChartFigures | null {
  const repo = process.env.QEL_REPO ?? process.cwd();
  const host = process.env.QEL_BENCH_HOST ?? resolve(repo, "build-test/src/qel-vaza");
  if (!existsSync(host)) {
    process.stderr.write(`webkit: no test build of the host at ${host}; not measured\n`);
    return null;
  }
  try {
    const out = execFileSync(
      "python3",
      [resolve(repo, "bench/trade-chart/webkit.py"), host, root, String(runs), smoke ? "1" : "0"],
      { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"], timeout: 900_000 },
    );
    return JSON.parse(out) as TradeChartFigures;
  } catch (error) {
    process.stderr.write(`webkit: not measured (${(error as Error).message.split("\n")[0]})\n`);
    return null;
  }
}

const chromium = await inChromium();
process.stdout.write(printFigures("chromium", chromium, smoke));
const webkit = inWebKit();
if (webkit !== null) process.stdout.write(printFigures("webkit", webkit, smoke));
process.stdout.write(headlineFigure(webkit ?? chromium, smoke));
