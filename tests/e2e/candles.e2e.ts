// Price history in Chromium: two small history files chosen at once in « Sauvegarde & données »,
// read in the candle worker, confirmed, kept across a reload, and drawn in the terminal; a file
// dropped on the window goes to the same review.
import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
import { expect, test } from "vitest";
import { SCREENSHOT_DIR, useBrowserAndServer } from "./support/browser";

const env = useBrowserAndServer();
const OWN = resolve(import.meta.dirname, "../ui/fixtures/candles");

test("history files chosen, confirmed, listed after a reload and drawn in the terminal", async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${env.server.url}#settings`);
  await page.locator('label[for="candle-file"]').waitFor();
  await page.setInputFiles("#candle-file", [resolve(OWN, "GBPUSD240.hst"), resolve(OWN, "EURUSD15.csv")]);
  await page.locator("#dialog[open] #candle-save").waitFor();
  expect(
    await page
      .locator("#dialog tbody tr .candle-period")
      .evaluateAll((s) => s.map((x) => (x as HTMLSelectElement).value)),
  ).toEqual(["240", "15"]);
  await page.click("#candle-save");
  await page
    .locator(".toast", { hasText: "Historique enregistré : GBPUSD H4 (3 barres), EURUSD M15 (3 barres)." })
    .waitFor();

  await page.reload();
  await page.locator("#candle-store tbody tr").nth(1).waitFor();
  expect(await page.locator("#candle-store tbody tr td:first-child").allTextContents()).toEqual([
    "EURUSD",
    "GBPUSD",
  ]);

  // A History Center export dropped on the window, under a name that says nothing.
  const text = await readFile(resolve(OWN, "EURUSD15.csv"), "utf8");
  await page.evaluate((content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], "barres.txt"));
    for (const type of ["dragover", "drop"]) {
      document.body.dispatchEvent(
        new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }),
      );
    }
  }, text);
  await page.locator("#dialog[open] #candle-save").waitFor();
  expect(await page.locator("#dialog .candle-symbol").inputValue()).toBe("barres");
  await page.click("#candle-cancel");

  await page.evaluate(() => (window.location.hash = "#terminal"));
  await page.locator(".candle-chart").waitFor();
  await page.evaluate(() =>
    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: { symbol: "GBPUSD" } })),
  );
  const note = page.locator(".candle-history-note");
  await expect
    .poll(() => note.textContent())
    .toBe(
      "Historique importé · pas de cotation en direct · H4 · dernière barre 01/01/2024 08:00 · heure du fichier d’historique",
    );
  expect(await page.locator('.wl-row[data-symbol="GBPUSD"] .wl-last').textContent()).toBe("1,27050");
  expect(await page.locator('.wl-row[data-symbol="GBPUSD"] .wl-bid').textContent()).toBe("—");
  await page.screenshot({ path: resolve(SCREENSHOT_DIR, "terminal-history.png") });
  expect(errors).toEqual([]);
  await context.close();
});
