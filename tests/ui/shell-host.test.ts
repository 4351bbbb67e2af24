import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { type FakeHub, startFakeHub } from "../../tools/fake-hub/fake-hub.mjs";
import { MSG_OWNER_REFUSED, hubCall, isHosted, openSpace } from "../../ui/shell/host";

let hub: FakeHub;
const realFetch = globalThis.fetch;

beforeAll(async () => {
  hub = await startFakeHub({ port: 0, host: "127.0.0.1" });
});
afterAll(async () => {
  await hub?.close();
});
afterEach(() => {
  hub.reset();
  vi.unstubAllGlobals();
  delete (globalThis as { __QEL_HOST__?: unknown }).__QEL_HOST__;
});

/** A plain browser page whose origin relays /hub/* to the fake hub, as the dev server does. */
function browserPage(): void {
  vi.stubGlobal("fetch", (input: string, init?: RequestInit) => {
    expect(input.startsWith("/hub/")).toBe(true);
    return realFetch(hub.origin + input.slice(4), init);
  });
}

describe("hubCall in a plain browser", () => {
  test.each([
    ["a success answer", { json: { ok: 1 } }, { ok: 1 }],
    [
      "status 500 with erreur",
      { status: 500, json: { erreur: "Hub en maintenance." } },
      new Error("Hub en maintenance."),
    ],
    ["status 503 with error only", { status: 503, json: { error: "busy" } }, new Error("busy")],
    [
      "status 502 with neither",
      { status: 502, json: { detail: "x" } },
      new Error("Le service répond avec une erreur (502)."),
    ],
    ["success with an erreur text", { json: { erreur: "Source coupée." } }, new Error("Source coupée.")],
    [
      "success with an erreur object",
      { json: { erreur: { code: 3 } } },
      new Error("La source demandée est indisponible."),
    ],
    ["success with an empty erreur", { json: { erreur: "", data: [] } }, { erreur: "", data: [] }],
    [
      "an unreadable answer",
      { status: 502, body: "<html>Bad gateway</html>", contentType: "text/html" },
      new Error("Le service a renvoyé une réponse illisible. Réessaie dans quelques instants."),
    ],
  ])("%s", async (_name, reply, expected) => {
    browserPage();
    hub.respond("/api/test", reply);
    const call = hubCall("/api/test?x=1");
    if (expected instanceof Error) await expect(call).rejects.toThrow(expected);
    else await expect(call).resolves.toEqual(expected);
  });

  test("GET without a body, POST of the JSON body, both as application/json", async () => {
    browserPage();
    hub.respond("/api/echo", { json: { ok: true } });
    await hubCall("/api/echo");
    await hubCall("/api/echo", { symbol: "EURUSD", lots: 0.1 });
    await hubCall("/api/echo", null);
    const [get, post, nullBody] = hub.requests;
    expect(nullBody?.method).toBe("GET");
    expect([get?.method, get?.path, get?.body]).toEqual(["GET", "/api/echo", ""]);
    expect([post?.method, JSON.parse(post?.body ?? "null")]).toEqual([
      "POST",
      { symbol: "EURUSD", lots: 0.1 },
    ]);
    expect(get?.headers["content-type"]).toBe("application/json");
    expect(post?.headers["content-type"]).toBe("application/json");
  });
});

describe("inside the host", () => {
  test("hubCall goes through hub_request with a null body when none is given", async () => {
    const invoke = vi.fn().mockResolvedValue({ signaux: [] });
    (globalThis as { __QEL_HOST__?: unknown }).__QEL_HOST__ = { invoke };
    expect(isHosted()).toBe(true);
    await expect(hubCall("/api/vaza/vardo-signals")).resolves.toEqual({ signaux: [] });
    await hubCall("/api/vaza/copy-trade", { a: 1 });
    expect(invoke.mock.calls.map((c) => [c[0], c[1]])).toEqual([
      ["hub_request", { path: "/api/vaza/vardo-signals", body: null }],
      ["hub_request", { path: "/api/vaza/copy-trade", body: { a: 1 } }],
    ]);
  });

  test("the host's error text becomes the failure's message", async () => {
    (globalThis as { __QEL_HOST__?: unknown }).__QEL_HOST__ = {
      invoke: () => Promise.reject("Chemin hub invalide."),
    };
    await expect(hubCall("/x")).rejects.toThrow(new Error("Chemin hub invalide."));
    await expect(openSpace("vip")).rejects.toThrow(new Error("Chemin hub invalide."));
  });
});

describe("openSpace in a plain browser", () => {
  test.each([
    ["vip", "https://kestramovila.com/vaza/vip"],
    ["hub", "http://127.0.0.1:8791/"],
    ["studio", "http://127.0.0.1:4466/"],
  ])("%s opens a new tab without a link back", async (space, url) => {
    const open = vi.fn();
    vi.stubGlobal("window", { open, location: { replace: vi.fn() } });
    await openSpace(space);
    expect(open).toHaveBeenCalledWith(url, "_blank", "noopener,noreferrer");
  });

  test("owner is refused on a trader build and the page stays; other names reload the trader page", async () => {
    const replace = vi.fn();
    vi.stubGlobal("window", { open: vi.fn(), location: { replace } });
    await expect(openSpace("owner")).rejects.toThrow(MSG_OWNER_REFUSED);
    expect(MSG_OWNER_REFUSED).toBe("Cet espace est réservé à l'équipe KESTRAMOVILA.");
    expect(replace).not.toHaveBeenCalled();
    await openSpace("local-journal");
    expect(replace).toHaveBeenCalledWith("/index.html");
  });
});
