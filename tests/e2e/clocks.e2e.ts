// A trader in New York on an English desktop: an MT5 account on MetaTrader's usual server clock,
// its report's times read in New York, then in Paris; a second clock for the account refused.
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { SCREENSHOT_DIR, useBrowserAndServer } from "./support/browser";
import { mt5ReportFile } from "./support/journal";

const env = useBrowserAndServer();

async function show(page: Page, route: string): Promise<void> {
  await page.click(`.nav-link[data-route="${route}"]`);
  await page.locator(`.nav-link.active[data-route="${route}"]`).waitFor();
  await page.locator("#page-body > *").first().waitFor();
}

async function importReport(page: Page): Promise<void> {
  await page.setInputFiles("#report-file", mt5ReportFile());
  await page.locator("#dialog[open] #confirm-import").waitFor();
}

async function weekdayRows(page: Page): Promise<string[]> {
  await page.selectOption("#breakdown-choice", "weekday");
  await page.locator('#breakdown-choice option[value="weekday"]:checked').waitFor({ state: "attached" });
  return page.locator("#breakdown-panel tbody tr td:first-child").allTextContents();
}

test("times follow the server clock and the reading clock on every screen", async () => {
  const context = await env.browser.newContext({
    viewport: { width: 1440, height: 1000 },
    locale: "en-US",
    timezoneId: "America/New_York",
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${env.server.url}#accounts`);
  await page.locator("#add-account").waitFor();

  await page.click("#add-account");
  await page.fill('#account-form input[name="name"]', "Compte MT5");
  await page.selectOption('#account-form select[name="currency"]', "USD");
  expect(await page.locator("#account-clock-choice option:checked").innerText()).toBe(
    "Inconnue (heure du rapport)",
  );
  // Any zone may be named; one the platform does not know is refused.
  expect(await page.locator("#account-clock-zone").isVisible()).toBe(false);
  await page.selectOption("#account-clock-choice", "other");
  await page.fill("#account-clock-zone", "Europe/Pariss");
  await page.click('#account-form button[type="submit"]');
  await page.locator(".toast.error").waitFor();
  expect(await page.locator(".toast.error").textContent()).toBe(
    "Ce fuseau horaire est inconnu. Choisis-en un dans la liste ou écris un nom comme Europe/Paris.",
  );
  await page.selectOption("#account-clock-choice", "mt-new-york");
  expect(await page.locator("#account-clock-zone").isVisible()).toBe(false);
  await page.click('#account-form button[type="submit"]');
  await page.locator(".account-card").waitFor();
  expect(await page.locator(".account-card .account-clock").innerText()).toBe(
    "Heure du serveur : GMT+2 / GMT+3 (heure d’été de New York)",
  );

  await show(page, "journal");
  await importReport(page);
  expect(await page.locator("#import-clock-choice").inputValue()).toBe("mt-new-york");
  await page.click("#confirm-import");
  await page.locator("#page-body tbody tr").first().waitFor();

  // The report's last deal, 2025.06.06 01:10:33 on the server (UTC+3 in June), is 18:10:33 the
  // day before in New York (UTC-4).
  expect(await page.locator(".journal-table th").first().textContent()).toBe("Date (America/New_York)");
  expect(await page.locator("#page-body tbody tr td").first().innerText()).toBe("2025-06-05 18:10:33");
  await page.locator("#page-body tbody tr button[data-trade]").first().click();
  expect(await page.locator("#dialog[open] h2 + p").innerText()).toBe(
    "2025-06-05 18:10:33 · heure de lecture (America/New_York) · 2025-06-06 01:10:33 au rapport",
  );
  await page.click(".dialog-close");

  await show(page, "analytics");
  await page.locator(".day-grid").waitFor();
  expect(await page.locator(".day-grid").locator("xpath=..").locator(".panel-head small").textContent()).toBe(
    "Heure de lecture (America/New_York)",
  );
  expect(await page.locator(".day-cell span").allTextContents()).toEqual(["2025-06-05"]);
  expect(
    await page
      .locator("#calendar-panel button[data-day]:not(.empty)")
      .evaluateAll((days) => days.map((d) => (d as HTMLElement).dataset.day)),
  ).toEqual(["2025-06-05"]);
  expect(await weekdayRows(page)).toEqual(["Jeudi"]);
  await page.screenshot({ path: `${SCREENSHOT_DIR}/clocks-results-new-york.png`, fullPage: true });

  // Read in Paris (UTC+2), an hour behind the server: the deals closed before 01:00 on the
  // server fall on Thursday the 5th, the later ones on Friday the 6th.
  await show(page, "settings");
  await page.selectOption("#reading-clock-choice", "Europe/Paris");
  await page.locator(".toast", { hasText: "Heure de lecture enregistrée." }).waitFor();
  await show(page, "analytics");
  await page.locator(".day-grid").waitFor();
  expect(await page.locator(".day-cell span").allTextContents()).toEqual(["2025-06-06", "2025-06-05"]);
  expect(await weekdayRows(page)).toEqual(["Jeudi", "Vendredi"]);

  // Kept on this desktop across a reload; the stored times are the report's still.
  await page.reload();
  await page.locator(".nav-link").first().waitFor();
  await show(page, "journal");
  await page.locator("#page-body tbody tr").first().waitFor();
  expect(await page.locator("#page-body tbody tr td").first().innerText()).toBe("2025-06-06 00:10:33");
  const stored = await page.evaluate(() =>
    (
      window as unknown as { __QEL_TRADER_STATE__: { trades: { closedAt: string }[] } }
    ).__QEL_TRADER_STATE__.trades
      .map((t) => t.closedAt)
      .sort()
      .pop(),
  );
  expect(stored).toBe("2025-06-06T01:10:33");

  // The same account's report said to be in another clock is refused.
  await importReport(page);
  await page.selectOption("#import-clock-choice", "UTC");
  await page.click("#confirm-import");
  const refusal = page.locator(".toast.error", { hasText: "Le compte « Compte MT5 »" });
  await refusal.waitFor();
  expect(await refusal.textContent()).toBe(
    "Le compte « Compte MT5 » contient déjà des opérations à l’heure du serveur « GMT+2 / GMT+3 (heure d’été de New York) » : un rapport à l’heure « GMT (UTC) » ne peut pas s’y ajouter. Importe-le dans un autre compte, ou corrige l’heure du serveur du compte dans « Comptes & imports ».",
  );
  expect(errors).toEqual([]);
  await context.close();
});
