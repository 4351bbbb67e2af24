import { afterAll, beforeAll, expect, test } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { join } from "node:path";
import { launchBrowser, SCREENSHOT_DIR, startStaticServer, type StaticServer } from "./support/browser";

// Pages, hub delays and a shared two-core machine: give polled conditions time to settle.
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 10_000 });

let browser: Browser;
let server: StaticServer;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  server = await startStaticServer();
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1440, height: 1100 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  page = await context.newPage();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

test("the example sizes 0,48 lots, the result follows the stop, the summary is copied", async () => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${server.url}#calculator`);
  const result = page.locator("#size-result");
  await poll(() => result.textContent()).toContain("Complète ton scénario.");

  await page.click("#example");
  await poll(() => page.locator(".lot-value").textContent()).toBe("0,48lot");
  await poll(() => result.textContent()).toContain("Arrondi au pas inférieur");
  expect(await result.textContent()).toContain("2,00 R");
  expect(await page.locator("#toasts").textContent()).toContain("Exemple pédagogique en USD chargé.");
  await page.screenshot({ path: join(SCREENSHOT_DIR, "calculator-example.png"), fullPage: true });

  // A stop twice as far halves the volume, at once, keystroke by keystroke.
  const stop = page.locator("#calc-stop");
  await stop.fill("");
  await stop.pressSequentially("1,096");
  expect(await page.locator(".lot-value").textContent()).toBe("0,24lot");
  // Enter does not submit the form (the page stays, the value stays).
  await stop.press("Enter");
  expect(await stop.inputValue()).toBe("1,096");

  await page.click("#copy-size");
  await poll(() => page.locator("#toasts").textContent()).toContain("Résumé copié.");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied.split("\n")).toEqual([
    "EURUSD · exemple USD · Achat",
    "Entrée : 1.10000 · Stop : 1,096 · Cible : 1.10400",
    "Volume : 0.24 lot",
    expect.stringMatching(/^Perte estimée au stop : 97,68\s\$US$/),
    "Spécifications saisies par l’utilisateur. Marge et gaps non inclus.",
  ]);

  // Values live for the life of the page: away and back, the edited stop is still there.
  await page.evaluate(() => (location.hash = "#journal"));
  await page.evaluate(() => (location.hash = "#calculator"));
  await poll(() => page.locator("#calc-stop").inputValue()).toBe("1,096");

  // An incompatible minimum lot: no copy button, the reason instead.
  await page.locator("#calc-commission").fill("10000");
  await poll(() => result.textContent()).toContain("Volume incompatible");
  expect(await page.locator("#copy-size").count()).toBe(0);
  expect(errors).toEqual([]);
});
