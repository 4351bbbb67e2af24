// The market terminal in Chromium against the built dist/ and the fake hub: what a trader sees
// without a price feed, the hub's signals and copy aggregates, the hub failing, the command
// palette, and leaving the terminal with nothing left running.
import { mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import type { Browser, Page } from "playwright-core";
import { SCREENSHOT_DIR, launchBrowser, startStaticServer, type StaticServer } from "./support/browser";
import { startFakeHub, type FakeHub } from "../../tools/fake-hub/fake-hub.mjs";
import { routeTable } from "../../ui/app/routes";

const FIXTURES = resolve(import.meta.dirname, "fixtures/terminal");
const signals320 = JSON.parse(readFileSync(join(FIXTURES, "signals-320.json"), "utf8")) as {
  signals: unknown[];
};
const copyBusy = JSON.parse(readFileSync(join(FIXTURES, "copy-performance-busy.json"), "utf8")) as Record<
  string,
  unknown
>;

let hub: FakeHub;
let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  hub = await startFakeHub({ port: 0 });
  server = await startStaticServer({ hubOrigin: hub.origin });
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
  await hub?.close();
});
beforeEach(() => {
  hub.reset();
  hub.respond("/api/vaza/vardo-signals", { json: signals320 });
  hub.respond("/api/vaza/copy-performance", { json: copyBusy });
});

interface Opened {
  page: Page;
  errors: string[];
  foreign: string[];
}

async function openPage(width = 1440, before?: (page: Page) => Promise<void>): Promise<Opened> {
  const context = await browser.newContext({
    viewport: { width, height: 900 },
    locale: "fr-FR",
    timezoneId: "Europe/Paris",
  });
  const page = await context.newPage();
  const errors: string[] = [];
  const foreign: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("request", (r) => {
    if (!r.url().startsWith(server.url) && !r.url().startsWith("data:")) foreign.push(r.url());
  });
  if (before) await before(page);
  await page.goto(`${server.url}#terminal`);
  await page.locator(".v3-topbar").waitFor();
  await page.locator("#v3-dash .v3-section-title").first().waitFor();
  return { page, errors, foreign };
}

const hubHits = (path: string) => hub.requests.filter((r) => r.path === path).length;

test("opens without a feed: placeholder, no-feed strip, twelve symbols, signals and copies from the hub", async () => {
  const { page, errors, foreign } = await openPage();
  expect(await page.locator("body").getAttribute("class")).toContain("v3-mode");
  expect(await page.locator(".sidebar").isVisible()).toBe(false);
  expect(await page.locator(".topbar").isVisible()).toBe(false);
  await expect
    .poll(() => page.locator(".ticker-nodata .txt").textContent())
    .toBe("Pas de flux prix en direct");
  expect(await page.locator(".ticker-nodata .hint").textContent()).toBe(
    "Aucun endpoint prix live exposé par le hub.",
  );
  expect(await page.locator(".candle-layer").textContent()).toContain("Aucun flux prix connecté");
  expect(await page.locator(".candle-layer").textContent()).toContain("symbole: XAUUSD");
  expect(await page.locator("#v3-wl .wl-row").count()).toBe(12);
  expect(await page.locator("#v3-wl .wl-row.active strong").textContent()).toBe("XAUUSD");
  expect(await page.locator("#v3-info .kv .v").first().textContent()).toBe("non branché");
  expect(await page.locator(".v3-section-title").allTextContents()).toEqual([
    "Signaux Vardo 320 publiés",
    "Demandes de copie 1287 enregistrées · 14 en cours",
  ]);
  // The long list draws its first rows, then the rest as it is scrolled.
  const list = page.locator(".signals-table .ms-body");
  expect(await list.locator(".ms-row").count()).toBe(60);
  for (let i = 0; i < 10 && (await list.locator(".ms-row").count()) < 320; i++) {
    await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.waitForTimeout(50);
  }
  expect(await list.locator(".ms-row").count()).toBe(320);
  expect(await list.locator(".ms-row").last().locator("strong").textContent()).toBe(
    (signals320.signals[319] as { symbol: string }).symbol,
  );
  // Markup inside hub texts stays text.
  expect(await page.locator(".ms-row b").count()).toBe(0);
  expect(await page.locator(".metric-card .val").allTextContents()).toEqual([
    "1287",
    "14",
    "18\u202f452\u202f311\u00a0€",
    "184\u202f523\u00a0€",
  ]);
  expect(await page.locator(".status-card .badge").count()).toBe(6);
  expect(await page.locator(".ms-table").nth(1).locator(".ms-row").count()).toBe(40);
  const clock = await page.locator(".v3-clock").textContent();
  expect(clock).toMatch(/^\d{2}:\d{2}:\d{2}Paris$/);
  expect(errors).toEqual([]);
  expect(foreign).toEqual([]); // fonts and scripts come from the app origin only
  // The terminal and its ticker strip arrive as chunks of their own, apart from the entry module.
  const scripts = await page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
  expect(scripts.filter((s) => /\/assets\/(terminal|ticker-strip)-[^/]+\.js$/.test(s))).toHaveLength(2);
  await page.context().close();
});

test("at 1200 px a signal's source stays on one line, never broken inside the name", async () => {
  const { page } = await openPage(1200);
  const cells = await page.locator(".signals-table .ms-row .ms-source").evaluateAll((els) =>
    els.map((el) => ({
      text: el.textContent,
      lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)),
    })),
  );
  expect(new Set(cells.map((c) => c.text))).toContain("vardo_worker");
  expect(cells.filter((c) => c.lines !== 1)).toEqual([]);
  await page.context().close();
});

test.each([
  ["answers", "up", async (_page: Page) => {}],
  // The longest hub note, which leaves the pills the least room.
  [
    "is unreachable",
    "down",
    async (page: Page) => {
      await page.route("**/api/vaza/**", (route) => route.abort());
    },
  ],
] as const)(
  "at 1200 px, when the hub %s, no top-bar label is cut and every route stays reachable",
  async (_name, state, before) => {
    const { page } = await openPage(1200, before);
    await page.locator(`.v3-hub[data-state="${state}"]`).waitFor();
    const bar = await page.locator(".v3-topbar").evaluate((el) => {
      const nav = el.querySelector(".v3-nav")!.getBoundingClientRect();
      const shown = (e: Element) => (e as HTMLElement).offsetParent !== null;
      const pills = [...el.querySelectorAll(".v3-pill")].filter(shown);
      const labels = [
        ...el.querySelectorAll(".v3-pill, .v3-more-button, .v3-hub-text, .v3-cmd, .v3-clock"),
      ].filter(shown);
      return {
        cut: labels.filter((l) => l.scrollWidth > l.clientWidth).map((l) => l.textContent),
        // The nav clips what passes its edge, which the pill's own widths never show.
        clipped: pills
          .filter((p) => p.getBoundingClientRect().right > nav.right + 0.5)
          .map((p) => p.textContent),
        pills: pills.length,
        routes: [...pills, ...el.querySelectorAll(".v3-more-item:not([hidden])")].map((p) =>
          p.getAttribute("data-route"),
        ),
      };
    });
    expect(bar.cut).toEqual([]);
    expect(bar.clipped).toEqual([]);
    expect(bar.pills).toBeGreaterThanOrEqual(3);
    expect(bar.routes.sort()).toEqual(routeTable.map((r) => r.id).sort());
    await page.screenshot({ path: join(SCREENSHOT_DIR, `terminal-topbar-1200-hub-${state}.png`) });
    await page.context().close();
  },
);

test("a failing hub gives each section its own no-data card", async () => {
  hub.respond("/api/vaza/vardo-signals", { status: 500, json: { erreur: "Source vardo_worker illisible." } });
  hub.respond("/api/vaza/copy-performance", { status: 502, json: {} });
  const { page } = await openPage();
  const cards = page.locator("#v3-dash .nodata-card");
  await expect.poll(() => cards.count()).toBe(2);
  expect(await cards.nth(0).locator(".nd-title").textContent()).toBe("Aucun signal récupéré du hub");
  expect(await cards.nth(0).locator(".nd-msg").textContent()).toBe("Source vardo_worker illisible.");
  expect(await cards.nth(1).locator(".nd-title").textContent()).toBe("Agrégats copy_trades indisponibles");
  expect(await cards.nth(1).locator(".nd-msg").textContent()).toBe(
    "Le service répond avec une erreur (502).",
  );
  await page.context().close();
});

test("Ctrl+K, usd, Enter makes EURUSD active with its toast", async () => {
  const { page } = await openPage();
  await page.keyboard.press("Control+k");
  await page.locator(".cmd-palette:not([hidden]) .cmd-input:focus").waitFor();
  await page.keyboard.type("usd");
  expect(await page.locator(".cmd-item .cmd-label").allTextContents()).toEqual([
    "EURUSD",
    "GBPUSD",
    "USDJPY",
  ]);
  expect(await page.locator(".cmd-group").allTextContents()).toEqual(["Symbole"]);
  await page.keyboard.press("Enter");
  await expect
    .poll(() => page.locator("#toasts .toast.info").allTextContents())
    .toContain("EURUSD sélectionné");
  expect(await page.locator(".cmd-palette").isVisible()).toBe(false);
  expect(await page.locator("#v3-wl .wl-row.active strong").textContent()).toBe("EURUSD");
  expect(await page.locator(".candle-layer").textContent()).toContain("symbole: EURUSD");
  expect(await page.locator("#v3-info h4").textContent()).toBe("EURUSD · Symbole sélectionné");
  // A watchlist row and a timeframe button do the same with the pointer.
  await page.locator('#v3-wl .wl-row[data-symbol="BTCUSD"]').click();
  await expect
    .poll(() => page.locator("#toasts .toast.info").allTextContents())
    .toContain("BTCUSD sélectionné");
  expect(await page.locator(".candle-layer").textContent()).toContain("symbole: BTCUSD");
  await page.locator('.tf-btn[data-tf="H4"]').click();
  expect(await page.locator(".tf-btn.active").allTextContents()).toEqual(["H4"]);
  await page.context().close();
});

test("leaving the terminal brings the shell back and nothing asks the hub any more", async () => {
  const { page } = await openPage(1440, (p) => p.clock.install());
  const path = "/api/vaza/vardo-signals";
  await expect.poll(() => hubHits(path)).toBe(1);
  const list = page.locator(".signals-table .ms-body");
  await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
  await expect.poll(() => list.getAttribute("data-rows")).toBe("160");
  const top = await list.evaluate((el) => el.scrollTop);
  expect(top).toBeGreaterThan(0);
  // The list drawn now is marked, so that the one drawn by the 30 s refresh can be told apart.
  await list.evaluate((el) => el.setAttribute("data-before-refresh", ""));
  await page.clock.runFor(30_000);
  await expect.poll(() => hubHits(path)).toBe(2);
  await expect.poll(() => page.locator(".signals-table .ms-body[data-before-refresh]").count()).toBe(0);
  // The 30 s redraw keeps the rows drawn and the reader's place in the list.
  expect(await list.locator(".ms-row").count()).toBe(160);
  await expect.poll(() => list.evaluate((el) => el.scrollTop)).toBe(top);
  await page.locator('.v3-pill[data-route="overview"]').click();
  await page.locator(".sidebar").waitFor({ state: "visible" });
  expect(await page.locator(".topbar").isVisible()).toBe(true);
  expect(await page.locator(".page-title").isVisible()).toBe(true);
  expect(await page.locator(".app > footer").isVisible()).toBe(true);
  expect(await page.locator(".v3-topbar, .cmd-palette, #v3-ticker-strip").count()).toBe(0);
  expect(await page.locator("body").getAttribute("class")).not.toContain("v3-mode");
  const before = hub.requests.length;
  await page.clock.runFor(10 * 60_000);
  await page.waitForTimeout(300);
  expect(hub.requests.length).toBe(before);
  await page.keyboard.press("Control+k");
  expect(await page.locator(".cmd-palette").count()).toBe(0);
  await page.context().close();
});

test("every repeating timer of the terminal stops when it is left", async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(() => {
    // Counts the intervals that are running: started and not yet cleared.
    const live = new Set<unknown>();
    const start = window.setInterval.bind(window);
    const stop = window.clearInterval.bind(window);
    window.setInterval = ((handler: TimerHandler, ms?: number, ...args: unknown[]) => {
      const id = start(handler, ms, ...args);
      live.add(id);
      return id;
    }) as typeof window.setInterval;
    window.clearInterval = ((id?: number) => {
      live.delete(id);
      stop(id);
    }) as typeof window.clearInterval;
    (window as unknown as { liveIntervals: () => number }).liveIntervals = () => live.size;
  });
  const page = await context.newPage();
  const liveIntervals = () =>
    page.evaluate(() => (window as unknown as { liveIntervals: () => number }).liveIntervals());
  await page.goto(`${server.url}#overview`);
  await page.locator(".sidebar").waitFor();
  const baseline = await liveIntervals();
  await page.evaluate(() => (window.location.hash = "#terminal"));
  await page.locator(".ticker-strip").waitFor();
  // chart, watchlist, ticker strip, clock, dashboard
  expect(await liveIntervals()).toBe(baseline + 5);
  await page.evaluate(() => (window.location.hash = "#journal"));
  await page.locator(".sidebar").waitFor({ state: "visible" });
  expect(await liveIntervals()).toBe(baseline);
  await context.close();
});

test("leaving while the ticker strip is still loading leaves no strip behind", async () => {
  let release: () => void = () => {};
  const held = new Promise<void>((ok) => (release = ok));
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.route(/ticker-strip-[^/]+\.js$/, async (route) => {
    await held;
    await route.continue();
  });
  await page.goto(`${server.url}#terminal`);
  await page.locator(".v3-topbar").waitFor();
  await page.evaluate(() => (window.location.hash = "#help"));
  await page.locator(".sidebar").waitFor({ state: "visible" });
  release();
  await page.waitForResponse(/ticker-strip-[^/]+\.js$/);
  await page.waitForTimeout(200);
  expect(await page.locator(".ticker-strip, .v3-topbar, #v3-ticker-strip").count()).toBe(0);
  await context.close();
});

test.each([
  { width: 1440, left: true, right: true },
  { width: 1000, left: true, right: false },
  { width: 700, left: false, right: false },
])("cockpit at $width px", async ({ width, left, right }) => {
  const { page } = await openPage(width);
  await page.locator(".ticker-nodata").waitFor();
  expect(await page.locator(".v3-col-left").isVisible()).toBe(left);
  expect(await page.locator(".v3-col-right").isVisible()).toBe(right);
  // The cockpit fills the window exactly: the page itself scrolls neither way.
  expect(
    await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth),
  ).toBeLessThanOrEqual(0);
  expect(
    await page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight),
  ).toBeLessThanOrEqual(0);
  await page.screenshot({ path: join(SCREENSHOT_DIR, `terminal-${width}.png`) });
  if (width === 1440) {
    await page.keyboard.press("Control+k");
    await page.locator(".cmd-input:focus").waitFor();
    await page.screenshot({ path: join(SCREENSHOT_DIR, "terminal-palette-1440.png") });
  }
  await page.context().close();
});
