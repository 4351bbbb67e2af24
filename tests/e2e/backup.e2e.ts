// Backup download and restore into a fresh profile; the refusals of the restore flow.
import { readFile } from "node:fs/promises";
import { strFromU8, unzipSync } from "fflate";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { readStoredRecord, sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

async function settingsPage(seed?: unknown): Promise<Page> {
  const context = await env.browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.on("dialog", (d) => void d.dismiss());
  await page.goto(`${env.server.url}#settings`);
  await page.locator("#backup").waitFor();
  if (seed !== undefined) {
    await writeStoredRecord(page, seed);
    await page.reload();
    await page.locator("#backup").waitFor();
  }
  return page;
}

/** A backup downloaded: its name, its bytes, and the journal's text inside it. */
async function download(page: Page, button: string): Promise<{ name: string; bytes: Buffer; text: string }> {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  const bytes = await readFile(await file.path());
  return { name: file.suggestedFilename(), bytes, text: strFromU8(unzipSync(bytes)["workspace.json"]!) };
}

function chooseFile(page: Page, name: string, text: string | Buffer): Promise<void> {
  return page.setInputFiles("#restore-file", {
    name,
    mimeType: "application/json",
    buffer: Buffer.isBuffer(text) ? text : Buffer.from(text, "utf8"),
  });
}

test("a downloaded backup restored into a fresh profile gives the same workspace", async () => {
  const workspace = sampleWorkspace();
  // Markup in a restored backup is shown as text like everything else.
  (workspace.accounts as Record<string, unknown>[])[1]!.name =
    `<img src=x onerror="window.__pwned=1">Challenge`;
  (workspace.imports as Record<string, unknown>[])[0]!.file = `<script>window.__pwned=2</script>.html`;
  const source = await settingsPage(workspace);
  expect(await source.locator(".footnote").textContent()).toBe(
    "2 comptes · 5 opérations. Les rapports d’origine ne sont pas stockés.",
  );
  const backup = await download(source, "#backup");
  expect(backup.name).toBe(`qel-desk-${new Date().toISOString().slice(0, 10)}.zip`);
  expect(backup.text).toBe(JSON.stringify(workspace, null, 2));
  await source.context().close();

  const target = await settingsPage();
  await chooseFile(target, backup.name, backup.bytes);
  const dialog = target.locator("#dialog");
  await dialog.locator("#confirm-restore").waitFor();
  expect(await dialog.locator("h2").textContent()).toBe("Restaurer cet espace ?");
  expect(await dialog.locator("p").textContent()).toBe(
    "2 comptes, 5 opérations et 0 capture d’écran sont présents dans la sauvegarde. Les données actuelles de cet appareil seront remplacées.",
  );

  // Saving the current (empty) space first leaves the dialog open.
  const before = await download(target, "#before-restore");
  expect(JSON.parse(before.text)).toEqual({
    version: 1,
    accounts: [],
    trades: [],
    imports: [],
    selectedAccount: "",
    checklist: {},
  });
  expect(await dialog.evaluate((d: HTMLDialogElement) => d.open)).toBe(true);

  await target.click("#confirm-restore");
  await target.locator(".toast", { hasText: "Sauvegarde restaurée." }).waitFor();
  expect(await dialog.evaluate((d: HTMLDialogElement) => d.open)).toBe(false);
  expect(await target.locator(".footnote").textContent()).toContain("2 comptes · 5 opérations.");
  expect(await readStoredRecord(target)).toEqual(workspace);

  await target.reload();
  await target.locator("#backup").waitFor();
  const again = await download(target, "#backup");
  expect(again.text).toBe(backup.text);

  await target.goto(`${env.server.url}#accounts`);
  await target.locator(".account-card").nth(1).waitFor();
  expect(await target.locator(".account-card h3").nth(1).textContent()).toBe(
    `<img src=x onerror="window.__pwned=1">Challenge`,
  );
  expect(await target.locator("tbody td").allTextContents()).toContain(
    "<script>window.__pwned=2</script>.html",
  );
  expect(await target.locator("#page-body img, #page-body script").count()).toBe(0);
  expect(await target.evaluate(() => (window as { __pwned?: number }).__pwned)).toBeUndefined();
  await target.context().close();
});

test.each([
  ["a text that is not JSON", "{ pas du json", /JSON/],
  [
    "a workspace that fails its checks",
    JSON.stringify({ ...sampleWorkspace(), selectedAccount: "nobody" }),
    "Le compte sélectionné est absent de la sauvegarde.",
  ],
  ["another JSON value", "[1, 2]", "Ce fichier n’est pas une sauvegarde QEL Vaza valide."],
])("refuses %s with an error toast and changes nothing", async (_name, content, message) => {
  const page = await settingsPage(sampleWorkspace());
  await chooseFile(page, "sauvegarde.json", content);
  const toast = page.locator(".toast.error");
  await toast.waitFor();
  if (typeof message === "string") expect(await toast.textContent()).toBe(message);
  else expect(await toast.textContent()).toMatch(message);
  expect(await page.locator("#dialog").evaluate((d: HTMLDialogElement) => d.open)).toBe(false);
  expect(await readStoredRecord(page)).toEqual(sampleWorkspace());
  await page.context().close();
});

test("an older JSON backup restores as it always did", async () => {
  const page = await settingsPage();
  await chooseFile(page, "qel-desk-2026-01-05.json", JSON.stringify(sampleWorkspace(), null, 2));
  const dialog = page.locator("#dialog");
  await dialog.locator("#confirm-restore").waitFor();
  expect(await dialog.locator("p").textContent()).toBe(
    "2 comptes et 5 opérations sont présents dans la sauvegarde. Les données actuelles de cet appareil seront remplacées.",
  );
  await page.click("#confirm-restore");
  await page.locator(".toast", { hasText: "Sauvegarde restaurée." }).waitFor();
  expect(await readStoredRecord(page)).toEqual(sampleWorkspace());
  await page.context().close();
});
