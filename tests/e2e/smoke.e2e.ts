// The built page starts without errors, draws every route, and asks nothing of any other host:
// fonts, icons and modules all come from the page's own origin.
import { expect, test } from "vitest";
import { routeTable } from "../../ui/app/routes";
import { useBrowserAndServer } from "./support/browser";

const env = useBrowserAndServer();

test("every route draws from the app origin alone, without page errors", async () => {
  const page = await env.browser.newPage();
  const errors: string[] = [];
  const origins = new Set<string>();
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("request", (r) => {
    const url = new URL(r.url());
    if (url.protocol === "http:" || url.protocol === "https:") origins.add(url.origin);
  });
  await page.goto(env.server.url);
  await page.locator("#page-body .panel").waitFor();
  expect(await page.title()).toBe("Journal local historique · QEL Vaza");
  for (const route of routeTable) {
    await page.evaluate((id) => (window.location.hash = id), route.id);
    await expect.poll(() => page.title()).toBe(`${route.label} · QEL Vaza`);
    await expect.poll(() => page.locator("#page-body > *").count()).toBeGreaterThan(0);
  }
  await page.evaluate(() => (window.location.hash = "help"));
  await page.locator(".guide-steps").waitFor();
  // Fonts load lazily; the settled document has asked for every face it shows.
  await page.evaluate(() => document.fonts.ready);
  expect([...origins]).toEqual([new URL(env.server.url).origin]);
  expect(errors).toEqual([]);
});
