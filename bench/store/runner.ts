// Runs the store benchmark in Chromium and prints its figures, "name value unit".
import { resolve } from "node:path";
import type { Browser } from "playwright-core";
import { launchBrowser, startStaticServer } from "../../tests/e2e/support/browser";
import { writeStoredRecord } from "../../tests/e2e/store-fixtures";
import { workspaceOf } from "./workspace-of";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const accounts = smoke ? 20 : 200;
const trades = smoke ? 10_000 : 100_000;
const runs = smoke ? 1 : 7;
const loads = smoke ? 1 : 9;
const tag = smoke ? "20acc_10k" : "200acc_100k";
const out: string[] = [];

const stats = (times: number[]) => {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)] ?? NaN, best: sorted[0] ?? NaN };
};
const push = (name: string, times: number[]) => {
  const s = stats(times);
  out.push(`${name}_median ${s.median.toFixed(2)} ms`);
  out.push(`${name}_best ${s.best.toFixed(2)} ms`);
};

async function storeFigures(browser: Browser): Promise<void> {
  const server = await startStaticServer({ root: resolve(process.env.QEL_BENCH_OUT ?? "", "page") });
  try {
    const page = await (await browser.newContext()).newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(server.url);
    await page.waitForFunction(() => typeof window.storeBench === "function");
    process.stderr.write(`store: ${accounts} accounts, ${trades} trades, ${runs} runs\n`);
    const r = await page.evaluate(([a, t, n]) => window.storeBench(a, t, n), [
      accounts,
      trades,
      runs,
    ] as const);
    if (errors.length > 0) throw new Error(errors.join("\n"));
    if (r.trades !== trades) throw new Error(`reloaded ${r.trades} trades instead of ${trades}`);
    push(`store_validate_${tag}`, r.validate);
    push(`store_validate_checks_only_${tag}`, r.check);
    // Peer figure: the platform's structured clone of the same value, against the copy in use.
    push(`store_structured_clone_baseline_${tag}`, r.clone);
    // What the stored record costs: trades into columns, the clone of that record, and back.
    push(`store_record_pack_${tag}`, r.pack);
    push(`store_record_structured_clone_${tag}`, r.recordClone);
    push(`store_record_unpack_${tag}`, r.unpack);
    push(`store_record_put_${tag}`, r.put);
    push(`store_record_write_${tag}`, r.write);
    push(`store_commit_${tag}`, r.commit);
    push(`store_commit_one_note_${tag}`, r.commitEdit);
    push(`store_load_${tag}`, r.load);
    await page.context().close();
  } finally {
    await server.close();
  }
}

/** Navigation start to the first view drawn after the workspace load (the page's own mark), and
 * to the reading view drawn before it. */
async function firstRoute(browser: Browser, seed: unknown, label: string): Promise<void> {
  const server = await startStaticServer({ root: resolve(process.env.QEL_REPO ?? process.cwd(), "dist") });
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    await page.goto(`${server.url}#accounts`);
    await page.locator("#page-body > *").first().waitFor();
    if (seed !== undefined) await writeStoredRecord(page, seed);
    const times: number[] = [];
    const firstViews: number[] = [];
    for (let i = 0; i < loads + 1; i++) {
      await page.reload();
      const mark = await page.waitForFunction(
        () => performance.getEntriesByName("qel-first-route")[0]?.startTime,
      );
      const t = (await mark.jsonValue()) as number;
      const view = await page.evaluate(
        () => performance.getEntriesByName("qel-first-view")[0]?.startTime ?? NaN,
      );
      if (i > 0) {
        // the first load warms the caches
        times.push(t);
        firstViews.push(view);
      }
    }
    if (seed !== undefined && (await page.locator(".account-card").count()) === 0) {
      throw new Error("the seeded workspace was not drawn");
    }
    push(`store_first_route_${label}`, times);
    // The frame and the route's heading, drawn before the workspace load ends.
    if (firstViews.every(Number.isFinite)) push(`store_first_view_${label}`, firstViews);
    await context.close();
  } finally {
    await server.close();
  }
}

const browser = await launchBrowser();
try {
  await storeFigures(browser);
  if (process.env.QEL_BENCH_STORE_PAGE_LOADS !== "0") {
    await firstRoute(browser, undefined, "empty");
    process.stderr.write("seeding the page-load workspace\n");
    await firstRoute(browser, workspaceOf(accounts, trades), tag);
  }
} finally {
  await browser.close();
}
process.stdout.write(out.join("\n") + "\n");
