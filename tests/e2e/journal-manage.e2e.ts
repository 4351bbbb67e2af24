// Managing the journal in Chromium: a note saved unchanged stays byte for byte what it was (the
// browser's text area rewrites line breaks), tags, deleting an operation, undoing an import.
import { readFile } from "node:fs/promises";
import { strFromU8, unzipSync } from "fflate";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { ACCOUNT_A, sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();

type Stored = { trades: Record<string, unknown>[]; imports: Record<string, unknown>[] };

/** The workspace as the backup file writes it (whatever form the database keeps it in). */
async function backupOf(page: Page, back: string): Promise<Stored> {
  await page.goto(`${env.server.url}#settings`);
  const [file] = await Promise.all([page.waitForEvent("download"), page.click("#backup")]);
  const path = await file.path();
  const value = JSON.parse(strFromU8(unzipSync(await readFile(path))["workspace.json"]!)) as Stored;
  await page.goto(`${env.server.url}#${back}`);
  return value;
}

test("note kept as stored, tags, one operation deleted, an import undone with its noted operation kept", async () => {
  const context = await env.browser.newContext({
    viewport: { width: 1280, height: 900 },
    locale: "fr-FR",
    acceptDownloads: true,
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${env.server.url}#journal`);
  const seeded = sampleWorkspace() as unknown as Stored;
  const note = "\nPlan A\r\nPlan B\r\n";
  seeded.trades[0] = { ...seeded.trades[0], note, emotion: "Euphorique" };
  seeded.imports[0] = {
    ...seeded.imports[0],
    tradeIds: seeded.trades.slice(0, 4).map((t) => t.id),
    alsoBrought: [],
  };
  await writeStoredRecord(page, seeded);
  await page.reload();

  // Saved unchanged: the note's leading line break and CR LF, and the restored mood, stay.
  await page.click(`button[data-trade="${ACCOUNT_A}:position:1001"]`);
  expect(await page.inputValue('#note-form select[name="emotion"]')).toBe("Euphorique");
  await page.fill("#tag-input", "asie");
  await page.press("#tag-input", "Enter");
  await page.click('#note-form button[type="submit"]');
  await expect
    .poll(() => page.locator(".toast").last().innerText())
    .toBe("Note enregistrée sur cet appareil.");
  let stored = await backupOf(page, "journal");
  expect(stored.trades[0]).toMatchObject({ note, emotion: "Euphorique", tags: ["asie"] });
  await page.selectOption("#journal-tag", "asie");
  await expect.poll(() => page.locator(".journal-toolbar .muted").innerText()).toBe("1 ligne");

  // One operation deleted from its detail.
  await page.selectOption("#journal-tag", "");
  await page.click(`button[data-trade="${ACCOUNT_A}:position:1002"]`);
  await page.click("#delete-trade");
  await page.click("#confirm-delete-trade");
  await expect.poll(() => page.locator(".toast").last().innerText()).toBe("Opération supprimée.");

  // The import undone: two of its operations go, the noted one stays.
  await page.goto(`${env.server.url}#accounts`);
  await page.click('button[data-undo="i1"]');
  expect(await page.locator("#dialog").innerText()).toContain(
    "2 opérations ajoutées par cet import seront retirées du journal.",
  );
  await page.click("#confirm-undo");
  await expect
    .poll(() => page.locator(".toast").last().innerText())
    .toBe("Import annulé : 2 opérations retirées.");
  stored = await backupOf(page, "accounts");
  expect(stored.trades.map((t) => t.ticket)).toEqual(["1001", "2001"]);
  expect(stored.imports.map((r) => r.id)).toEqual(["i2"]);
  expect(errors).toEqual([]);
  await context.close();
});
