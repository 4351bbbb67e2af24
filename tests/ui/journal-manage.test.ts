// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, test, vi } from "vitest";
import {
  MSG_MANUAL_DATE,
  MSG_MANUAL_FUTURE,
  MSG_MANUAL_LOTS,
  MSG_MANUAL_SUM,
  MSG_MANUAL_SYMBOL,
  MSG_MANUAL_TICKET,
  MSG_MANUAL_TICKET_TAKEN,
  type ManualInput,
  manualTrade,
} from "../../ui/journal/manual";
import { journalView } from "../../ui/journal/view";
import { showInBody } from "./fixtures/show-view";
import { getState, markStorageReady } from "../../ui/store/state";
import { type Trade, type Workspace, validateWorkspace } from "../../ui/store/workspace";
import { makeTrade, setView } from "./fixtures/trades";

const entry: ManualInput = {
  kind: "sell",
  closedAt: "2026-03-02T14:05",
  symbol: " XAUUSD ",
  lots: "0,5",
  profit: "120,40",
  commission: "-3,5",
  swap: "",
  fee: "-0.1",
  ticket: "",
};
const now = new Date("2026-03-02T15:00:00.000Z");

describe("an operation entered by hand", () => {
  test("is built like an imported row and marked manual", () => {
    const trade = manualTrade(entry, "acc", new Set([`acc:manual:${now.getTime()}`]), now);
    expect(trade).toMatchObject({
      id: `acc:manual:${now.getTime() + 1}`,
      ticket: String(now.getTime() + 1),
      symbol: "XAUUSD",
      side: "sell",
      kind: "close",
      closedAt: "2026-03-02T14:05:00",
      lots: 0.5,
      profit: 120.4,
      commission: -3.5,
      swap: 0,
      fee: -0.1,
      net: 116.8,
      source: "Saisie manuelle",
      importedAt: "2026-03-02T15:00:00.000Z",
      manual: true,
    });
    const cash = manualTrade(
      { ...entry, kind: "cash", symbol: "", lots: "", profit: "1000", ticket: "42" },
      "acc",
      new Set(),
      now,
    );
    // The broker's clock may run ahead of the machine's: a close a few hours ahead is taken.
    expect(manualTrade({ ...entry, closedAt: "2026-03-03T02:00" }, "acc", new Set(), now).closedAt).toBe(
      "2026-03-03T02:00:00",
    );
    expect(cash).toMatchObject({
      id: "acc:manual:42",
      symbol: "Mouvement de fonds",
      side: "",
      kind: "cash",
      lots: 0,
      net: 996.4,
    });
  });

  test.each([
    ["a withdrawal", "cash", "withdrawal", "withdrawal"],
    ["a cash row of no said kind", "cash", "", undefined],
    ["a cash row of a kind the journal does not know", "cash", "bonus", undefined],
    ["a close, whatever the picker says", "buy", "deposit", undefined],
  ] as const)("%s keeps its kind as chosen", (_name, kind, cashKind, kept) => {
    const trade = manualTrade({ ...entry, kind, cashKind, ticket: "7" }, "acc", new Set(), now);
    expect(trade.cashKind).toBe(kept);
    expect("cashKind" in trade).toBe(kept !== undefined);
  });

  test.each([
    ["no date", { closedAt: "" }, MSG_MANUAL_DATE],
    ["a date that does not exist", { closedAt: "2026-02-30T10:00" }, MSG_MANUAL_DATE],
    ["no instrument", { symbol: "  " }, MSG_MANUAL_SYMBOL],
    ["zero lots", { lots: "0" }, MSG_MANUAL_LOTS],
    ["unreadable lots", { lots: "beaucoup" }, MSG_MANUAL_LOTS],
    ["an unreadable amount", { commission: "trois" }, "« Commission » n’est pas un montant lisible."],
    [
      "amounts whose sum is not finite",
      { profit: "1" + "0".repeat(308), swap: "1" + "0".repeat(308) },
      MSG_MANUAL_SUM,
    ],
    ["a ticket with letters", { ticket: "12a" }, MSG_MANUAL_TICKET],
    ["a ticket already entered", { ticket: "7" }, MSG_MANUAL_TICKET_TAKEN],
    // More than a day past the machine's clock, in any time zone.
    ["a close in the future", { closedAt: "2026-03-04T10:00" }, MSG_MANUAL_FUTURE],
  ])("is refused with %s", (_name, change, message) => {
    expect(() => manualTrade({ ...entry, ...change }, "acc", new Set(["acc:manual:7"]), now)).toThrow(
      message,
    );
  });
});

function workspace(trades: Trade[]): Workspace {
  return {
    version: 1,
    accounts: [
      { id: "acc", name: "Compte", broker: "", currency: "EUR", type: "real", initialBalance: null },
    ],
    trades,
    imports: [],
    selectedAccount: "acc",
    checklist: {},
  };
}

const tagged = (ticket: string, tags: string[]) => ({ ...makeTrade({ ticket }), tags });
const tickets = () =>
  [...document.querySelectorAll("#page-body tbody tr small")]
    .filter((s) => s.textContent?.startsWith("#"))
    .map((s) => s.textContent);

beforeEach(() => {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
  setView({ periodFrom: "", periodTo: "", journalSearch: "", journalKind: "all", journalTag: "" });
});

describe("journal", () => {
  test("the tag filter lists the account's tags and keeps only the tagged rows; the search reads tags too", () => {
    markStorageReady(
      workspace([tagged("1", ["Breakout"]), tagged("2", ["news"]), makeTrade({ ticket: "3" })]),
    );
    showInBody(journalView);
    const select = document.getElementById("journal-tag") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["Tous les tags", "Breakout", "news"]);
    select.value = "Breakout";
    select.dispatchEvent(new Event("change"));
    expect(tickets()).toEqual(["#1"]);
    expect(document.querySelector(".journal-toolbar .muted")?.textContent).toBe("1 ligne");
    setView({ journalTag: "", journalSearch: "NEWS" });
    expect(tickets()).toEqual(["#2"]);
  });

  test("saisir une opération: a refused form stays open, a valid one adds a manual row", async () => {
    markStorageReady(workspace([]));
    vi.spyOn(HTMLDialogElement.prototype, "showModal").mockImplementation(function (this: HTMLDialogElement) {
      this.setAttribute("open", "");
    });
    showInBody(journalView);
    (document.getElementById("add-trade") as HTMLButtonElement).click();
    const form = document.getElementById("manual-form") as HTMLFormElement;
    const set = (name: string, value: string) =>
      ((form.querySelector(`[name="${name}"]`) as HTMLInputElement).value = value);
    // The date as the trader typed it in the date field, committed by the submission.
    (form.querySelector("qel-date-field input") as HTMLInputElement).value = "02/03/2026 14:05:07";
    set("symbol", "EURUSD");
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    expect(document.querySelector(".toast.error")?.textContent).toBe(MSG_MANUAL_LOTS);
    set("lots", "1");
    set("profit", "-25");
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    await vi.waitFor(() => expect(getState().workspace.trades).toHaveLength(1));
    expect(getState().workspace.trades[0]).toMatchObject({
      symbol: "EURUSD",
      side: "buy",
      net: -25,
      manual: true,
      closedAt: "2026-03-02T14:05:07",
    });
    expect(validateWorkspace(getState().workspace)).toEqual(getState().workspace);
    expect(document.querySelector(".toast:not(.error)")?.textContent).toBe("Opération ajoutée au journal.");
    expect(document.querySelector("#page-body tbody .badge.gold")?.textContent).toBe("Saisie manuelle");
  });

  test("a hand-entered cash movement takes its kind from the picker, and the search finds it by that word", async () => {
    markStorageReady(workspace([tagged("1", [])]));
    vi.spyOn(HTMLDialogElement.prototype, "showModal").mockImplementation(function (this: HTMLDialogElement) {
      this.setAttribute("open", "");
    });
    showInBody(journalView);
    (document.getElementById("add-trade") as HTMLButtonElement).click();
    const form = document.getElementById("manual-form") as HTMLFormElement;
    const picker = form.querySelector("#manual-cash-kind") as HTMLElement;
    expect(picker.hidden).toBe(true);
    const kind = form.querySelector('select[name="kind"]') as HTMLSelectElement;
    kind.value = "cash";
    kind.dispatchEvent(new Event("change"));
    expect(picker.hidden).toBe(false);
    const choice = picker.querySelector("select") as HTMLSelectElement;
    expect([...choice.options].map((o) => o.textContent)).toEqual([
      "Non précisée",
      "Dépôt",
      "Retrait",
      "Financement",
      "Intérêts",
      "Dividende",
      "Crédit",
      "Correction",
    ]);
    choice.value = "withdrawal";
    (form.querySelector("qel-date-field input") as HTMLInputElement).value = "02/03/2026 14:05:07";
    (form.querySelector('[name="profit"]') as HTMLInputElement).value = "-500";
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    await vi.waitFor(() => expect(getState().workspace.trades).toHaveLength(2));
    const added = getState().workspace.trades.find((t) => t.manual);
    expect(added).toMatchObject({ kind: "cash", cashKind: "withdrawal", net: -500 });
    expect(validateWorkspace(getState().workspace)).toEqual(getState().workspace);
    setView({ journalSearch: "retrait" });
    expect(tickets()).toEqual([`#${added?.ticket}`]);
    setView({ journalSearch: "Dépôt" });
    expect(tickets()).toEqual([]);
  });
});
