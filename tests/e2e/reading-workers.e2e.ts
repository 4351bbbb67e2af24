// The reading workers in Chromium against the built interface: they start when the journal shows
// its import area (not at the app's start), the trader's first file is read by them, they end
// with that reading (a new pair follows shortly and waits), and the waiting pair ends when the journal is left.
import { expect, test } from "vitest";
import type { Worker } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { addAccount, mt5ReportFile } from "./support/journal";

const env = useBrowserAndServer();

test("workers start with the import area, read the first file, give way and end when the journal is left", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const workers: Worker[] = [];
  const closed = new Set<Worker>();
  page.on("worker", (w) => {
    if (/(report|file)-worker-[\w-]+\.js$/.test(w.url())) {
      workers.push(w);
      w.on("close", () => closed.add(w));
    }
  });
  const parsers = () => workers.filter((w) => /report-worker-[\w-]+\.js$/.test(w.url()));
  await addAccount(page, env.server.url);
  // Not started by the app nor by another view.
  expect(workers).toEqual([]);

  await page.goto(`${env.server.url}#journal`);
  await page.locator("#report-file").waitFor({ state: "attached" });
  await expect.poll(() => workers.length).toBe(2);
  // Left before any file: they end at once; back in the journal, two new ones.
  await page.goto(`${env.server.url}#overview`);
  await expect.poll(() => closed.size).toBe(2);
  await page.goto(`${env.server.url}#journal`);
  await expect.poll(() => workers.length).toBe(4);

  await page.setInputFiles("#report-file", mt5ReportFile());
  const notice = page.locator("#dialog[open] #import-reconciliation");
  await notice.waitFor();
  const net = await page.evaluate(() =>
    new Intl.NumberFormat("fr-FR", { style: "currency", currency: "USD" }).format(-1324),
  );
  expect(await notice.innerText()).toBe(
    `Rapprochement : le total du rapport (${net}) est retrouvé au centime.`,
  );
  await page.keyboard.press("Escape");
  await page.locator("#dialog[open]").waitFor({ state: "detached" });
  // Read by the workers started ahead, which ended with the reading; a new pair follows shortly
  // and waits.
  await expect.poll(() => closed.size).toBe(4);
  await expect.poll(() => workers.length, { timeout: 10_000 }).toBe(6);
  expect(parsers()).toHaveLength(3);

  // Left: the waiting pair ends at once.
  await page.goto(`${env.server.url}#overview`);
  await expect.poll(() => closed.size).toBe(6);
  expect(errors).toEqual([]);
  await context.close();
});
