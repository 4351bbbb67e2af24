// The fake hub used by the browser and real-host tests: defaults, overrides, misbehaviour and
// the request log must hold, or every test built on it proves nothing.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { request } from "node:http";
import { startFakeHub, type FakeHub } from "../../tools/fake-hub/fake-hub.mjs";

interface RawAnswer {
  status: number;
  headersAt: number;
  endAt: number;
  body: Buffer;
}

function send(
  origin: string,
  method: string,
  path: string,
  body?: string,
  headers: Record<string, string> = {},
) {
  return new Promise<RawAnswer>((resolve, reject) => {
    const started = Date.now();
    const req = request(origin + path, { method, headers }, (res) => {
      const headersAt = Date.now() - started;
      const chunks: Buffer[] = [];
      res.on("data", (c: Buffer) => chunks.push(c));
      res.on("end", () =>
        resolve({
          status: res.statusCode ?? 0,
          headersAt,
          endAt: Date.now() - started,
          body: Buffer.concat(chunks),
        }),
      );
    });
    req.on("error", reject);
    req.end(body);
  });
}

describe("fake hub", () => {
  let hub: FakeHub;
  beforeAll(async () => {
    hub = await startFakeHub({ port: 0 });
  });
  afterAll(async () => {
    await hub.close();
  });
  beforeEach(() => hub.reset());

  it("serves fixtures, refuses unknown paths and wrong methods with an erreur", async () => {
    const signals = await send(hub.origin, "GET", "/api/vaza/vardo-signals");
    expect(signals.status).toBe(200);
    expect(Array.isArray(JSON.parse(signals.body.toString()).signals)).toBe(true);
    const history = await send(hub.origin, "GET", "/api/vaza/copy-history?member=42");
    expect(JSON.parse(history.body.toString()).rows.length).toBeGreaterThan(0);
    const unknown = await send(hub.origin, "GET", "/api/vaza/nope");
    expect(unknown.status).toBe(404);
    expect(typeof JSON.parse(unknown.body.toString()).erreur).toBe("string");
    const wrongMethod = await send(hub.origin, "GET", "/api/vaza/copy-trade");
    expect(wrongMethod.status).toBe(405);
  });

  it("records method, path with query, headers and body", async () => {
    await send(hub.origin, "POST", "/api/vaza/vaza-shell", '{"item_id":7}', {
      "content-type": "application/json",
      "x-vaza-confirm": "yes",
    });
    expect(hub.requests).toHaveLength(1);
    const [r] = hub.requests;
    expect(r).toMatchObject({ method: "POST", path: "/api/vaza/vaza-shell", body: '{"item_id":7}' });
    expect(r?.headers["x-vaza-confirm"]).toBe("yes");
    await send(hub.origin, "GET", "/api/vaza/copy-history?member=a%20b");
    expect(hub.requests[1]?.path).toBe("/api/vaza/copy-history?member=a%20b");
  });

  it("applies overrides by exact path or prefix, newest first, once only when asked", async () => {
    hub.respond("/api/vaza/*", { status: 502, json: { error: "bad gateway" } });
    hub.respond("/api/vaza/probe", { status: 500, json: { erreur: "Sonde en panne." }, once: true });
    const first = await send(hub.origin, "GET", "/api/vaza/probe?x=1");
    expect([first.status, JSON.parse(first.body.toString()).erreur]).toEqual([500, "Sonde en panne."]);
    const second = await send(hub.origin, "GET", "/api/vaza/probe");
    expect(second.status).toBe(502);
    hub.respond("/api/vaza/funnel", { body: Buffer.from([0x7b, 0xff, 0x7d]), contentType: "text/html" });
    expect([...(await send(hub.origin, "GET", "/api/vaza/funnel")).body]).toEqual([0x7b, 0xff, 0x7d]);
  });

  it("delays the headers, or sends them and stalls the body", async () => {
    hub.respond("/slow", { delayMs: 300, json: {} });
    hub.respond("/stall", { stallBodyMs: 1500, json: { a: 1 } });
    const slow = await send(hub.origin, "GET", "/slow");
    expect(slow.headersAt).toBeGreaterThanOrEqual(290);
    const stall = await send(hub.origin, "GET", "/stall");
    // The headers come well before the stalled body, however late a loaded machine runs them.
    expect(stall.endAt - stall.headersAt).toBeGreaterThanOrEqual(750);
    expect(stall.endAt).toBeGreaterThanOrEqual(1490);
    expect(stall.body.toString()).toBe('{"a":1}');
  });

  it("is driven over HTTP by tests in another process", async () => {
    await send(
      hub.origin,
      "POST",
      "/__fake/respond",
      JSON.stringify({ path: "/api/vaza/services", reply: { status: 503, bodyBase64: "PGh0bWw+" } }),
    );
    const answer = await send(hub.origin, "GET", "/api/vaza/services");
    expect([answer.status, answer.body.toString()]).toEqual([503, "<html>"]);
    const log = JSON.parse((await send(hub.origin, "GET", "/__fake/requests")).body.toString());
    expect(log.map((r: { path: string }) => r.path)).toEqual(["/api/vaza/services"]);
    await send(hub.origin, "POST", "/__fake/reset");
    expect((await send(hub.origin, "GET", "/api/vaza/services")).status).toBe(200);
  });
});
