// The member-site page script of the main window, run in Chromium at document start against a
// local stand-in of the member site: every path answers the same page with a header, a footer,
// a sticky bar and a first section.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { createServer, type Server } from "node:http";
import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
import { launchBrowser } from "./support/browser";

const SCRIPT_PATH = resolve(import.meta.dirname, "../../src/host/member_site_page_script.js");
const CSS = [
  "body { --qel-desk-top: 0px; --qel-desk-intro: 1.5rem; }",
  "body > header { display: none !important; }",
  "body > footer { display: none !important; }",
  "[class*='sticky-cta'], [class*='StickyMobile'] { display: none !important; }",
  "main > section:first-child { padding-top: 1.5rem !important; }",
].join("\n");
const SITE_PAGE = `<!doctype html><html><head><title>site</title></head><body>
<header id="h">En-tête</header><main><section id="s">Contenu</section></main>
<div class="x-sticky-cta-bar" id="cta">Inscris-toi</div><div class="StickyMobileBar" id="m">Mobile</div>
<footer id="f">Pied</footer></body></html>`;

let browser: Browser;
let server: Server;
let origin: string;
let context: BrowserContext;
const requested: string[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    requested.push(req.url ?? "");
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(SITE_PAGE);
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no port");
  origin = `http://127.0.0.1:${address.port}`;
  browser = await launchBrowser();
  context = await browser.newContext();
  await context.addInitScript({ content: await readFile(SCRIPT_PATH, "utf8") });
});
afterAll(async () => {
  await browser?.close();
  await new Promise<void>((ok) => server?.close(() => ok()));
});

async function open(path: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(origin + path);
  await page.waitForLoadState("load");
  return page;
}

const stays = [
  "/vaza/vip",
  "/vaza/vip/",
  "/vaza/vip/anything",
  "/compte/login",
  "/compte/login/reset",
  "/compte/loginx",
  "/api/auth/callback",
  "/vaza/vip?tab=signaux",
];
const redirected = [
  "/",
  "/vaza",
  "/vaza/vipx",
  "/VAZA/VIP",
  "/compte",
  "/api/auth",
  "/blog",
  "/blog?x=1#top",
];

test.each(redirected)("%s is replaced by /vaza/vip", async (path) => {
  const page = await open(path);
  await expect.poll(() => new URL(page.url()).pathname).toBe("/vaza/vip");
  await page.waitForLoadState("load");
  expect(new URL(page.url()).search).toBe("");
  // A replacement: the refused page does not stay in the history (a new tab's about:blank,
  // then /vaza/vip in place of the refused page).
  expect(await page.evaluate(() => history.length)).toBe(2);
  await page.close();
});

test.each(stays)("%s stays and gets the style once", async (path) => {
  const page = await open(path);
  const facts = await page.evaluate(() => {
    const styles = document.querySelectorAll("#qel-desk-css");
    const display = (id: string) => getComputedStyle(document.getElementById(id)!).display;
    return {
      path: location.pathname + location.search,
      count: styles.length,
      text: styles[0]?.textContent,
      last: document.head.lastElementChild?.id,
      header: display("h"),
      footer: display("f"),
      cta: display("cta"),
      mobile: display("m"),
      top: getComputedStyle(document.body).getPropertyValue("--qel-desk-top").trim(),
      intro: getComputedStyle(document.body).getPropertyValue("--qel-desk-intro").trim(),
      padding: getComputedStyle(document.getElementById("s")!).paddingTop,
    };
  });
  expect(facts).toEqual({
    path,
    count: 1,
    text: CSS,
    last: "qel-desk-css",
    header: "none",
    footer: "none",
    cta: "none",
    mobile: "none",
    top: "0px",
    intro: "1.5rem",
    padding: "24px",
  });
  await page.close();
});

test("the observer adds the style again after the head is replaced, never twice", async () => {
  const page = await open("/vaza/vip");
  const counts = await page.evaluate(async () => {
    const tick = () => new Promise((ok) => setTimeout(ok, 0));
    const count = () => document.querySelectorAll("#qel-desk-css").length;
    const out: Record<string, number> = {};
    // Root child-list changes with the style still present add nothing.
    for (let i = 0; i < 5; i++) document.documentElement.append(document.createComment("x"));
    document.body.replaceWith(document.createElement("body"));
    await tick();
    out.afterBodyReplaced = count();
    // A removal inside the head alone does not reach the observer.
    document.getElementById("qel-desk-css")!.remove();
    await tick();
    out.afterRemovalInHead = count();
    // Replacing the head changes the root's child list: the style comes back in the new head.
    document.head.replaceWith(document.createElement("head"));
    await tick();
    out.afterHeadReplaced = count();
    out.inNewHead = document.head.querySelectorAll("#qel-desk-css").length;
    return out;
  });
  expect(counts).toEqual({ afterBodyReplaced: 1, afterRemovalInHead: 0, afterHeadReplaced: 1, inNewHead: 1 });
  await page.close();
});

test("a document without a head gets the style once one appears", async () => {
  const page = await open("/vaza/vip");
  const result = await page.evaluate(async () => {
    const tick = () => new Promise((ok) => setTimeout(ok, 0));
    document.head.remove();
    await tick();
    const withoutHead = document.querySelectorAll("#qel-desk-css").length;
    document.documentElement.prepend(document.createElement("head"));
    await tick();
    return [withoutHead, document.head.querySelectorAll("#qel-desk-css").length];
  });
  expect(result).toEqual([0, 1]);
  await page.close();
});

test("leaves no global behind", async () => {
  const page = await open("/vaza/vip");
  const leaked = await page.evaluate(() =>
    ["VAZA_VIP", "isVazaVip", "isLoginPage", "ensureCss", "boot"].filter((n) => n in window),
  );
  expect(leaked).toEqual([]);
  await page.close();
});
