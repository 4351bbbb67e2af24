// Route changes, the lazily loaded terminal, toasts and the dialog's backdrop in Chromium.
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

async function openPage(hash = ""): Promise<{ page: Page; errors: string[] }> {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${env.server.url}${hash}`);
  await page.locator("#page-body > *").first().waitFor();
  return { page, errors };
}

const activeRoute = (page: Page) => page.locator(".nav-link.active").getAttribute("data-route");

test("navigation links, fragments and history move between the views", async () => {
  const { page, errors } = await openPage("#nope");
  expect(await activeRoute(page)).toBe("overview");
  expect(await page.title()).toBe("Journal local historique · QEL Vaza");

  for (const [route, title] of [
    ["settings", "Sauvegarde & données"],
    ["journal", "Journal de trading"],
    ["accounts", "Comptes & imports"],
    ["help", "Bien démarrer"],
  ] as const) {
    await page.click(`.nav-link[data-route="${route}"]`);
    await expect.poll(() => page.title()).toBe(`${title} · QEL Vaza`);
    expect(page.url().endsWith(`#${route}`)).toBe(true);
    expect(await page.locator("#page-title").textContent()).toBe(title);
  }
  // A link inside a view navigates by fragment too, and history goes back through the views.
  await page.click('#page-body a[href="#journal"]');
  await expect.poll(() => activeRoute(page)).toBe("journal");
  await page.goBack();
  await expect.poll(() => activeRoute(page)).toBe("help");
  await page.evaluate(() => (window.location.hash = ""));
  await expect.poll(() => activeRoute(page)).toBe("overview");
  expect(errors).toEqual([]);
  await page.context().close();
});

test("a newly shown view starts at its top, whatever the previous one was scrolled to", async () => {
  const { page, errors } = await openPage("#help");
  await page.setViewportSize({ width: 1280, height: 400 });
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  expect(await page.evaluate(() => window.scrollY)).toBeGreaterThan(100);
  await page.click('.nav-link[data-route="settings"]');
  await expect.poll(() => page.title()).toBe("Sauvegarde & données · QEL Vaza");
  expect(await page.evaluate(() => window.scrollY)).toBe(0);
  // Long enough to keep an offset: without the reset it would not read 0.
  expect(await page.evaluate(() => document.documentElement.scrollHeight)).toBeGreaterThan(600);
  expect(errors).toEqual([]);
  await page.context().close();
});

test("the terminal loads its module and style sheet once and is torn down when left", async () => {
  const { page, errors } = await openPage("#overview");
  const go = (route: string) => page.evaluate((r) => (window.location.hash = r), route);
  // Away before the module has arrived: nothing of the terminal stays behind.
  await go("terminal");
  await go("help");
  await page.waitForTimeout(500);
  expect(await activeRoute(page)).toBe("help");
  expect(await page.locator(".sidebar").isVisible()).toBe(true);

  await go("terminal");
  await expect.poll(() => page.locator('link[rel="stylesheet"][href*="terminal"]').count()).toBe(1);
  await expect.poll(() => page.locator(".sidebar").isVisible()).toBe(false); // the terminal's own frame
  await go("vip");
  await page.locator("#vip-space").waitFor();
  expect(await page.locator(".sidebar").isVisible()).toBe(true);
  await go("terminal");
  await expect.poll(() => page.locator(".sidebar").isVisible()).toBe(false);
  await go("accounts");
  await page.locator("#first-account").waitFor();
  expect(await page.locator(".sidebar").isVisible()).toBe(true);
  expect(await page.locator('link[rel="stylesheet"][href*="terminal"]').count()).toBe(1);
  expect(errors).toEqual([]);
  await page.context().close();
});

test("toasts stack in order and leave after 6.5 s; the dialog closes on its backdrop only", async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.clock.install();
  await page.goto(`${env.server.url}#accounts`);
  await page.locator("#first-account").waitFor();
  await writeStoredRecord(page, sampleWorkspace());
  await page.reload();
  await page.locator(".account-card").first().waitFor();

  await page.locator(".account-card button[data-account]").nth(1).click();
  await page.locator(".toast").first().waitFor();
  await page.clock.runFor(2000);
  await page.locator(".account-card button[data-account]").nth(0).click();
  await expect.poll(() => page.locator(".toast").count()).toBe(2);
  const boxes = await page
    .locator(".toast")
    .evaluateAll((els) => els.map((el) => el.getBoundingClientRect().top));
  expect(boxes[0]).toBeLessThan(boxes[1]!);
  await page.clock.runFor(4600);
  expect(await page.locator(".toast").count()).toBe(1);
  await page.clock.runFor(2000);
  expect(await page.locator(".toast").count()).toBe(0);

  await page.click("#add-account");
  const dialog = page.locator("#dialog");
  const isOpen = () => dialog.evaluate((d: HTMLDialogElement) => d.open);
  await page.locator("#dialog h2").click();
  await page.locator("#dialog").click({ position: { x: 6, y: 6 } }); // its own padding
  expect(await isOpen()).toBe(true);
  await page.mouse.click(8, 8); // the backdrop
  expect(await isOpen()).toBe(false);
  await page.click("#add-account");
  await page.click(".dialog-close");
  expect(await isOpen()).toBe(false);
  await context.close();
});
