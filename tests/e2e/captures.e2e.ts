// Screenshots on an operation (gallery, viewer, removal), their line in "Sauvegarde & données",
// the zip backup that carries them, and "Mode discret".
import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
import { strToU8, unzipSync, zipSync } from "fflate";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { useBrowserAndServer } from "./support/browser";
import { ACCOUNT_A, readStoredRecord, sampleWorkspace, writeStoredRecord } from "./store-fixtures";

const env = useBrowserAndServer();
const FIXTURES = resolve(import.meta.dirname, "fixtures/captures");
const TRADE = `${ACCOUNT_A}:position:1001`;

async function openPage(route: string, seed?: unknown): Promise<Page> {
  const context = await env.browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${env.server.url}#${route}`);
  await page.locator("#page-body > *").first().waitFor();
  if (seed !== undefined) {
    await writeStoredRecord(page, seed);
    await page.reload();
    await page.locator("#page-body > *").first().waitFor();
  }
  return page;
}

async function image(name: string): Promise<{ name: string; mimeType: string; buffer: Buffer }> {
  const buffer = await readFile(resolve(FIXTURES, name));
  return { name, mimeType: name.endsWith(".png") ? "image/png" : "image/jpeg", buffer };
}

async function openDetail(page: Page): Promise<void> {
  await page.click(`button[data-trade="${TRADE}"]`);
  await page.locator("#dialog .captures").waitFor();
}

/** A paste or a drop of one file on the dialog, as the engine delivers it. */
async function deliver(
  page: Page,
  kind: "paste" | "drop",
  file: { name: string; mimeType: string; buffer: Buffer },
) {
  await page.evaluate(
    ({ kind, name, type, bytes }) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], name, { type }));
      const target = document.querySelector<HTMLElement>('#dialog textarea[name="note"]')!;
      const event =
        kind === "paste"
          ? new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true })
          : new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
      target.dispatchEvent(event);
    },
    { kind, name: file.name, type: file.mimeType, bytes: [...file.buffer] },
  );
}

const thumbs = (page: Page) => page.locator("#dialog .capture-thumb");

test("screenshots are added three ways, captioned, viewed with the arrows and removed one by one", async () => {
  const page = await openPage("journal", sampleWorkspace());
  await openDetail(page);
  await page.setInputFiles("#dialog .capture-file", [await image("chart.png")]);
  await thumbs(page).nth(0).waitFor();
  await deliver(page, "paste", await image("box.jpg"));
  await thumbs(page).nth(1).waitFor();
  await deliver(page, "drop", await image("chart.png"));
  await thumbs(page).nth(2).waitFor();

  // Caption of the second, saved when the field is left.
  await page.fill('#dialog [aria-label="Légende de la capture 2"]', "Sortie avant la cible");
  await page.keyboard.press("Enter");
  await page.locator('#dialog [aria-label="Agrandir la capture 2 : Sortie avant la cible"]').waitFor();

  // The viewer: the arrows go round, Escape closes the viewer only and focus comes back.
  await thumbs(page).nth(0).click();
  const viewer = page.locator("dialog.capture-viewer");
  await expect.poll(() => viewer.locator("h3").textContent()).toBe("Capture 1 sur 3");
  await page.keyboard.press("ArrowRight");
  expect(await viewer.locator("h3").textContent()).toBe("Capture 2 sur 3");
  expect(await viewer.locator("figcaption").textContent()).toBe("Sortie avant la cible");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  expect(await viewer.locator("h3").textContent()).toBe("Capture 3 sur 3");
  // The full image is read when the viewer comes to it.
  await expect
    .poll(() => viewer.locator("img").evaluate((img: HTMLImageElement) => [img.complete, img.naturalWidth]))
    .toEqual([true, 160]);
  await page.keyboard.press("Escape");
  await expect.poll(() => viewer.count()).toBe(0);
  expect(await page.locator("#dialog").evaluate((d: HTMLDialogElement) => d.open)).toBe(true);
  expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(
    "Agrandir la capture 3",
  );

  // Removal asks first; "Garder" keeps it.
  await page.click('#dialog [aria-label="Supprimer la capture 1"]');
  await page.click("#dialog [data-keep]");
  expect(await thumbs(page).count()).toBe(3);
  await page.click('#dialog [aria-label="Supprimer la capture 1"]');
  await page.click("#dialog [data-confirm-remove]");
  await expect.poll(() => thumbs(page).count()).toBe(2);

  // Kept across a reload, and counted in "Sauvegarde & données".
  await page.reload();
  await page.locator(`button[data-trade="${TRADE}"]`).waitFor();
  await openDetail(page);
  await expect.poll(() => thumbs(page).count()).toBe(2);
  await page.goto(`${env.server.url}#settings`);
  await expect.poll(() => page.locator("#media-usage").textContent()).toBe("2 captures · 5 Ko");
  await page.context().close();
});

test.each([
  [
    "a text named .png",
    { name: "faux.png", mimeType: "image/png", buffer: Buffer.from("pas une image") },
    "« faux.png » : Ce fichier n’est pas une image PNG, JPEG ou WebP.",
  ],
  [
    "a PNG the engine cannot draw",
    {
      name: "abîmée.png",
      mimeType: "image/png",
      buffer: Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        Buffer.alloc(200, 7),
      ]),
    },
    "« abîmée.png » : Cette image ne peut pas être affichée : le fichier est sans doute endommagé.",
  ],
])("refuses %s with a clear message", async (_name, file, message) => {
  const page = await openPage("journal", sampleWorkspace());
  await openDetail(page);
  await page.setInputFiles("#dialog .capture-file", [file]);
  await expect.poll(() => page.locator(".toast.error").textContent()).toBe(message);
  expect(await thumbs(page).count()).toBe(0);
  await page.context().close();
});

test("removing an operation removes its screenshots", async () => {
  const page = await openPage("journal", sampleWorkspace());
  await openDetail(page);
  await page.setInputFiles("#dialog .capture-file", [await image("chart.png")]);
  await thumbs(page).nth(0).waitFor();
  await page.click("#delete-trade");
  await page.click("#confirm-delete-trade");
  await page.locator(".toast", { hasText: "Opération supprimée." }).waitFor();
  await page.goto(`${env.server.url}#settings`);
  await expect.poll(() => page.locator("#media-usage").textContent()).toBe("Aucune");
  await page.context().close();
});

async function downloadBackup(page: Page): Promise<Buffer> {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click("#backup")]);
  return readFile(await file.path());
}

test("a wide screenshot shows as a small copy in the gallery and in full in the viewer", async () => {
  const page = await openPage("journal", sampleWorkspace());
  const widths = () =>
    thumbs(page)
      .locator("img")
      .evaluateAll((imgs) =>
        Promise.all((imgs as HTMLImageElement[]).map((img) => img.decode().then(() => img.naturalWidth))),
      );
  await openDetail(page);
  await page.setInputFiles("#dialog .capture-file", [await image("wide.png"), await image("chart.png")]);
  await thumbs(page).nth(1).waitFor();
  // 1280 × 720 shrunk to 320 wide; 160 wide is small already.
  expect(await widths()).toEqual([320, 160]);
  await thumbs(page).nth(0).click();
  const full = page.locator("dialog.capture-viewer img");
  await expect
    .poll(() => full.evaluate((img: HTMLImageElement) => (img.complete ? img.naturalWidth : 0)))
    .toBe(1280);
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  // The copies are kept: drawn again after a restart.
  await page.reload();
  await page.locator(`button[data-trade="${TRADE}"]`).waitFor();
  await openDetail(page);
  await thumbs(page).nth(1).waitFor();
  expect(await widths()).toEqual([320, 160]);
  await page.context().close();
});

function chooseBackup(page: Page, name: string, buffer: Buffer | Uint8Array): Promise<void> {
  return page.setInputFiles("#restore-file", {
    name,
    mimeType: "application/zip",
    buffer: Buffer.from(buffer),
  });
}

test("a zip backup carries the screenshots into a fresh profile", async () => {
  const source = await openPage("journal", sampleWorkspace());
  await openDetail(source);
  await source.setInputFiles("#dialog .capture-file", [await image("chart.png"), await image("box.jpg")]);
  await thumbs(source).nth(1).waitFor();
  await source.fill('#dialog [aria-label="Légende de la capture 1"]', "Avant l’entrée");
  await source.keyboard.press("Enter");
  await source.locator('#dialog [aria-label="Agrandir la capture 1 : Avant l’entrée"]').waitFor();
  await source.keyboard.press("Escape");
  await source.goto(`${env.server.url}#settings`);
  // Built off the page's thread, by a worker of its own.
  const workers: string[] = [];
  source.on("worker", (worker) => workers.push(worker.url()));
  const backup = await downloadBackup(source);
  expect(workers.filter((url) => url.includes("backup-worker"))).toHaveLength(1);
  expect(Object.keys(unzipSync(backup)).sort()).toEqual(
    expect.arrayContaining(["images.json", "workspace.json"]),
  );
  await source.context().close();

  const target = await openPage("settings");
  await chooseBackup(target, "qel-desk.zip", backup);
  const dialog = target.locator("#dialog");
  await dialog.locator("#confirm-restore").waitFor();
  expect(await dialog.locator("p").textContent()).toBe(
    "2 comptes, 5 opérations et 2 captures d’écran sont présents dans la sauvegarde. Les données actuelles de cet appareil seront remplacées.",
  );
  await target.click("#confirm-restore");
  await target.locator(".toast", { hasText: "Sauvegarde restaurée." }).waitFor();
  await expect.poll(() => target.locator("#media-usage").textContent()).toBe("2 captures · 5 Ko");
  expect(await readStoredRecord(target)).toEqual(sampleWorkspace());
  await target.goto(`${env.server.url}#journal`);
  await openDetail(target);
  await target.locator('#dialog [aria-label="Agrandir la capture 1 : Avant l’entrée"]').waitFor();
  const drawn = await thumbs(target)
    .locator("img")
    .evaluateAll((imgs) =>
      Promise.all((imgs as HTMLImageElement[]).map((img) => img.decode().then(() => img.naturalWidth))),
    );
  expect(drawn).toEqual([160, 160]);
  await target.context().close();
});

test.each([
  [
    "a damaged zip",
    (zip: Uint8Array) => zip.subarray(0, zip.length - 40),
    "Cette sauvegarde est endommagée : elle ne peut pas être lue.",
  ],
  [
    "a zip past the journal's capacity",
    () =>
      zipSync({
        "workspace.json": strToU8(
          JSON.stringify({
            ...sampleWorkspace(),
            accounts: Array.from({ length: 201 }, (_, i) => ({
              id: `a${i}`,
              name: "x",
              broker: "",
              currency: "EUR",
              type: "real",
              initialBalance: null,
            })),
            trades: [],
            selectedAccount: "",
          }),
        ),
        "images.json": strToU8('{"format":"qel-images-1","images":[]}'),
      }),
    "La sauvegarde dépasse la capacité de cet espace.",
  ],
])("refuses %s before anything changes", async (_name, make, message) => {
  const page = await openPage("settings", sampleWorkspace());
  const zip = make(await downloadBackup(page));
  await chooseBackup(page, "sauvegarde.zip", zip);
  await expect.poll(() => page.locator(".toast.error").textContent()).toBe(message);
  expect(await page.locator("#dialog").evaluate((d: HTMLDialogElement) => d.open)).toBe(false);
  expect(await readStoredRecord(page)).toEqual(sampleWorkspace());
  await page.context().close();
});

// Amounts of the fixture as French formatting writes them, and any number followed or preceded by
// a currency sign.
const FIXTURE_AMOUNTS = ["12,50", "4,25", "0,70", "1 000", "1\u202f000", "30,00", "7,55", "8,25"];
const MONEY = /\d[\d \u202f\u00a0]*(,\d+)?[ \u202f\u00a0]?(€|\$|£|EUR|USD)|(€|\$|£)[ \u202f\u00a0]?\d/;

async function leaks(page: Page): Promise<string[]> {
  const text = await page.evaluate(() => {
    const attributes = Array.from(document.querySelectorAll("[title],[aria-label]"), (e) =>
      [e.getAttribute("title"), e.getAttribute("aria-label")].join(" "),
    );
    return [document.body.innerText, ...attributes].join("\n");
  });
  const found = FIXTURE_AMOUNTS.filter((amount) => text.includes(amount));
  const money = text.match(MONEY);
  return money ? [...found, money[0]] : found;
}

test("Mode discret hides every amount until it is switched off, and is kept across a reload", async () => {
  const workspace = sampleWorkspace();
  // One operation with a planned risk: its result is shown in R.
  (workspace.trades as Record<string, unknown>[])[0]!.risk = 5;
  const page = await openPage("journal", workspace);
  expect(await leaks(page)).not.toEqual([]);

  // By keyboard: the switch is a toggle button.
  await page.focus("#privacy-toggle");
  await page.keyboard.press("Space");
  expect(await page.getAttribute("#privacy-toggle", "aria-pressed")).toBe("true");
  await page.reload();
  await page.locator("#page-body > *").first().waitFor();
  expect(await page.getAttribute("#privacy-toggle", "aria-pressed")).toBe("true");

  for (const route of ["overview", "journal", "analytics", "accounts", "settings", "calculator"]) {
    await page.goto(`${env.server.url}#${route}`);
    await page.locator("#page-body > *").first().waitFor();
    await page.waitForTimeout(200);
    expect([route, await leaks(page)]).toEqual([route, []]);
  }
  await page.goto(`${env.server.url}#journal`);
  await page.locator(`button[data-trade="${TRADE}"]`).waitFor();
  expect(await page.locator("#page-body").innerText()).toContain("2,50 R");
  await openDetail(page);
  expect(await leaks(page)).toEqual([]);
  expect(await page.locator("#dialog .result-lines").innerText()).toContain("2,50 R");
  await page.keyboard.press("Escape");

  await page.click("#privacy-toggle");
  expect(await page.getAttribute("#privacy-toggle", "aria-pressed")).toBe("false");
  expect(await page.locator("#page-body").innerText()).toContain("12,50");
  await page.context().close();
});

// Where the trader types an amount, and how to bring the field on screen.
const AMOUNT_FIELDS: [string, string, string | null, string][] = [
  ["the planned risk", "journal", `button[data-trade="${TRADE}"]`, '#dialog input[name="risk"]'],
  ["the manual entry", "journal", "#add-trade", '#dialog input[name="profit"]'],
  ["the account's limits", "accounts", "button[data-limits]", '#dialog input[name="dailyLoss"]'],
  ["the calculator's capital", "calculator", null, "#calc-capital"],
];

async function textSecurity(page: Page, field: string): Promise<string> {
  return page.locator(field).evaluate((e) => getComputedStyle(e).getPropertyValue("-webkit-text-security"));
}

test.each(AMOUNT_FIELDS)(
  "Mode discret masks the amount typed in %s, which keeps taking keys",
  async (_name, route, opener, field) => {
    const page = await openPage(route, sampleWorkspace());
    const bring = async () => {
      await page.goto(`${env.server.url}#${route}`);
      if (opener) await page.locator(opener).first().click();
      await page.locator(field).waitFor();
    };
    await bring();
    expect(await textSecurity(page, field)).toBe("none");
    if (opener) await page.keyboard.press("Escape");

    await page.click("#privacy-toggle");
    await bring();
    expect(await textSecurity(page, field)).toBe("disc");
    await page.locator(field).fill("");
    await page.locator(field).press("1");
    await page.locator(field).press("2");
    expect(await page.locator(field).inputValue()).toBe("12");
    if (opener) {
      // Under the modal dialog the top bar is inert: the switch cannot be reached until it closes.
      const reachable = await page.locator("#privacy-toggle").evaluate((toggle) => {
        const box = toggle.getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        return toggle.contains(hit);
      });
      expect(reachable).toBe(false);
      await page.keyboard.press("Escape");
    }
    await page.click("#privacy-toggle");
    expect(await page.getAttribute("#privacy-toggle", "aria-pressed")).toBe("false");
    if (!opener) expect(await textSecurity(page, field)).toBe("none");
    await page.context().close();
  },
);
