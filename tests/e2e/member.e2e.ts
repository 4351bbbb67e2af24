import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { join } from "node:path";
import { startFakeHub, type FakeHub } from "../../tools/fake-hub/fake-hub.mjs";
import { launchBrowser, SCREENSHOT_DIR, startStaticServer, type StaticServer } from "./support/browser";

// Pages, hub delays and a shared two-core machine: give polled conditions time to settle.
const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 10_000 });

let browser: Browser;
let server: StaticServer;
let hub: FakeHub;
let context: BrowserContext;
let page: Page;
let errors: string[];

const SIGNALS = "/api/vaza/vardo-signals";
const LEVELS = "/api/vaza/vardo-niveaux";
const BROKER = "/api/vaza/broker-status";
const AGGREGATE = "/api/vaza/copy-performance";
const COPY = "/api/vaza/copy-trade";

beforeAll(async () => {
  hub = await startFakeHub({ port: 0 });
  server = await startStaticServer({ hubOrigin: hub.origin });
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
  await hub?.close();
});
beforeEach(async () => {
  hub.reset();
  await context?.close();
  context = await browser.newContext({ viewport: { width: 1440, height: 1000 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  page = await context.newPage();
  errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
});

const hits = (path: string) => hub.requests.filter((r) => r.path.split("?")[0] === path);
const content = () => page.locator("#vip-tab-content");
const shot = (name: string) => page.screenshot({ path: join(SCREENSHOT_DIR, name), fullPage: true });

async function openTab(key: string): Promise<void> {
  await page.click(`[data-vip-tab="${key}"]`);
  await poll(() => page.getAttribute(`[data-vip-tab="${key}"]`, "aria-selected")).toBe("true");
}

test("a healthy hub: every tab, the Pine script to the clipboard, the member history", async () => {
  await page.goto(`${server.url}#vip`);
  await poll(() => content().textContent()).toContain("3 signaux");
  const feed = (await content().textContent()) ?? "";
  expect(feed).toContain("XAUUSD");
  expect(feed).toContain("il y a 2 min"); // freshness 95 s
  expect(feed).toContain("+2.05R");
  expect(await page.locator("#vip-feed tbody tr").count()).toBe(3);
  await shot("member-feed.png");

  await openTab("niveaux");
  await poll(() => content().textContent()).toContain("2026-12-15 · Londres");
  await shot("member-levels.png");
  await page.click("#vip-copy-pine");
  await poll(() => page.locator("#toasts").textContent()).toContain("Script Pine copié (v3.2).");
  const pine = await page.evaluate(() => navigator.clipboard.readText());
  expect(pine).toMatch(/^\/\/@version=5\nindicator\("Niveaux Vardo 2026-12-15"/);

  await openTab("copies");
  await poll(() => page.locator("#vip-broker-badge").textContent()).toBe("EA connectée");
  await poll(() => page.locator("#vip-copies-body").textContent()).toContain(
    "Vue agrégée (tous membres confondus).",
  );
  expect(hits("/api/vaza/copy-history")).toHaveLength(0);
  await page.fill("#vip-member-id", "  42 & co ");
  await page.click("#vip-member-save");
  await poll(() => page.locator("#vip-copies-body").textContent()).toContain(
    "2 lignes pour le membre 42 & co",
  );
  expect(hits("/api/vaza/copy-history").map((r) => r.path)).toEqual([
    "/api/vaza/copy-history?member=42%20%26%20co",
  ]);
  expect(await page.evaluate(() => localStorage.getItem("qel_member_id"))).toBe("42 & co");
  await shot("member-copies.png");

  await openTab("demande");
  await poll(() => page.locator("#vip-copy-result").textContent()).toContain("DIMENSIONNEMENT PROPOSÉ");
  await page.fill("#vip-copy-capital", "12500,50");
  await poll(() => page.locator("#vip-copy-result .lot-value").textContent()).toBe("0,13lot");
  await shot("member-request.png");
  expect(errors).toEqual([]);
});

test("Copier pre-fills the form; a submission reaches the hub exactly once", async () => {
  hub.respond(COPY, {
    delayMs: 3000,
    json: {
      ok: true,
      statut: "EN_FILE_SITE",
      order_id: "cp-319",
      lots: 0.1,
      risque_eur: 100,
      queue: "site:copy_trades",
      note: "Demande déposée.",
    },
  });
  await page.goto(`${server.url}#vip`);
  await page.click('[data-vip-copy="1"]'); // NAS100, sell
  await poll(() => page.getAttribute('[data-vip-tab="demande"]', "aria-selected")).toBe("true");
  expect(await page.inputValue("#vip-copy-symbole")).toBe("NAS100");
  expect(await page.inputValue("#vip-copy-sens")).toBe("sell");
  expect(await page.locator("#toasts").textContent()).toContain("Formulaire pré-rempli : NAS100 vente.");

  await page.fill("#vip-copy-trade-id", "vardo-1041");
  await page.click("#vip-copy-submit");
  await poll(() => page.locator("#vip-copy-submit").isDisabled()).toBe(true);
  await page
    .locator("#vip-copy-submit")
    .click({ force: true, timeout: 500 })
    .catch(() => {});
  await page.press("#vip-copy-capital", "Enter");
  // Both extra attempts happened while the request was on its way.
  expect(await page.locator("#vip-copy-submit").isDisabled()).toBe(true);
  await poll(() => page.locator("#vip-copy-result").textContent()).toContain("DEMANDE ENREGISTRÉE");
  expect(await page.locator("#vip-copy-result").textContent()).toContain(
    "Déposée dans la file desk canonique",
  );
  expect(await page.locator("#vip-copy-submit").isDisabled()).toBe(false);
  await shot("member-request-filed.png");

  const sent = hits(COPY);
  expect(sent).toHaveLength(1);
  expect(sent[0]?.method).toBe("POST");
  expect(JSON.parse(sent[0]?.body ?? "")).toEqual({
    trade_id: "vardo-1041",
    symbole: "NAS100",
    sens: "sell",
    capital_eur: 10000,
    risque_eur: 100,
    lots: 0.1,
  });
  expect(errors).toEqual([]);
});

test("a failing hub: each tab's notice, retry, and a refused request shown as not filed", async () => {
  for (const path of [SIGNALS, LEVELS, BROKER, AGGREGATE, COPY]) {
    hub.respond(path, { status: 500, json: { erreur: `Panne de ${path}` } });
  }
  await page.goto(`${server.url}#vip`);
  await poll(() => content().textContent()).toContain(
    "Feed indisponible — vérifie que le hub local tourne (:8791).",
  );
  expect(await content().textContent()).toContain(`Panne de ${SIGNALS}`);
  await shot("member-feed-failing.png");
  hub.reset();
  await page.click("#vip-feed-retry");
  await poll(() => content().textContent()).toContain("3 signaux");

  hub.respond(LEVELS, { status: 500, json: { erreur: "Niveaux absents." } });
  await openTab("niveaux");
  await poll(() => content().textContent()).toContain("Hub indisponible — lance le hub local :8791.");
  expect(await content().textContent()).toContain("Niveaux absents.");
  hub.reset();
  await page.click("#vip-niveaux-retry");
  await poll(() => content().textContent()).toContain("Copier le script Pine · v3.2 · 2026-12-15");

  hub.respond(BROKER, { status: 502, body: "<html>bad gateway</html>", contentType: "text/html" });
  hub.respond(AGGREGATE, { status: 500, json: { erreur: "DB site absente." } });
  await openTab("copies");
  await poll(() => page.locator("#vip-broker-badge").textContent()).toBe("Statut inconnu");
  expect(await page.locator("#vip-broker-body").textContent()).toContain(
    "Le service a renvoyé une réponse illisible.",
  );
  await poll(() => page.locator("#vip-copies-body").textContent()).toContain(
    "Demandes de copie illisibles depuis ce poste.",
  );
  expect(await page.locator("#vip-copies-body").textContent()).toContain("DB site absente.");
  await shot("member-copies-failing.png");

  hub.respond(COPY, { json: { ok: false, erreur: "File du desk pleine." } });
  await openTab("demande");
  await page.click("#vip-copy-submit");
  await poll(() => page.locator("#vip-copy-result").textContent()).toContain("DEMANDE NON ENREGISTRÉE");
  expect(await page.locator("#vip-copy-result").textContent()).toContain("File du desk pleine.");
  expect(await page.locator("#toasts").textContent()).toContain("File du desk pleine.");
  expect(hits(COPY)).toHaveLength(1); // never retried
  expect(errors).toEqual([]);
});

test("a slow hub while the trader switches tabs: late answers change nothing, no timer is left", async () => {
  await page.clock.install();
  hub.respond(SIGNALS, { delayMs: 1500, json: { ok: true, signals: [{ symbol: "LATE", side: "buy" }] } });
  hub.respond(BROKER, { delayMs: 1500, json: { ea_connected: true } });
  await page.goto(`${server.url}#vip`);
  await poll(() => hits(SIGNALS).length).toBe(1);
  await openTab("niveaux");
  await poll(() => content().textContent()).toContain("2026-12-15 · Londres");
  await openTab("copies");
  await poll(() => hits(BROKER).length).toBe(1);
  await page.evaluate(() => (location.hash = "#calculator")); // unmounts the member space
  await poll(() => page.locator("#size-form").count()).toBe(1);
  await page.evaluate(() => (location.hash = "#vip"));
  await poll(() => page.locator("#vip-tabs").count()).toBe(1);
  await page.evaluate(() => (location.hash = "#calculator"));
  await poll(() => page.locator("#size-form").count()).toBe(1);

  // Let every slow answer arrive, then let two refresh periods pass.
  await new Promise((ok) => setTimeout(ok, 2000));
  const before = hub.requests.length;
  await page.clock.runFor(65_000);
  await new Promise((ok) => setTimeout(ok, 300));
  expect(hub.requests.slice(before).map((r) => r.path)).toEqual([]);
  expect(await page.locator("body").textContent()).not.toContain("LATE");

  // Control: back on the member space, the copies tab's own timer does ask again after 30 s.
  hub.reset();
  await page.evaluate(() => (location.hash = "#vip"));
  await poll(() => page.locator("#vip-broker-badge").textContent()).toBe("EA connectée");
  await poll(() => page.locator("#vip-copies-body").textContent()).toContain("Vue agrégée");
  await page.clock.runFor(31_000);
  await poll(() => hits(BROKER).length).toBe(2);
  expect(errors).toEqual([]);
});
