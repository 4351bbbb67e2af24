// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { MSG_BAD_RISK, readRisk } from "../../ui/journal/risk";
import { openTradeDetail } from "../../ui/journal/detail";
import { linkCandidates, openLinkDialog } from "../../ui/calculator/link-trade";
import { getState, markStorageReady } from "../../ui/store/state";
import { MSG_BAD_TRADE, type Trade, type Workspace, workspaceProblem } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";

function workspace(trades: Trade[]): Workspace {
  return {
    version: 1,
    accounts: [
      { id: "acc", name: "Compte", broker: "", currency: "EUR", type: "real", initialBalance: null },
      { id: "b", name: "Autre", broker: "", currency: "USD", type: "real", initialBalance: null },
    ],
    trades,
    imports: [],
    selectedAccount: "acc",
    checklist: {},
  };
}

beforeEach(() => {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
  vi.spyOn(HTMLDialogElement.prototype, "showModal").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const submit = (id: string) =>
  (document.getElementById(id) as HTMLFormElement).dispatchEvent(new Event("submit", { cancelable: true }));
const toastText = () => document.getElementById("toasts")?.textContent ?? "";

describe("planned risk", () => {
  test.each([
    ["", null],
    ["  ", null],
    ["50", 50],
    ["12,5", 12.5],
    ["1 250.75", 1250.75],
  ])("typed %o reads as %o", (text, value) => {
    expect(readRisk(text)).toBe(value);
  });

  test.each(["0", "-3", "abc", "1e400"])("typed %o is refused", (text) => {
    expect(() => readRisk(text)).toThrow(MSG_BAD_RISK);
  });

  test.each([
    ["null (every record made before it)", null, null],
    ["absent", undefined, null],
    ["an amount", 25, null],
    ["0", 0, MSG_BAD_TRADE],
    ["negative", -5, MSG_BAD_TRADE],
    ["text", "10", MSG_BAD_TRADE],
  ])("a stored risk that is %s: %o", (_name, risk, problem) => {
    const trade: Record<string, unknown> = { ...makeTrade({ ticket: "1" }), risk };
    if (risk === undefined) delete trade.risk;
    expect(workspaceProblem(workspace([trade as unknown as Trade]))).toBe(problem);
  });

  test("the detail dialog saves the typed risk, refuses a wrong one, and has none for a cash row", async () => {
    markStorageReady(
      workspace([makeTrade({ ticket: "1", net: -40 }), makeTrade({ ticket: "2", kind: "cash", net: 100 })]),
    );
    openTradeDetail("acc:position:1");
    const risk = () =>
      document.querySelector<HTMLInputElement>('#note-form input[name="risk"]') as HTMLInputElement;
    expect(risk().closest("label")?.textContent).toContain("Risque prévu (EUR)");
    risk().value = "-2";
    submit("note-form");
    expect(toastText()).toContain(MSG_BAD_RISK);
    expect(getState().workspace.trades[0]?.risk).toBeNull();
    risk().value = "20,5";
    submit("note-form");
    await vi.waitFor(() => expect(getState().workspace.trades[0]?.risk).toBe(20.5));
    openTradeDetail("acc:position:1");
    expect(risk().value).toBe("20.5");
    openTradeDetail("acc:position:2");
    expect(document.querySelector('#note-form input[name="risk"]')).toBeNull();
  });
});

describe("planned risk from the stop", () => {
  test.each([
    ["absent (every record made before it)", undefined, null],
    ["null", null, null],
    ["a price", 1.095, null],
    ["0", 0, MSG_BAD_TRADE],
    ["text", "1.09", MSG_BAD_TRADE],
  ])("a stored stop that is %s: %o", (_name, stopLoss, problem) => {
    const trade: Record<string, unknown> = { ...makeTrade({ ticket: "1" }), stopLoss, takeProfit: stopLoss };
    if (stopLoss === undefined) delete trade.stopLoss;
    expect(workspaceProblem(workspace([trade as unknown as Trade]))).toBe(problem);
  });

  test("a partial-close count below 2 or not whole is refused", () => {
    for (const [count, problem] of [
      [3, null],
      [1, MSG_BAD_TRADE],
      [2.5, MSG_BAD_TRADE],
    ] as const)
      expect(workspaceProblem(workspace([{ ...makeTrade({ ticket: "1" }), partialCloses: count }]))).toBe(
        problem,
      );
  });

  test("the detail shows the levels and the parts, says the risk is the stop's, and a typed one overrides it", async () => {
    markStorageReady(
      workspace([
        // A EUR account, EURUSD bought 0.5 lot at 1.1000 with its stop at 1.0980.
        {
          ...makeTrade({ ticket: "1", net: -40, entry: 1.1, lots: 0.5, stopLoss: 1.098 }),
          takeProfit: 1.104,
          partialCloses: 3,
        },
        makeTrade({ ticket: "2", net: 5, symbol: "US30", entry: 39000, lots: 1, stopLoss: 38900 }),
      ]),
    );
    openTradeDetail("acc:position:1");
    const dialog = () => document.getElementById("dialog")?.textContent ?? "";
    const risk = () =>
      document.querySelector<HTMLInputElement>('#note-form input[name="risk"]') as HTMLInputElement;
    expect(dialog()).toContain("Stop (S/L)1,098");
    expect(dialog()).toContain("Objectif (T/P)1,104");
    expect(dialog()).toContain("en 3 fois (sorties partielles)");
    // 0.002 × 0.5 × 100 000 = 100 USD, in EUR at the stop's rate: 100 / 1.098.
    expect(risk().placeholder).toBe("91.07");
    expect(dialog()).toContain("Dérivé du stop : 91,07\u00a0€");
    risk().value = "30";
    submit("note-form");
    await vi.waitFor(() => expect(getState().workspace.trades[0]?.risk).toBe(30));
    openTradeDetail("acc:position:1");
    expect(dialog()).toContain("ton montant saisi le remplace");
    openTradeDetail("acc:position:2");
    expect(dialog()).toContain("US30 n’est pas dans la table des contrats");
    expect(risk().placeholder).toBe("Ex. 50");
  });
});

describe("Associer à une opération", () => {
  const trades = [
    makeTrade({ ticket: "1", symbol: "GBPUSD", closedAt: "2026-01-07T10:00:00" }),
    makeTrade({ ticket: "2", symbol: "EURUSD", closedAt: "2026-01-05T10:00:00" }),
    makeTrade({ ticket: "3", symbol: "EURUSD", closedAt: "2026-01-06T10:00:00" }),
    makeTrade({ ticket: "4", symbol: "EURUSD", kind: "entry", closedAt: "2026-01-08T10:00:00" }),
    makeTrade({ ticket: "5", symbol: "EURUSD", accountId: "b", closedAt: "2026-01-09T10:00:00" }),
  ];

  test("offers the account's closes, the calculator's instrument first, each group latest first", () => {
    expect(linkCandidates(trades, "acc", "eurusd · exemple USD").map((t) => t.ticket)).toEqual([
      "3",
      "2",
      "1",
    ]);
    expect(linkCandidates(trades, "acc", "").map((t) => t.ticket)).toEqual(["1", "3", "2"]);
    expect(linkCandidates(trades, "acc", "EURUSD", 1).map((t) => t.ticket)).toEqual(["3"]);
  });

  test("saves the estimated loss, in cents, as the chosen operation's planned risk", async () => {
    markStorageReady(workspace(trades));
    openLinkDialog(99.3649, "EURUSD");
    const select = document.getElementById("link-trade") as HTMLSelectElement;
    expect(select.options[0]?.textContent).toContain("#3");
    select.value = "acc:position:2";
    submit("link-form");
    await vi.waitFor(() =>
      expect(getState().workspace.trades.find((t) => t.ticket === "2")?.risk).toBe(99.36),
    );
    expect(getState().workspace.trades.filter((t) => t.risk !== null)).toHaveLength(1);
    expect(toastText()).toContain("Risque prévu enregistré sur l’opération #2.");
  });
});
