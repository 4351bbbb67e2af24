// Shared steps of the browser tests that import reports: the genuine MetaTrader reports, and an
// account to import into.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Page } from "playwright-core";

export const REPORTS =
  process.env.QEL_MT_REPORTS ?? resolve(import.meta.dirname, "../../../../shared/fixtures/mt-reports");
export const MT5_FILE = "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html"; // UTF-16 LE

/** The genuine MT5 report as the file input is given it. */
export function mt5ReportFile(): { name: string; mimeType: string; buffer: Buffer } {
  return {
    name: "ReportHistory.html",
    mimeType: "text/html",
    buffer: readFileSync(resolve(REPORTS, MT5_FILE)),
  };
}

/** Adds a USD account named "Compte MT5" through the accounts view of the app served at `url`. */
export async function addAccount(page: Page, url: string): Promise<void> {
  await page.goto(`${url}#accounts`);
  await page.locator("#add-account").waitFor();
  await page.click("#add-account");
  await page.fill('#account-form input[name="name"]', "Compte MT5");
  await page.selectOption('#account-form select[name="currency"]', "USD");
  await page.click('#account-form button[type="submit"]');
  await page.locator(".account-card").waitFor();
}
