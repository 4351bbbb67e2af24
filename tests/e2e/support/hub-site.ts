// A test file's fake hub, static server and browser. Kept apart from browser.ts, which the
// benchmarks bundle: bundled into a script, the fake hub's own command-line start would run.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { startFakeHub, type FakeHub } from "../../../tools/fake-hub/fake-hub.mjs";
import { launchBrowser, startStaticServer, type StaticServer } from "./browser";

/**
 * A fake hub on a free loopback port, a static server of dist/ relaying /hub to it, and one
 * Chromium, for a test file: started before its first test and closed after its last. Read them
 * inside tests and hooks only.
 */
export function useHubSite(): {
  readonly hub: FakeHub;
  readonly server: StaticServer;
  readonly browser: Browser;
} {
  let site: { hub: FakeHub; server: StaticServer; browser: Browser } | undefined;
  beforeAll(async () => {
    const hub = await startFakeHub({ port: 0 });
    const server = await startStaticServer({ hubOrigin: hub.origin });
    site = { hub, server, browser: await launchBrowser() };
  });
  afterAll(async () => {
    await site?.browser.close();
    await site?.server.close();
    await site?.hub.close();
  });
  const started = () => {
    if (!site) throw new Error("the hub, the server and the browser start in beforeAll");
    return site;
  };
  return {
    get hub() {
      return started().hub;
    },
    get server() {
      return started().server;
    },
    get browser() {
      return started().browser;
    },
  };
}
