// Reading candle files in Chromium through the interface's own path: the file chosen in
// « Sauvegarde & données », read in the candle worker, until the review shows it. Median of runs.
import { statSync } from "node:fs";
import { resolve } from "node:path";
import { launchBrowser, startStaticServer } from "../../tests/e2e/support/browser";

const dir = process.env.QEL_BENCH_FILES as string;
const repo = process.env.QEL_REPO ?? process.cwd();
const tag = process.env.QEL_BENCH_TAG ?? "1m";
const runs = process.env.QEL_BENCH_SMOKE === "1" ? 1 : 5;

const server = await startStaticServer({ root: resolve(repo, "dist") });
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(`${server.url}#settings`);
  await page.locator('label[for="candle-file"]').waitFor();
  for (const kind of ["hst", "csv"]) {
    const path = resolve(dir, `EURUSD1.${kind}`);
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      await page.evaluate(() => {
        const w = window as unknown as { __t0: number };
        document.addEventListener("change", () => (w.__t0 = performance.now()), {
          capture: true,
          once: true,
        });
      });
      await page.setInputFiles("#candle-file", path);
      const ms = await page.evaluate(async () => {
        while (!document.querySelector("#dialog[open] #candle-save"))
          await new Promise((ok) => setTimeout(ok, 5));
        const took = performance.now() - (window as unknown as { __t0: number }).__t0;
        (document.querySelector("#candle-cancel") as HTMLElement).click();
        return took;
      });
      times.push(ms);
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)] as number;
    const mbps = statSync(path).size / 1e6 / (median / 1000);
    process.stdout.write(`candles_read_chromium_${tag}_bars_${kind}_mbps ${mbps.toFixed(1)} MB/s\n`);
  }
} finally {
  await browser.close();
  await server.close();
}
