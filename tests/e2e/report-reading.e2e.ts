// Reading a report in Chromium against the built interface: the reading runs in a Web Worker, the
// review shows the reconciliation with the report's totals, and a large report shows its progress
// in the import area and can be cancelled ("Annuler") without a review or an error.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { mt5Report } from "../../bench/import/generate";
import { useBrowserAndServer } from "./support/browser";
import { addAccount, mt5ReportFile } from "./support/journal";

const env = useBrowserAndServer();

async function journalWithAccount(page: Page): Promise<void> {
  await addAccount(page, env.server.url);
  await page.goto(`${env.server.url}#journal`);
  await page.locator("#report-file").waitFor({ state: "attached" });
}

test("a genuine MT5 report is read in a worker and reconciled with its printed net", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const workers: string[] = [];
  page.on("worker", (w) => workers.push(w.url()));
  await journalWithAccount(page);
  await page.setInputFiles("#report-file", mt5ReportFile());
  const notice = page.locator("#dialog[open] #import-reconciliation");
  await notice.waitFor();
  const net = await page.evaluate(() =>
    new Intl.NumberFormat("fr-FR", { style: "currency", currency: "USD" }).format(-1324),
  );
  expect(await notice.innerText()).toBe(
    `Rapprochement : le total du rapport (${net}) est retrouvé au centime.`,
  );
  expect(workers.some((url) => /report-worker-[\w-]+\.js$/.test(url))).toBe(true);
  expect(errors).toEqual([]);
  await context.close();
});

test("a large report shows its progress and Annuler stops it", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  await journalWithAccount(page);
  // Handed to the browser by its path: large buffers do not go through the driver's protocol. The
  // file stays until the end: the page reads it from the disk.
  const folder = mkdtempSync(join(tmpdir(), "qel-report-"));
  const path = join(folder, "ReportHistory.html");
  writeFileSync(path, mt5Report(100_000_000));
  try {
    await page.setInputFiles("#report-file", path);
    const area = page.locator("#import-progress");
    await area.waitFor({ state: "visible" });
    expect(await page.locator("#import-progress-text").innerText()).toMatch(
      /^(Lecture|Analyse) du rapport : [\d,]+ Mo sur 100,0 Mo$/,
    );
    await page.evaluate(() => (document.getElementById("import-cancel") as HTMLButtonElement).click());
    await area.waitFor({ state: "hidden" });
    // No review and no error follow; the same file can be chosen again.
    await page.waitForTimeout(500);
    expect(await page.locator("#dialog[open]").count()).toBe(0);
    expect(await page.locator(".toast.error").allInnerTexts()).toEqual([]);
    expect(await page.locator("#report-file").inputValue()).toBe("");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  await context.close();
}, 120_000);

test("trades packed before a second walk of the file are dropped", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  await journalWithAccount(page);
  // More closings than one batch of trades, read as such until the MT5 deals table below them
  // tells that only the deals count: the file is walked again and one deal is left.
  const closings = Array.from({ length: 2500 }, (_, i) => `${i + 1};2026.01.05 10:00;EURUSD;buy;1;5`);
  const text = [
    "Ticket;Time;Symbol;Type;Volume;Profit",
    ...closings,
    "Time;Deal;Symbol;Type;Direction;Volume;Price;Profit",
    "2026.01.06 10:00;90001;EURUSD;sell;out;1;1.1;7",
  ].join("\n");
  await page.setInputFiles("#report-file", {
    name: "export.csv",
    mimeType: "text/csv",
    buffer: Buffer.from(text),
  });
  await page.locator("#dialog[open] #confirm-import").waitFor();
  const newLines = page
    .locator(".metric", { has: page.locator(".small-label", { hasText: "Nouvelles lignes" }) })
    .locator("strong");
  expect(await newLines.innerText()).toBe("1");
  await context.close();
});

test("each reading, refused or not, has its own workers, ended with it; a new pair waits for the next file", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  const parsers: string[] = [];
  let ended = 0;
  page.on("worker", (w) => {
    if (!/report-worker-[\w-]+\.js$/.test(w.url())) return;
    parsers.push(w.url());
    w.on("close", () => ended++);
  });
  await journalWithAccount(page);
  await page.setInputFiles("#report-file", {
    name: "binaire.htm",
    mimeType: "text/html",
    buffer: Buffer.from("\u0000\u00ff\u0001PK", "latin1"),
  });
  await expect
    .poll(() =>
      page
        .locator(".toast.error")
        .last()
        .innerText()
        .catch(() => ""),
    )
    .toContain("Aucune opération financière reconnue.");
  const net = await page.evaluate(() =>
    new Intl.NumberFormat("fr-FR", { style: "currency", currency: "USD" }).format(-1324),
  );
  for (let read = 0; read < 2; read++) {
    await page.setInputFiles("#report-file", mt5ReportFile());
    const notice = page.locator("#dialog[open] #import-reconciliation");
    await notice.waitFor();
    expect(await notice.innerText()).toBe(
      `Rapprochement : le total du rapport (${net}) est retrouvé au centime.`,
    );
    await page.keyboard.press("Escape");
    await page.locator("#dialog[open]").waitFor({ state: "detached" });
  }
  // One parser for the refused file, one for each report, and the one waiting for the next file
  // (started shortly after the last reading).
  await expect.poll(() => ended).toBe(3);
  await expect.poll(() => parsers.length, { timeout: 10_000 }).toBe(4);
  await context.close();
});
