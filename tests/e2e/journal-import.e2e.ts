// The trader's import flow in Chromium against the built interface: genuine MT4 and MT5 reports
// reviewed and merged, a note kept across reloads and re-imports, the results view, the CSV
// export read back, and markup from files and notes shown as text everywhere.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { SCREENSHOT_DIR, useBrowserAndServer } from "./support/browser";
import { MT5_FILE, REPORTS } from "./support/journal";

const MT4_FILE = "learncoding3027__note__DetailedStatement.htm"; // 46 closes + 1 deposit, 1 606.59 USD

const PAYLOAD = '<img src=x onerror="window.__pwned=1">';
const SCRIPT = "<script>window.__pwned=2</script>";

const env = useBrowserAndServer();

async function open(page: Page, route: string): Promise<void> {
  await page.goto(`${env.server.url}#${route}`);
  await page.locator(`.nav-link.active[data-route="${route}"]`).waitFor();
  await page.locator("#page-body > *").first().waitFor();
}

async function chooseReport(page: Page, name: string, buffer: Buffer): Promise<void> {
  await page.setInputFiles("#report-file", { name, mimeType: "text/html", buffer });
  await page.locator("#dialog[open] #confirm-import").waitFor();
}

async function metricValue(page: Page, label: string): Promise<string> {
  return page
    .locator(".metric", { has: page.locator(".small-label", { hasText: label }) })
    .locator("strong")
    .innerText();
}

async function lastToast(page: Page): Promise<string> {
  return page.locator(".toast").last().innerText();
}

function usd(page: Page, value: number): Promise<string> {
  return page.evaluate(
    (v) =>
      new Intl.NumberFormat("fr-FR", { style: "currency", currency: "USD", maximumFractionDigits: 2 }).format(
        v,
      ),
    value,
  );
}

// A small MT5 deals table whose cells carry markup, as text and as tags.
const HOSTILE_REPORT = `<html><body><table>
<tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td><td>Price</td><td>Commission</td><td>Swap</td><td>Profit</td></tr>
<tr><td>2026.01.05 10:00:00</td><td>777</td><td>&lt;img src=x onerror="window.__pwned=3"&gt;</td><td>sell</td><td>out</td><td>1</td><td>1.1</td><td>0</td><td>0</td><td>12.5</td></tr>
<tr><td>2026.01.05 11:00:00</td><td>778</td><td>EUR<script>window.__pwned=4</script>USD</td><td>buy</td><td>in<img src=x onerror="window.__pwned=5"></td><td>1</td><td>1.1</td><td>-1</td><td>0</td><td>0</td></tr>
</table></body></html>`;

test("import genuine MT4 and MT5 reports, annotate, re-import, read the results and export", async () => {
  const context = await env.browser.newContext({
    viewport: { width: 1440, height: 1000 },
    locale: "fr-FR",
    timezoneId: "Europe/Paris",
    acceptDownloads: true,
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));

  // An account to import into.
  await open(page, "accounts");
  await page.click("#add-account");
  await page.fill('#account-form input[name="name"]', "Compte démo");
  await page.selectOption('#account-form select[name="currency"]', "USD");
  await page.click('#account-form button[type="submit"]');
  await page.locator(".account-card").waitFor();

  // The CSV template offered by the strip.
  await open(page, "journal");
  const [template] = await Promise.all([page.waitForEvent("download"), page.click("#template")]);
  expect(template.suggestedFilename()).toBe("modele-qel-vaza.csv");
  expect(readFileSync(await template.path()).toString("utf8")).toBe(
    "Ticket;Close Time;Symbol;Type;Lots;Profit;Commission;Swap;Fees\n" +
      "1001;2026.01.05 10:00:00;EURUSD;buy;0.10;20;-0.70;0;0\n" +
      "1002;2026.01.06 11:00:00;EURUSD;sell;0.10;-10;-0.70;0;0\n",
  );

  // MT4 statement.
  await chooseReport(page, MT4_FILE, readFileSync(join(REPORTS, MT4_FILE)));
  const dialog = page.locator("#dialog");
  expect(await dialog.locator("h2").innerText()).toBe(MT4_FILE);
  expect(await dialog.innerText()).toContain("Compte démo · MT4 / positions clôturées");
  expect(await metricValue(page, "Nouvelles lignes")).toBe("47");
  expect(await metricValue(page, "Déjà importées")).toBe("0");
  expect(await metricValue(page, "Résultat du fichier")).toBe(await usd(page, 1606.59));
  await page.screenshot({ path: join(SCREENSHOT_DIR, "journal-review-1440.png") });
  await page.click("#confirm-import");
  await expect.poll(() => lastToast(page)).toBe("47 lignes importées. 0 doublon ignoré.");
  expect(await page.locator("#dialog[open]").count()).toBe(0);
  // Rows below the first screen follow in the next task.
  await expect.poll(() => page.locator("#page-body tbody tr").count()).toBe(47);

  // MT5 report, UTF-16 LE with its byte-order mark.
  await chooseReport(page, MT5_FILE, readFileSync(join(REPORTS, MT5_FILE)));
  expect(await dialog.innerText()).toContain("MT5 · transactions");
  expect(await metricValue(page, "Nouvelles lignes")).toBe("17");
  await page.click("#confirm-import");
  await expect.poll(() => lastToast(page)).toBe("17 lignes importées. 0 doublon ignoré.");
  expect(await page.locator(".journal-toolbar .muted").innerText()).toBe("64 lignes");

  // Annotate the latest operation.
  const firstRow = page.locator("#page-body tbody tr").first();
  const ticket = ((await firstRow.locator("small").first().textContent()) ?? "").replace("#", "");
  await firstRow.locator("button[data-trade]").click();
  await page.fill('#note-form input[name="strategy"]', "=Retest H1");
  await page.selectOption('#note-form select[name="emotion"]', "Serein");
  await page.fill('#note-form textarea[name="note"]', `Plan suivi ${PAYLOAD} ${SCRIPT}`);
  await page.click('#note-form button[type="submit"]');
  await expect.poll(() => lastToast(page)).toBe("Note enregistrée sur cet appareil.");
  await page.screenshot({ path: join(SCREENSHOT_DIR, "journal-1440.png") });

  // The note survives a reload.
  await page.reload();
  await page.locator("#page-body tbody tr").first().waitFor();
  const annotated = page.locator("#page-body tbody tr", { hasText: `#${ticket}` });
  expect(await annotated.locator(".note-cell").textContent()).toContain(`Plan suivi ${PAYLOAD} ${SCRIPT}`);

  // The same MT4 file again: nothing new, the note stays.
  await chooseReport(page, MT4_FILE, readFileSync(join(REPORTS, MT4_FILE)));
  expect(await metricValue(page, "Nouvelles lignes")).toBe("0");
  expect(await metricValue(page, "Déjà importées")).toBe("47");
  expect(await page.locator("#confirm-import").innerText()).toBe("Importer 0 nouvelle ligne");
  await page.click("#confirm-import");
  await expect.poll(() => lastToast(page)).toBe("0 ligne importée. 47 doublons ignorés.");
  expect(await page.locator(".journal-toolbar .muted").innerText()).toBe("64 lignes");
  expect(await annotated.locator(".note-cell").textContent()).toContain("=Retest H1");

  // Search redraws after the pause and keeps the caret where it was.
  await page.fill("#journal-search", "retest");
  await expect.poll(() => page.locator(".journal-toolbar .muted").innerText()).toBe("1 ligne");
  expect(await page.evaluate(() => document.activeElement?.id)).toBe("journal-search");
  expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).selectionStart)).toBe(6);
  await page.fill("#journal-search", "");
  await expect.poll(() => page.locator(".journal-toolbar .muted").innerText()).toBe("64 lignes");

  // Export of the listed rows, read back.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#export-trades")]);
  expect(download.suggestedFilename()).toBe("qel-journal.csv");
  const csv = readFileSync(await download.path()).toString("utf8");
  expect(
    csv.startsWith(
      '\ufeff"Ticket";"Date de clôture";"Instrument";"Sens";"Type";"Lots";"Profit";"Commission";"Swap";"Frais";"Net";"Stratégie";"Note";"Étiquettes";"Risque prévu";"État d’esprit";"Stop (S/L)";"Objectif (T/P)";"Sorties partielles"\r\n',
    ),
  ).toBe(true);
  const lines = csv.split("\r\n");
  expect(lines).toHaveLength(65);
  expect(csv).toContain(`"'=Retest H1"`);

  // Results of the account: both files, deposits apart.
  await open(page, "analytics");
  expect(await metricValue(page, "Résultat net")).toBe(await usd(page, 1606.59 - 1324));
  expect(await metricValue(page, "Clôtures")).toBe("62");
  const quality = await page.locator(".result-lines").first().innerText();
  expect(quality).toContain(await usd(page, 100500));
  const points = await page.locator(".equity-chart polyline").getAttribute("points");
  // One point per operation: the MT5 entries are in their positions.
  expect(points?.split(" ")).toHaveLength(1 + 62);
  expect(points?.startsWith("40,")).toBe(true);
  await page.screenshot({ path: join(SCREENSHOT_DIR, "analytics-1440.png"), fullPage: true });

  // Changing the period redraws the results for it.
  // Typed as a trader types, digits only; Enter commits each field.
  await page.locator("#date-from-text").pressSequentially("06062025");
  await page.keyboard.press("Enter");
  await page.locator("#date-to-text").pressSequentially("06062025");
  await page.keyboard.press("Enter");
  await expect.poll(() => page.locator(".day-cell").count()).toBe(1);

  expect(errors).toEqual([]);
  await context.close();
});

test("markup in a report, its file name and a note is shown as text everywhere, never run", async () => {
  const context = await env.browser.newContext({ viewport: { width: 1440, height: 1000 }, locale: "fr-FR" });
  const page = await context.newPage();
  await open(page, "accounts");
  await page.click("#add-account");
  await page.fill('#account-form input[name="name"]', `Compte ${PAYLOAD}`);
  await page.click('#account-form button[type="submit"]');
  await page.locator(".account-card").waitFor();

  await open(page, "journal");
  // Files that are not reports: a clear message, no review, nothing stored.
  for (const [name, body, message] of [
    ["terminal.log", "2026.01.05 10:00:00 order #1 buy", "Ce fichier est un journal technique."],
    ["binaire.htm", "\u0000\u00ff\u0001PK\u0003\u0004", "Aucune opération financière reconnue."],
  ] as const) {
    await page.setInputFiles("#report-file", {
      name,
      mimeType: "application/octet-stream",
      buffer: Buffer.from(body, "latin1"),
    });
    await expect
      .poll(() =>
        page
          .locator(".toast.error")
          .last()
          .innerText()
          .catch(() => ""),
      )
      .toContain(message);
    expect(await page.locator("#dialog[open]").count()).toBe(0);
    expect(await page.locator("#report-file").inputValue()).toBe("");
  }
  expect(await page.locator(".journal-toolbar .muted").count()).toBe(1);

  const fileName = `<b>rapport</b>${PAYLOAD}.html`;
  await chooseReport(page, fileName, Buffer.from(HOSTILE_REPORT));
  expect(await page.locator("#dialog h2").innerText()).toBe(fileName);
  expect(await page.locator("#dialog").innerText()).toContain(`Compte ${PAYLOAD}`);
  await page.click("#confirm-import");
  await page.locator("#page-body tbody tr").nth(1).waitFor();

  const symbols = await page.locator("#page-body tbody strong").allTextContents();
  expect(symbols.sort()).toEqual(['<img src=x onerror="window.__pwned=3">', "EURUSD"]);

  await page.locator("#page-body tbody tr", { hasText: "#777" }).locator("button[data-trade]").click();
  expect(await page.locator("#dialog h2").innerText()).toContain('<img src=x onerror="window.__pwned=3">');
  expect(await page.locator("#dialog .footnote").innerText()).toContain(fileName);
  await page.fill('#note-form textarea[name="note"]', SCRIPT + PAYLOAD);
  await page.click('#note-form button[type="submit"]');
  await expect
    .poll(() => page.locator("#page-body tbody tr", { hasText: "#777" }).locator(".note-cell").textContent())
    .toContain(SCRIPT + PAYLOAD);

  // Grouped under its normalised instrument (upper case), still shown as text.
  await open(page, "analytics");
  expect(await page.locator(".two-columns table").innerText()).toContain(
    '<IMG SRC=X ONERROR="WINDOW.__PWNED=3">',
  );
  await open(page, "accounts");
  expect(await page.locator("table").innerText()).toContain(fileName);

  // No element was created from the payloads, and nothing ran.
  expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
  expect(await page.locator("img, b, #page-body script").count()).toBe(0);
  await context.close();
});
