// MetaTrader 5's Excel report imported in Chromium against the built interface: read in the
// reading worker, reviewed with the HTML report's figures and reconciliation; the HTML report of
// the same account then finds every operation already imported; and archives that are not
// readable reports are refused with their name, nothing kept.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strToU8, zipSync } from "fflate";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import type { Workspace } from "../../ui/store/workspace";
import { SCREENSHOT_DIR, useBrowserAndServer } from "./support/browser";
import { REPORTS, addAccount, mt5ReportFile } from "./support/journal";
import { readStoredRecord } from "./store-fixtures";

const XLSX_FILE = "benniejoseph__tradetaper__ReportHistory-5036821030.xlsx";
const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

const env = useBrowserAndServer();

function metric(page: Page, label: string): Promise<string> {
  return page
    .locator(".metric", { has: page.locator(".small-label", { hasText: label }) })
    .locator("strong")
    .innerText();
}

async function storedTrades(page: Page): Promise<number> {
  const workspace = (await readStoredRecord(page)) as Workspace | undefined;
  return workspace?.trades.length ?? 0;
}

test("the Excel report reads as the HTML report of the same account", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR", viewport: { width: 1440, height: 1000 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const workers: string[] = [];
  page.on("worker", (w) => workers.push(w.url()));
  await addAccount(page, env.server.url);
  await page.goto(`${env.server.url}#journal`);
  expect(await page.locator("#report-file").getAttribute("accept")).toContain(".xlsx");

  await page.setInputFiles("#report-file", {
    name: "ReportHistory-5036821030.xlsx",
    mimeType: XLSX_TYPE,
    buffer: readFileSync(join(REPORTS, XLSX_FILE)),
  });
  const dialog = page.locator("#dialog[open]");
  await dialog.locator("#confirm-import").waitFor();
  const net = await page.evaluate(() =>
    new Intl.NumberFormat("fr-FR", { style: "currency", currency: "USD" }).format(-1324),
  );
  expect(await dialog.locator("h2").innerText()).toBe("ReportHistory-5036821030.xlsx");
  expect(await dialog.innerText()).toContain("MT5 · transactions");
  expect(await metric(page, "Nouvelles lignes")).toBe("17");
  expect(await dialog.locator("#import-reconciliation").innerText()).toBe(
    `Rapprochement : le total du rapport (${net}) est retrouvé au centime.`,
  );
  expect(workers.some((url) => /report-worker-[\w-]+\.js$/.test(url))).toBe(true);
  await page.screenshot({ path: join(SCREENSHOT_DIR, "journal-review-xlsx-1440.png") });
  await page.click("#confirm-import");
  await expect.poll(() => storedTrades(page)).toBe(17);

  // The HTML report written a minute earlier holds the very same operations.
  await page.setInputFiles("#report-file", mt5ReportFile());
  await dialog.locator("#confirm-import").waitFor();
  expect(await metric(page, "Nouvelles lignes")).toBe("0");
  expect(await metric(page, "Déjà importées")).toBe("17");
  expect(await dialog.locator("#import-reconciliation").innerText()).toBe(
    `Rapprochement : le total du rapport (${net}) est retrouvé au centime.`,
  );
  expect(errors).toEqual([]);
  await context.close();
});

test("an Excel report kept in another currency than the account is refused once read, nothing kept", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  await page.goto(`${env.server.url}#accounts`);
  await page.click("#add-account");
  await page.fill('#account-form input[name="name"]', "Compte euro");
  await page.selectOption('#account-form select[name="currency"]', "EUR");
  await page.click('#account-form button[type="submit"]');
  await page.locator(".account-card").waitFor();
  await page.goto(`${env.server.url}#journal`);
  await page.setInputFiles("#report-file", {
    name: "ReportHistory-5036821030.xlsx",
    mimeType: XLSX_TYPE,
    buffer: readFileSync(join(REPORTS, XLSX_FILE)),
  });
  const toast = page.locator(".toast.error").last();
  await expect
    .poll(() => toast.innerText().catch(() => ""))
    .toBe(
      "Ce rapport est tenu en USD, le compte « Compte euro » en EUR : importe-le dans un compte en USD (ou crée-en un dans « Comptes & imports »).",
    );
  expect(await page.locator("#dialog[open]").count()).toBe(0);
  expect(await storedTrades(page)).toBe(0);
  await context.close();
});

test("an archive that is not a readable report is refused with its name, nothing kept", async () => {
  const context = await env.browser.newContext({ locale: "fr-FR" });
  const page = await context.newPage();
  await addAccount(page, env.server.url);
  await page.goto(`${env.server.url}#journal`);
  await page.locator("#report-file").waitFor({ state: "attached" });
  const genuine = readFileSync(join(REPORTS, XLSX_FILE));
  const cases: [string, Buffer, RegExp][] = [
    [
      "photos.xlsx",
      Buffer.from(zipSync({ "a.txt": strToU8("bonjour") })),
      /^Le fichier «\u00a0photos\.xlsx\u00a0» est une archive qui ne contient pas de classeur Excel\./,
    ],
    [
      "coupé.xlsx",
      genuine.subarray(0, genuine.length - 100),
      /^Le fichier «\u00a0coupé\.xlsx\u00a0» est endommagé : /,
    ],
    [
      "bombe.xlsx",
      Buffer.from(zipSync({ "xl/a.bin": new Uint8Array(3_000_000) })),
      /^Le fichier «\u00a0bombe\.xlsx\u00a0» se décompresse en plus de 20 fois sa taille/,
    ],
  ];
  for (const [name, buffer, message] of cases) {
    await page.setInputFiles("#report-file", { name, mimeType: XLSX_TYPE, buffer });
    const toast = page.locator(".toast.error").last();
    await expect.poll(() => toast.innerText().catch(() => "")).toMatch(message);
    expect(await page.locator("#dialog[open]").count()).toBe(0);
  }
  expect(await storedTrades(page)).toBe(0);
  await context.close();
});
