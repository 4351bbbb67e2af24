// axe-core on every view, in Chromium against the built dist/ and the fake hub, with a seeded
// journal: no serious or critical failure, the open states included (a dialog, the date field's
// calendar, the command palette, the member space's tabs).
import { createRequire } from "node:module";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useHubSite } from "./support/hub-site";
import { sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const AXE_SOURCE = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

const site = useHubSite();

interface Failure {
  id: string;
  impact: string;
  nodes: string[];
}

/** The serious and critical failures of the page as it stands, once its entrance animations
 * (the palette fades in) have ended: colours read halfway through a fade are not the page's. */
async function axeFailures(page: Page): Promise<Failure[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: AXE_SOURCE });
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
        .map((animation) => animation.finished),
    ),
  );
  return page.evaluate(async () => {
    const axe = (
      window as unknown as {
        axe: {
          run: (
            context: Document,
            options: object,
          ) => Promise<{ violations: { id: string; impact: string; nodes: { target: string[] }[] }[] }>;
        };
      }
    ).axe;
    const { violations } = await axe.run(document, { resultTypes: ["violations"] });
    return violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => ({
        id: v.id,
        impact: v.impact,
        nodes: v.nodes.slice(0, 5).map((n) => n.target.join(" ")),
      }));
  });
}

async function seeded(): Promise<Page> {
  const context = await site.browser.newContext({
    viewport: { width: 1440, height: 900 },
    locale: "fr-FR",
    timezoneId: "Europe/Paris",
  });
  const page = await context.newPage();
  await page.goto(site.server.url);
  await page.locator(".panel").first().waitFor();
  await writeStoredRecord(page, sampleWorkspace());
  await page.reload();
  await page.locator("#page-body > *").first().waitFor();
  return page;
}

async function show(page: Page, route: string): Promise<void> {
  await page.evaluate((r) => (location.hash = r), `#${route}`);
  await page
    .locator(`.nav-link.active[data-route="${route}"], .v3-pill.active[data-route="${route}"]`)
    .first()
    .waitFor();
  await page.locator("#page-body > *").first().waitFor();
  // Hub answers and lazily loaded modules settle.
  await page.waitForTimeout(400);
}

const ROUTES = [
  "overview",
  "vip",
  "terminal",
  "calculator",
  "journal",
  "analytics",
  "accounts",
  "settings",
  "help",
];

test("every view has no serious or critical axe failure", async () => {
  const page = await seeded();
  const found: Record<string, Failure[]> = {};
  for (const route of ROUTES) {
    await show(page, route);
    const failures = await axeFailures(page);
    if (failures.length > 0) found[route] = failures;
  }
  expect(found).toEqual({});
  await page.context().close();
});

test("open states: the date calendar, a dialog, the palette", async () => {
  const page = await seeded();
  const found: Record<string, Failure[]> = {};
  await show(page, "journal");
  await page.click("#date-from .date-toggle");
  await page.locator("#date-from .date-popup:not([hidden])").waitFor();
  found.calendar = await axeFailures(page);
  await page.keyboard.press("Escape");
  await page.locator("#page-body button[data-trade]").first().click();
  await page.locator("#dialog[open]").waitFor();
  found.dialog = await axeFailures(page);
  await page.keyboard.press("Escape");
  await show(page, "terminal");
  await page.keyboard.press("Control+k");
  await page.locator(".cmd-palette:not([hidden])").waitFor();
  found.palette = await axeFailures(page);
  expect(Object.fromEntries(Object.entries(found).filter(([, f]) => f.length > 0))).toEqual({});
  await page.context().close();
});
