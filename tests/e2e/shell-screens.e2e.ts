// Screenshots of the shell and its views at the four layout widths, and the layout rules that
// must hold at each: sidebar width, drawer, nothing running off the right edge.
import { join } from "node:path";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { SCREENSHOT_DIR, useBrowserAndServer } from "./support/browser";
import { sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

async function seededPage(width: number): Promise<Page> {
  const context = await env.browser.newContext({
    viewport: { width, height: 900 },
    locale: "fr-FR",
    timezoneId: "Europe/Paris",
  });
  const page = await context.newPage();
  await page.goto(env.server.url);
  await page.locator(".panel").first().waitFor();
  await writeStoredRecord(page, sampleWorkspace());
  return page;
}

async function show(page: Page, route: string): Promise<void> {
  await page.goto(`${env.server.url}#${route}`);
  await page.reload();
  await page.locator(`.nav-link.active[data-route="${route}"]`).waitFor();
  await page.locator("#page-body > *").first().waitFor();
}

async function horizontalOverflow(page: Page): Promise<number> {
  return page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
}

const WIDTHS = [
  { width: 1440, sidebar: 236, drawer: false },
  { width: 1100, sidebar: 208, drawer: false },
  { width: 800, sidebar: 208, drawer: false },
  { width: 600, sidebar: 236, drawer: true },
];

test.each(WIDTHS)("layout and screenshots at $width px", async ({ width, sidebar, drawer }) => {
  const page = await seededPage(width);
  for (const route of ["overview", "accounts", "settings", "help"]) {
    await show(page, route);
    expect(await horizontalOverflow(page)).toBeLessThanOrEqual(0);
    await page.screenshot({ path: join(SCREENSHOT_DIR, `shell-${route}-${width}.png`) });
  }
  const box = await page.locator(".sidebar").boundingBox();
  expect(box?.width).toBe(sidebar);
  const menu = page.locator(".mobile-nav");
  expect(await menu.isVisible()).toBe(drawer);
  if (drawer) {
    // Out of view until the menu opens it; Escape puts it away again.
    expect((box?.x ?? 0) + (box?.width ?? 0)).toBeLessThanOrEqual(0);
    await menu.click();
    await expect.poll(async () => (await page.locator(".sidebar").boundingBox())?.x).toBe(0);
    expect(await menu.getAttribute("aria-expanded")).toBe("true");
    await page.screenshot({ path: join(SCREENSHOT_DIR, `shell-menu-${width}.png`) });
    await page.keyboard.press("Escape");
    expect(await menu.getAttribute("aria-expanded")).toBe("false");
    await expect.poll(async () => (await page.locator(".sidebar").boundingBox())?.x).toBeLessThan(-200);
  } else {
    // The application column starts where the sidebar ends.
    const app = await page.locator(".app").boundingBox();
    expect(app?.x).toBe(sidebar);
  }
  await page.context().close();
});

test("the add-account dialog and a toast, at 1440 and 600 px", async () => {
  for (const width of [1440, 600]) {
    const page = await seededPage(width);
    await show(page, "accounts");
    await page.click("#add-account");
    await page.fill('#account-form input[name="name"]', "Compte swing");
    await page.screenshot({ path: join(SCREENSHOT_DIR, `shell-dialog-${width}.png`) });
    await page.click('#account-form button[type="submit"]');
    await page.locator(".toast.success").waitFor();
    await page.screenshot({ path: join(SCREENSHOT_DIR, `shell-toast-${width}.png`) });
    await page.context().close();
  }
});

test.each([
  { width: 1151, sidebar: 236, drawer: false },
  { width: 1150, sidebar: 208, drawer: false },
  { width: 701, sidebar: 208, drawer: false },
  { width: 700, sidebar: 236, drawer: true },
])("at $width px the sidebar is $sidebar px wide (drawer: $drawer)", async ({ width, sidebar, drawer }) => {
  const page = await (await env.browser.newContext({ viewport: { width, height: 800 } })).newPage();
  await page.goto(`${env.server.url}#help`);
  await page.locator(".guide-steps").waitFor();
  expect((await page.locator(".sidebar").boundingBox())?.width).toBe(sidebar);
  expect(await page.locator(".mobile-nav").isVisible()).toBe(drawer);
  expect(await horizontalOverflow(page)).toBeLessThanOrEqual(0);
  await page.context().close();
});

test("with reduced motion the drawer slides without transition and the spinner stands still", async () => {
  for (const [motion, expected] of [
    ["reduce", ["0s", "none"]],
    ["no-preference", ["0.2s", "spin"]],
  ] as const) {
    const context = await env.browser.newContext({
      viewport: { width: 600, height: 800 },
      reducedMotion: motion,
    });
    const page = await context.newPage();
    await page.goto(env.server.url);
    await page.locator(".panel").first().waitFor();
    const looks = await page.evaluate(() => {
      const loading = document.createElement("div");
      loading.className = "loading";
      document.getElementById("page-body")?.append(loading);
      return [
        getComputedStyle(document.querySelector(".sidebar")!).transitionDuration,
        getComputedStyle(loading, "::before").animationName,
      ];
    });
    expect(looks).toEqual(expected);
    await context.close();
  }
});
