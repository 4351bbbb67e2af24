// @vitest-environment happy-dom
// Importing candle files from the page: the review (symbol and period confirmed or corrected,
// refused files named, nothing kept until saved), dropped files sorted by content, and the list
// of what is stored in « Sauvegarde & données ».
import "fake-indexeddb/auto";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, test, vi } from "vitest";

const OWN = resolve(import.meta.dirname, "fixtures/candles");
const fixture = (name: string, as = name) => new File([readFileSync(resolve(OWN, name))], as);

type Modules = typeof import("../../ui/candles/import-dialog") &
  typeof import("../../ui/candles/database") &
  typeof import("../../ui/candles/drop") &
  typeof import("../../ui/candles/stored-panel");

let m: Modules;
beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  document.body.innerHTML = `<dialog id="dialog"></dialog><div id="toasts"></div><section id="panel"></section>`;
  m = {
    ...(await import("../../ui/candles/import-dialog")),
    ...(await import("../../ui/candles/database")),
    ...(await import("../../ui/candles/drop")),
    ...(await import("../../ui/candles/stored-panel")),
  };
});

const dialog = () => document.getElementById("dialog") as HTMLDialogElement;
const click = (selector: string) => dialog().querySelector<HTMLElement>(selector)!.click();

describe("the review", () => {
  test("offers each file's symbol and period, names the refused ones, and keeps the corrected series", async () => {
    const broken = new File(["2024.01.02,00:15,1,1,1,1,5\n2024.01.02,00:00,1,1,1,1,5\n"], "GBPUSD15.csv");
    await m.importCandleFiles([fixture("GBPUSD240.hst"), broken, fixture("EURUSD15.csv", "export.csv")]);
    const rows = [...dialog().querySelectorAll<HTMLElement>("tbody tr")];
    expect(rows.map((r) => r.querySelector<HTMLInputElement>(".candle-symbol")!.value)).toEqual([
      "GBPUSD",
      "export",
    ]);
    // The option marked selected (happy-dom's select.value does not follow that mark, browsers do).
    const marked = rows.map((r) => r.querySelector(".candle-period option[selected]")?.getAttribute("value"));
    // The export's name says no period: its bars, 15 minutes apart, do.
    expect(marked).toEqual(["240", "15"]);
    for (const [i, row] of rows.entries())
      row.querySelector<HTMLSelectElement>(".candle-period")!.value = marked[i]!;
    expect(rows[0]!.textContent).toContain("MT4 .hst (400)");
    expect(rows[0]!.textContent).toContain("01/01/2024 00:00");
    expect(dialog().querySelector(".candle-refused")?.textContent).toContain(
      "« GBPUSD15.csv », ligne 2 : l’heure 2024-01-02 00:00 ne suit pas celle de la barre précédente (2024-01-02 00:15).",
    );

    rows[1]!.querySelector<HTMLSelectElement>(".candle-period")!.value = "60";
    click("#candle-save");
    expect(dialog().querySelector(".candle-review-error")?.textContent).toBe(
      "« export.csv » a des barres à 15 min d’intervalle : elles ne peuvent pas être des barres H1. Choisis la période du fichier.",
    );
    expect(await m.storedCandles.list()).toEqual([]);

    rows[1]!.querySelector<HTMLInputElement>(".candle-symbol")!.value = "eurusd.pro";
    rows[1]!.querySelector<HTMLSelectElement>(".candle-period")!.value = "15";
    click("#candle-save");
    await vi.waitFor(() => expect(dialog().open).toBe(false));
    expect((await m.storedCandles.list()).map((s) => [s.instrument, s.symbol, s.period, s.bars])).toEqual([
      ["EURUSD", "eurusd.pro", 15, 3],
      ["GBPUSD", "GBPUSD", 240, 3],
    ]);
    expect(document.getElementById("toasts")?.textContent).toBe(
      "Historique enregistré : GBPUSD H4 (3 barres), EURUSD M15 (3 barres).",
    );
  });

  test("a saved series takes the instrument the trader's corrections give its symbol", async () => {
    const { markStorageReady } = await import("../../ui/store/state");
    const { oneAccountWorkspace } = await import("./fixtures/trades");
    // The broker's "GER40" history, for trades the trader matched to "DE40".
    markStorageReady({ ...oneAccountWorkspace([]), instrumentCorrections: { GER40: "DE40" } });
    await m.importCandleFiles([fixture("GBPUSD240.hst"), fixture("EURUSD15.csv", "export.csv")]);
    const rows = [...dialog().querySelectorAll<HTMLElement>("tbody tr")];
    rows[0]!.querySelector<HTMLInputElement>(".candle-symbol")!.value = "ger40";
    rows[1]!.querySelector<HTMLInputElement>(".candle-symbol")!.value = "EURUSD";
    for (const row of rows) {
      const select = row.querySelector<HTMLSelectElement>(".candle-period")!;
      select.value = select.querySelector("option[selected]")!.getAttribute("value")!;
    }
    click("#candle-save");
    await vi.waitFor(() => expect(dialog().open).toBe(false));
    expect((await m.storedCandles.list()).map((s) => [s.instrument, s.symbol])).toEqual([
      ["DE40", "ger40"],
      ["EURUSD", "EURUSD"],
    ]);
  });

  test("a symbol or a period left empty is asked for; only refused files offer nothing to save", () => {
    const outcomes = [
      { kind: "refused", name: "a<b>.hst", message: "« a<b>.hst » : version d’historique 3 inconnue" },
    ] as const;
    const el = document.createElement("div");
    el.innerHTML = m.reviewMarkup(outcomes);
    expect(el.querySelector("#candle-save")).toBeNull();
    expect(el.querySelector(".candle-refused li")?.textContent).toBe(outcomes[0].message);
    expect(el.innerHTML).not.toContain("<b>");
    const read = { kind: "read", file: { name: "x.csv", columns: {} } } as never;
    expect(m.confirmedSeries([read], new Map([[0, { symbol: "  ", period: "60" }]]))).toBe(
      "Indique le symbole de « x.csv ».",
    );
    expect(m.confirmedSeries([read], new Map([[0, { symbol: "EURUSD", period: "" }]]))).toBe(
      "Choisis la période de « x.csv ».",
    );
  });
});

describe("dropped files", () => {
  test("are sorted by their first bytes, whatever their names", async () => {
    const report = new File(
      ["<html><body><table><tr><td>Deal</td></tr></table></body></html>"],
      "EURUSD60.csv",
    );
    const { candles, others } = await m.sortDropped([
      fixture("GBPUSD240.hst", "history.bin"),
      report,
      fixture("EURUSD15.csv", "bars.txt"),
    ]);
    expect(candles.map((f) => f.name)).toEqual(["history.bin", "bars.txt"]);
    expect(others.map((f) => f.name)).toEqual(["EURUSD60.csv"]);
  });
});

describe("drops on the window", () => {
  // A drop event as the engines give them: files (Chromium), or only addresses (WebKitGTK).
  function drop(target: EventTarget, types: string[], files: File[] = [], takenBefore = false): DragEvent {
    const event = new Event("drop", { cancelable: true }) as DragEvent;
    Object.defineProperty(event, "dataTransfer", { value: { types, files } });
    if (takenBefore) event.preventDefault();
    target.dispatchEvent(event);
    return event;
  }
  const listening = (): EventTarget => {
    const target = new EventTarget();
    m.listenForDroppedFiles(target as Window);
    return target;
  };
  const toasts = () => document.getElementById("toasts")!.textContent;

  test.each([
    ["addresses only", ["text/uri-list"], true],
    ["text", ["text/plain"], false],
  ])("%s: taken from the engine when it could replace the page", (_, types, taken) => {
    expect(drop(listening(), types).defaultPrevented).toBe(taken);
    expect(toasts()).toBe(taken ? m.MSG_DROP_UNREAD_FILES : "");
  });

  test("a drop already taken nearer its target is left alone", async () => {
    drop(listening(), ["Files"], [new File(["\x89PNG"], "capture.png")], true);
    await new Promise((done) => setTimeout(done, 20));
    expect(toasts()).toBe("");
  });
});

describe("the stored list in the desktop application", () => {
  test("does not offer a drop its engine cannot hand over", () => {
    (globalThis as { __QEL_HOST__?: unknown }).__QEL_HOST__ = { invoke: () => Promise.resolve(null) };
    try {
      expect(m.storedMarkup([])).not.toContain(m.CANDLES_DROP_HINT);
    } finally {
      delete (globalThis as { __QEL_HOST__?: unknown }).__QEL_HOST__;
    }
  });
});

describe("the stored list", () => {
  test("lists each series and deletes one after its confirmation", async () => {
    const panel = document.getElementById("panel")!;
    m.mountStoredCandles(panel);
    await vi.waitFor(() => expect(panel.textContent).toContain("Aucun historique importé."));
    expect(panel.textContent).toContain(m.CANDLES_NOT_IN_BACKUP);
    expect(panel.textContent).toContain(m.CANDLES_DROP_HINT);
    const columns = (n: number) => ({
      time: Float64Array.from({ length: n }, (_, i) => 1704067200 + 3600 * i),
      open: new Float64Array(n).fill(1),
      high: new Float64Array(n).fill(1),
      low: new Float64Array(n).fill(1),
      close: new Float64Array(n).fill(1),
      volume: new Float64Array(n),
    });
    await m.saveCandles([
      { instrument: "EURUSD", symbol: "EURUSD", period: 60, digits: 5, columns: columns(30) },
      { instrument: "XAUUSD", symbol: "XAUUSDm", period: 60, digits: 2, columns: columns(2) },
    ]);
    await vi.waitFor(() => expect(panel.querySelectorAll("tbody tr")).toHaveLength(2));
    const cells = [...panel.querySelectorAll("tbody tr")].map((r) =>
      [...r.querySelectorAll("td")].slice(0, 6).map((c) => c.textContent),
    );
    expect(cells).toEqual([
      ["EURUSD", "H1", "01/01/2024 00:00", "02/01/2024 05:00", "30", "1 Ko"],
      ["XAUUSD (XAUUSDm)", "H1", "01/01/2024 00:00", "01/01/2024 01:00", "2", "0 Ko"],
    ]);
    expect(panel.querySelector(".candle-note")?.textContent).toBe(
      "32 barres sur 5\u202f000\u202f000 possibles · 2 Ko.",
    );

    panel.querySelector<HTMLElement>(".candle-delete")!.click();
    expect(dialog().querySelector("h2")?.textContent).toBe("Supprimer l’historique EURUSD H1 ?");
    click("#candle-confirm-delete");
    await vi.waitFor(() => expect(panel.querySelectorAll("tbody tr")).toHaveLength(1));
    expect((await m.storedCandles.list()).map((s) => s.instrument)).toEqual(["XAUUSD"]);
  });
});
