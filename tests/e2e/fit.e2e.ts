// What must be in view without hunting for it: the import history's actions at 1200 × 820, every
// sidebar link at the window's minimum size (900 × 600).
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

async function seeded(width: number, height: number, route: string): Promise<Page> {
  const context = await env.browser.newContext({
    viewport: { width, height },
    locale: "fr-FR",
    timezoneId: "Europe/Paris",
  });
  const page = await context.newPage();
  await page.goto(env.server.url);
  await page.locator(".panel").first().waitFor();
  const workspace = sampleWorkspace();
  // A long file name without spaces, as MetaTrader names its reports.
  (workspace.imports as { file: string }[])[0]!.file = "DYK42__Project_GB__DetailedStatement_2016-2023.htm";
  await writeStoredRecord(page, workspace);
  await page.goto(`${env.server.url}#${route}`);
  await page.reload();
  await page.locator("#page-body > *").first().waitFor();
  return page;
}

test("the import history fits at 1200 × 820: no sideways scroll, the undo button in view", async () => {
  const page = await seeded(1200, 820, "accounts");
  const fit = await page.evaluate(() => {
    const wrap = document.querySelector(".imports-table")?.closest(".table-wrap") as HTMLElement;
    const undo = document.querySelector("[data-undo]")?.getBoundingClientRect();
    return {
      overflow: wrap.scrollWidth - wrap.clientWidth,
      undoRight: undo?.right ?? Infinity,
      wrapRight: wrap.getBoundingClientRect().right,
    };
  });
  expect(fit.overflow).toBeLessThanOrEqual(0);
  expect(fit.undoRight).toBeLessThanOrEqual(fit.wrapRight);
  await page.context().close();
});

test("every sidebar link is in view at the minimum window size", async () => {
  const page = await seeded(900, 600, "overview");
  const bottoms = await page.evaluate(() =>
    [...document.querySelectorAll(".sidebar .nav-link")].map((a) => a.getBoundingClientRect().bottom),
  );
  expect(bottoms).toHaveLength(9);
  expect(Math.max(...bottoms)).toBeLessThanOrEqual(600);
  await page.context().close();
});
