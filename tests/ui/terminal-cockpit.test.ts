// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

const hub = vi.hoisted(() => ({
  calls: [] as string[],
  answer: (_path: string): Promise<unknown> => Promise.resolve({}),
}));
vi.mock("../../ui/shell/host", () => ({
  hubCall: (path: string) => {
    hub.calls.push(path);
    return hub.answer(path);
  },
}));

import { destroyV3, getActiveSymbol, homeV3 } from "../../ui/terminal/index";
import { routeTable } from "../../ui/app/routes";

const $ = (selector: string) => document.querySelector(selector);
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
const flush = () =>
  new Promise<void>((resolve) => queueMicrotask(resolve)).then(() => vi.advanceTimersByTimeAsync(0));

beforeEach(() => {
  vi.useFakeTimers();
  hub.calls = [];
  hub.answer = (path) =>
    Promise.resolve(
      path.endsWith("vardo-signals")
        ? { signals: [{ id: 1, symbol: "XAUUSD", side: "buy", status: "OPEN", ts: 1_765_793_100 }] }
        : { total: 2, actifs: 1, par_statut: { DEMANDE: 1, EXECUTE: 1 } },
    );
  document.body.innerHTML =
    '<main id="content"><div id="page-body"><p>avant</p></div></main><div id="toasts"></div>';
});
afterEach(() => {
  destroyV3();
  vi.useRealTimers();
});

describe("terminal lifecycle", () => {
  test("builds the cockpit with every price area saying no feed is connected", async () => {
    await homeV3(routeTable, false);
    expect(document.body.classList.contains("v3-mode")).toBe(true);
    expect(document.querySelectorAll(".v3-topbar")).toHaveLength(1);
    expect(texts(".v3-pill")).toEqual(routeTable.map((r) => r.label));
    expect($(".cmd-palette")).not.toBeNull();
    expect(
      $("#page-body > .v3-shell #v3-ticker-host #v3-ticker-strip .ticker-strip .ticker-nodata .txt")!
        .textContent,
    ).toBe("Pas de flux prix en direct");
    expect($(".col-head")!.textContent).toBe("Watchlist · Marché");
    expect(document.querySelectorAll("#v3-wl .wl-row")).toHaveLength(12);
    expect(texts("#v3-wl .wl-row.active strong")).toEqual(["XAUUSD"]);
    expect($("#v3-chart .candle-chart")!.getAttribute("style")).toContain("height: 320px");
    expect($("#v3-chart .tf-btn.active")!.textContent).toBe("M5");
    expect($("#v3-chart .candle-layer")!.textContent).toContain("symbole: XAUUSD");
    expect($("#v3-info h4")!.textContent).toBe("XAUUSD · Symbole sélectionné");
    expect(texts("#v3-info .kv")).toEqual([
      "Providernon branché",
      "SourceNoDataProvider",
      "Endpoint—",
      "Dernière maj—",
    ]);
    expect($("#v3-info .nd-title")!.textContent).toBe("Prix, carnet d'ordres et Time & Sales indisponibles");
    await flush();
    expect(hub.calls.sort()).toEqual(["/api/vaza/copy-performance", "/api/vaza/vardo-signals"]);
    expect(texts("#v3-dash .v3-section-title")).toEqual([
      "Signaux Vardo 1 publié",
      "Demandes de copie 2 enregistrées · 1 en cours",
    ]);
  });

  test("the dashboard asks again every 30 s", async () => {
    await homeV3(routeTable, false);
    await flush();
    expect(hub.calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(hub.calls).toHaveLength(4);
  });

  test("qel:select-symbol makes a catalogue symbol active with a toast; other ids change nothing", async () => {
    await homeV3(routeTable, false);
    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: { symbol: "NOPE" } }));
    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: null }));
    expect(texts("#toasts .toast")).toEqual([]);
    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: { symbol: "EURUSD" } }));
    expect(texts("#toasts .toast.info")).toEqual(["EURUSD sélectionné"]);
    expect(texts("#v3-wl .wl-row.active strong")).toEqual(["EURUSD"]);
    expect($("#v3-chart .candle-layer")!.textContent).toContain("symbole: EURUSD");
    expect($("#v3-info h4")!.textContent).toBe("EURUSD · Symbole sélectionné");
  });

  test("leaving leaves nothing running; the active symbol survives a return", async () => {
    await homeV3(routeTable, false);
    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: { symbol: "BTCUSD" } }));
    await flush();
    destroyV3();
    await vi.advanceTimersByTimeAsync(7000); // lets the toast go
    expect(vi.getTimerCount()).toBe(0);
    expect(document.body.classList.contains("v3-mode")).toBe(false);
    expect($(".v3-topbar") ?? $(".cmd-palette") ?? $("#v3-ticker-strip")).toBeNull();
    const calls = hub.calls.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(hub.calls).toHaveLength(calls);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true }));
    expect($(".cmd-palette")).toBeNull();
    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: { symbol: "EURUSD" } }));
    expect(getActiveSymbol()).toBe("BTCUSD");
    await homeV3(routeTable, false);
    expect(texts("#v3-wl .wl-row.active strong")).toEqual(["BTCUSD"]);
  });

  test("building again keeps one top bar and palette and replaces the rest", async () => {
    await homeV3(routeTable, false);
    const bar = $(".v3-topbar");
    const palette = $(".cmd-palette");
    await homeV3(routeTable, false);
    expect(document.querySelectorAll(".v3-topbar")).toHaveLength(1);
    expect($(".v3-topbar")).toBe(bar);
    expect($(".cmd-palette")).toBe(palette);
    expect(document.querySelectorAll(".ticker-strip")).toHaveLength(1);
    destroyV3();
    await vi.advanceTimersByTimeAsync(100);
    expect(vi.getTimerCount()).toBe(0);
  });

  test("leaving while the ticker module loads stops the build; late hub answers are dropped", async () => {
    let release: (value: unknown) => void = () => {};
    hub.answer = () => new Promise((resolve) => (release = resolve));
    const building = homeV3(routeTable, false);
    destroyV3();
    await building;
    expect($(".ticker-strip")).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    const dash = $("#v3-dash")!;
    release({ signals: [{ symbol: "X" }] });
    await flush();
    expect(dash.innerHTML).toBe("");
  });
});
