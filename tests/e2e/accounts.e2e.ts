// First start in a fresh profile: create an account, find it selected, reload, find it again.
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { readStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

const NAME_PAYLOAD = `<img src=x onerror="window.__pwned=1">Compte principal`;
const BROKER_PAYLOAD = `<script>window.__pwned=2</script>IC "Markets" & co`;

async function freshPage(): Promise<{ page: Page; alerts: string[]; errors: string[] }> {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const alerts: string[] = [];
  const errors: string[] = [];
  page.on("dialog", (d) => {
    alerts.push(d.message());
    void d.dismiss();
  });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${env.server.url}#accounts`);
  await page.locator("#page-body .empty-state").waitFor();
  return { page, alerts, errors };
}

async function addAccount(
  page: Page,
  name: string,
  broker: string,
  currency: string,
  type: string,
): Promise<void> {
  await page.click("#add-account");
  await page.fill('#account-form input[name="name"]', name);
  await page.fill('#account-form input[name="broker"]', broker);
  await page.selectOption('#account-form select[name="currency"]', currency);
  await page.selectOption('#account-form select[name="type"]', type);
  await page.click('#account-form button[type="submit"]');
}

test("first start: add an account, it is selected, and it is still there after a reload", async () => {
  const { page, alerts, errors } = await freshPage();
  expect(await page.locator("#page-body .empty-state h3").textContent()).toBe("Tes comptes, bien séparés");
  expect(await page.locator("#first-account").textContent()).toBe("Ajouter mon premier compte");
  expect(await page.locator("#connection-status").textContent()).toBe("Stockage sur cet appareil");

  // A name of spaces only creates nothing and says nothing.
  await page.click("#first-account");
  await page.fill('#account-form input[name="name"]', "    ");
  await page.click('#account-form button[type="submit"]');
  await page.waitForTimeout(300);
  expect(await page.locator("#dialog").evaluate((d: HTMLDialogElement) => d.open)).toBe(true);
  expect(await page.locator(".toast").count()).toBe(0);
  await page.click(".dialog-close");

  await addAccount(page, `  ${NAME_PAYLOAD}  `, BROKER_PAYLOAD, "EUR", "prop");
  await page.locator(".toast.success").waitFor();
  expect(await page.locator(".toast.success").textContent()).toBe(
    "Compte ajouté. Tu peux importer son historique.",
  );
  expect(await page.locator("#dialog").evaluate((d: HTMLDialogElement) => d.open)).toBe(false);
  const card = page.locator(".account-card.selected");
  expect(await card.locator("h3").textContent()).toBe(NAME_PAYLOAD);
  expect(await card.locator("p").first().textContent()).toBe(`${BROKER_PAYLOAD} · EUR`);
  expect(await card.locator(".badge").textContent()).toBe("Prop firm");
  expect(await card.locator("button[data-account]").textContent()).toBe("Compte sélectionné");

  await addAccount(page, "Démo", "", "USD", "demo");
  await page.locator(".account-card").nth(1).waitFor();
  expect(await page.locator(".account-card.selected h3").textContent()).toBe("Démo");
  expect(await page.locator(".account-card.selected p").first().textContent()).toBe(
    "Courtier non renseigné · USD",
  );

  // Choose the first account again; the choice survives a reload.
  await page.locator(".account-card").first().locator("button[data-account]").click();
  await page.locator(".toast", { hasText: "Compte sélectionné." }).waitFor();
  await page.reload();
  await page.locator(".account-card").nth(1).waitFor();
  expect(await page.locator(".account-card h3").allTextContents()).toEqual([NAME_PAYLOAD, "Démo"]);
  expect(await page.locator(".account-card.selected h3").textContent()).toBe(NAME_PAYLOAD);

  const stored = (await readStoredRecord(page)) as {
    accounts: Record<string, unknown>[];
    selectedAccount: string;
  };
  expect(stored.accounts.map((a) => Object.keys(a))).toEqual([
    ["id", "name", "broker", "currency", "type", "initialBalance"],
    ["id", "name", "broker", "currency", "type", "initialBalance"],
  ]);
  expect(stored.accounts[0]).toMatchObject({
    name: NAME_PAYLOAD,
    broker: BROKER_PAYLOAD.trim(),
    currency: "EUR",
    type: "prop",
    initialBalance: null,
  });
  expect(stored.accounts[0]?.id).toMatch(
    /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
  );
  expect(stored.selectedAccount).toBe(stored.accounts[0]?.id);

  // Markup in names and brokers is shown as text: nothing ran, no element was made from it.
  expect(await page.evaluate(() => (window as { __pwned?: number }).__pwned)).toBeUndefined();
  expect(await page.locator("#page-body img, #page-body script").count()).toBe(0);
  expect(alerts).toEqual([]);
  expect(errors).toEqual([]);
  await page.context().close();
});
