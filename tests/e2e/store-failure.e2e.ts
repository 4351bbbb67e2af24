// A stored record that fails its checks: the page says so, stays read-only, and the record is
// left exactly as it was, across reloads and attempted changes.
import { join } from "node:path";
import { expect, test } from "vitest";
import { SCREENSHOT_DIR, useBrowserAndServer } from "./support/browser";
import { readStoredRecord, sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

test("a corrupt stored record shows the error, leaves the page read-only and stays intact", async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${env.server.url}#accounts`);
  await page.locator("#first-account").waitFor();

  const corrupt = sampleWorkspace();
  (corrupt.trades as Record<string, unknown>[])[1]!.net = 99; // no longer the sum of its amounts
  await writeStoredRecord(page, corrupt);
  await page.reload();

  const toast = page.locator(".toast.error").first();
  await toast.waitFor();
  expect(await toast.textContent()).toBe("Une opération de la sauvegarde est invalide.");
  expect(await page.locator("#connection-status").textContent()).toBe(
    "Stockage indisponible · modifications non enregistrées",
  );
  // The view is drawn over the empty workspace.
  await page.locator("#first-account").waitFor();

  // Any change is refused, the dialog stays open and the refusal shows above it.
  await page.click("#first-account");
  await page.fill('#account-form input[name="name"]', "Nouveau compte");
  await page.click('#account-form button[type="submit"]');
  const refusal = page.locator(".toast.error", { hasText: "Le stockage local n’est pas prêt." });
  await refusal.waitFor();
  expect(await refusal.textContent()).toBe(
    "Le stockage local n’est pas prêt. Recharge l’application avant de modifier les données.",
  );
  expect(await page.locator("#dialog").evaluate((d: HTMLDialogElement) => d.open)).toBe(true);
  // The toast area is a popover raised into the top layer above the modal dialog (the screenshot
  // shows it unblurred above the backdrop).
  expect(await page.locator("#toasts").evaluate((el) => el.matches(":popover-open"))).toBe(true);
  await page.screenshot({ path: join(SCREENSHOT_DIR, "store-failure-1280.png") });

  await page.reload();
  await page.locator(".toast.error").first().waitFor();
  expect(await readStoredRecord(page)).toEqual(corrupt);
  await context.close();
});
