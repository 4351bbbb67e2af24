// The member space's feed tab inside the real host (WebKitGTK under Xvfb): the page reaches the
// hub through the host's hub_request; the test build talks to the fake hub on the free port it
// took (QEL_TEST_HUB_URL), so a hub already running on 127.0.0.1:8791 is never in the way. Needs the test build of the host
// (build-test/src/qel-vaza, or QEL_VAZA_BINARY).
import { afterAll, beforeAll, expect, test } from "vitest";
import { execFile } from "node:child_process";
import { existsSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { startFakeHub, type FakeHub } from "../../tools/fake-hub/fake-hub.mjs";
import { SCREENSHOT_DIR } from "./support/browser";

const ROOT = resolve(import.meta.dirname, "../..");
const BINARY = process.env.QEL_VAZA_BINARY ?? join(ROOT, "build-test/src/qel-vaza");
const hostBuilt = existsSync(BINARY) && statSync(BINARY).size > 0;

let hub: FakeHub | undefined;

beforeAll(async () => {
  if (hostBuilt) hub = await startFakeHub({ port: 0, host: "127.0.0.1" });
});
afterAll(async () => {
  await hub?.close();
});

test.skipIf(!hostBuilt)(
  "the feed tab in the real host, healthy then failing",
  { timeout: 150_000 },
  async () => {
    const run = promisify(execFile);
    const { stdout } = await run(
      "python3",
      [
        join(ROOT, "tests/e2e/fixtures/member/host_feed.py"),
        BINARY,
        hub!.origin,
        join(SCREENSHOT_DIR, "member-feed-host.png"),
      ],
      { timeout: 140_000, env: { ...process.env, GTK_A11Y: "none" } },
    );
    const lines = stdout.trim().split("\n");
    const result = JSON.parse(lines[lines.length - 1] ?? "{}") as {
      healthy: { text: string; rows: number; hosted: boolean };
      failing: { text: string; bold: number };
    };
    expect(result.healthy.hosted).toBe(true);
    expect(result.healthy.rows).toBe(3);
    expect(result.healthy.text).toContain("3 signaux");
    expect(result.healthy.text).toContain("XAUUSD");
    expect(
      hub!.requests.filter((r) => r.method === "GET" && r.path === "/api/vaza/vardo-signals").length,
    ).toBeGreaterThanOrEqual(2);
    // The hub's error text, relayed by the host, is shown as text.
    expect(result.failing.text).toContain("Feed indisponible — vérifie que le hub local tourne (:8791).");
    expect(result.failing.text).toContain("Source <b>illisible</b>.");
    expect(result.failing.bold).toBe(0);
  },
);
