// @vitest-environment happy-dom
// The summary that MetaTrader prints, read in each terminal language of the genuine reports, and
// set beside the same figures computed from the file's operations.
import "fake-indexeddb/auto";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test, vi } from "vitest";
import { decodeReportBytes, parseReport } from "../../ui/import/report";
import {
  REASON_MT4_PCT,
  REASON_POSITIONS,
  REASON_SHARPE,
  REASON_UNKNOWN,
  REASON_ZERO_WIN,
  compareSummary,
} from "../../ui/import/summary/compare";
import { SummaryCollector, summaryValues } from "../../ui/import/summary/printed";
import { openImportReview } from "../../ui/journal/review";
import { getState, markStorageReady } from "../../ui/store/state";
import { validateWorkspace } from "../../ui/store/workspace";
import { HAVE_REPORTS, REPORTS_DIR } from "./genuine-reports";
import { makeTrade } from "./fixtures/trades";
import { showInBody } from "./fixtures/show-view";
import { accountsView } from "../../ui/views/accounts";

test.each([
  ["1 324.00", [1324]],
  ["-1 324.00", [-1324]],
  ["1 324.00 (1.32%)", [1324, 1.32]],
  ["518.80% (1 896.06)", [518.8, 1896.06]],
  ["11 (45.45%)", [11, 45.45]],
  ["0.00 (1)", [0, 1]],
  ["-348 604", [-348604]],
  ["Hedge", null],
  ["", null],
])("a printed value %j reads %j", (cell, values) => {
  expect(summaryValues(cell)).toEqual(values);
});

test("labels split over two cells, in English and in Bulgarian; the first value of a label is kept", () => {
  const summary = new SummaryCollector();
  summary.note(["Largest", "profit trade:", "224.73", "loss trade:", "-225.58"]);
  summary.note(["Обща нетна печалба:", "-3.30", "Брутна печалба:", "4.50", "Брутна загуба:", "-7.80"]);
  summary.note(["Общо сделки:", "18", "Къси позиции (печалба %):", "8 (25.00%)"]);
  summary.note(["Total Net Profit:", "99.00", "Account:", "12345"]);
  expect(summary.figures).toEqual({
    largestProfit: [224.73],
    largestLoss: [-225.58],
    net: [-3.3],
    decimals: 2,
    grossProfit: [4.5],
    grossLoss: [-7.8],
    trades: [18],
    shortTrades: [8, 25],
  });
});

const MT5 = "mihawk2016__RMQAnalystic__MT5Trade5.html";
const read = (file: string) => {
  const result = parseReport(decodeReportBytes(readFileSync(resolve(REPORTS_DIR, file))), "acc", file);
  return {
    result,
    rows: compareSummary(result.summary ?? {}, result.trades, result.format.startsWith("MT4")),
  };
};

// Each genuine report with a summary: how many figures it prints, and those that differ with
// their reason; every other one is equal.
const GENUINE = [
  [MT5, 25, { sharpe: REASON_SHARPE }],
  [
    "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html",
    25,
    {
      sharpe: REASON_SHARPE,
      shortTrades: REASON_ZERO_WIN,
      profitTrades: REASON_ZERO_WIN,
      largestProfit: REASON_ZERO_WIN,
      averageProfit: REASON_ZERO_WIN,
      maxConsecutiveWins: REASON_ZERO_WIN,
      maximalConsecutiveProfit: REASON_ZERO_WIN,
      averageConsecutiveWins: REASON_ZERO_WIN,
    },
  ],
  [
    "PopovMP__mt-report-parser__ReportHistory-5014131788.html",
    25,
    {
      sharpe: REASON_SHARPE,
      shortTrades: REASON_ZERO_WIN,
      profitTrades: REASON_ZERO_WIN,
      averageProfit: REASON_ZERO_WIN,
    },
  ],
  [
    "learncoding3027__note__DetailedStatement.htm",
    23,
    { drawdownMaximal: REASON_MT4_PCT, drawdownRelative: REASON_MT4_PCT },
  ],
  [
    "tianyeshiye__FX__DetailedStatement.htm",
    23,
    {
      drawdownMaximal: REASON_MT4_PCT,
      drawdownRelative: REASON_MT4_PCT,
      shortTrades: REASON_ZERO_WIN,
      longTrades: REASON_ZERO_WIN,
      profitTrades: REASON_ZERO_WIN,
      averageProfit: REASON_ZERO_WIN,
    },
  ],
] as const;

describe.skipIf(!HAVE_REPORTS)("the genuine reports' summaries beside ours", () => {
  test.each(GENUINE)("%s", (file, printed, differing) => {
    const { rows } = read(file);
    expect(rows).toHaveLength(printed);
    const differ = Object.fromEntries(rows.filter((row) => !row.same).map((row) => [row.figure, row.reason]));
    expect(differ).toEqual(differing);
  });

  test("the printed figures are kept as MetaTrader wrote them, ours beside them", () => {
    const { rows } = read(MT5);
    const row = (figure: string) => rows.find((r) => r.figure === figure);
    expect(row("grossLoss")).toMatchObject({ printed: [-288.7], ours: [-288.7], same: true });
    expect(row("maxConsecutiveWins")).toMatchObject({ printed: [2, 1325.89], same: true });
    expect(row("drawdownMaximal")).toMatchObject({ printed: [274.42, 2.36], same: true });
  });

  test("a figure that differs without a known reason says so", () => {
    const file = MT5;
    const { result } = read(file);
    const changed = { ...result.summary, grossProfit: [1622.48] };
    const row = compareSummary(changed, result.trades, false).find((r) => r.figure === "grossProfit");
    expect(row).toMatchObject({ same: false, reason: REASON_UNKNOWN });
  });

  test.each([
    ["an MT5 file read as positions", false, REASON_POSITIONS],
    ["an MT4 statement", true, REASON_UNKNOWN],
  ])("fewer closes than MetaTrader's trades in %s: %s", (_name, mt4, reason) => {
    const trades = [makeTrade({ ticket: "1", net: 5 }), makeTrade({ ticket: "2", net: -2 })];
    const row = compareSummary({ trades: [3] }, trades, mt4)[0];
    expect(row).toMatchObject({ figure: "trades", printed: [3], ours: [2], same: false, reason });
  });

  test("the review shows them when opened, and the record keeps the printed summary through a backup", async () => {
    const { result } = read(MT5);
    document.body.innerHTML = '<div id="toasts"></div><dialog id="dialog"></dialog>';
    markStorageReady({
      version: 1,
      accounts: [
        { id: "acc", name: "Démo", broker: "", currency: "USD", type: "demo", initialBalance: null },
      ],
      trades: [makeTrade({ ticket: "1", accountId: "acc" })],
      imports: [],
      selectedAccount: "acc",
      checklist: {},
    });
    openImportReview(result, MT5, "acc");
    const dialog = document.querySelector("#dialog") as HTMLDialogElement;
    await vi.waitFor(() => expect(dialog.querySelector("#import-summary")).not.toBeNull());
    const details = dialog.querySelector("#import-summary") as HTMLDetailsElement;
    expect(details.querySelector("table")).toBeNull();
    details.open = true;
    details.dispatchEvent(new Event("toggle"));
    const heads = [...details.querySelectorAll("thead th")].map((th) => th.textContent);
    expect(heads).toEqual(["Chiffre", "MetaTrader", "QEL Vaza", "Écart"]);
    expect(details.querySelectorAll("tbody tr")).toHaveLength(25);
    expect(details.querySelector(".muted")?.textContent).toBe(
      "24 chiffres sur 25 égaux, calculés sur les opérations du fichier.",
    );
    (dialog.querySelector("#confirm-import") as HTMLButtonElement).click();
    await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(1));
    const restored = validateWorkspace(JSON.parse(JSON.stringify(getState().workspace)));
    expect(restored.imports[0]?.printedSummary).toEqual(result.summary);
    expect(restored.imports[0]?.printedSummary?.grossProfit).toEqual([1622.47]);
  });
  // The history of imports shows what the review showed, from the record alone (MT5, then MT4,
  // whose drawdown % has its own reason).
  test.each([
    [MT5, undefined],
    ["learncoding3027__note__DetailedStatement.htm", true],
  ] as const)("%s: “Relevé MetaTrader” in the history gives the review's table", async (file, mt4) => {
    const { result } = read(file);
    document.body.innerHTML =
      '<div id="toasts"></div><div id="page-actions"></div><div id="page-body"></div><dialog id="dialog"></dialog>';
    markStorageReady({
      version: 1,
      accounts: [
        { id: "acc", name: "Démo", broker: "", currency: "USD", type: "demo", initialBalance: null },
      ],
      trades: [],
      imports: [
        {
          id: "old",
          accountId: "acc",
          file: "avant.htm",
          at: "2025-01-01T00:00:00.000Z",
          added: 0,
          duplicates: 0,
          conflicts: 0,
          rejected: 0,
          warnings: [],
        },
      ],
      selectedAccount: "acc",
      checklist: {},
    });
    openImportReview(result, file, "acc");
    const dialog = document.querySelector("#dialog") as HTMLDialogElement;
    await vi.waitFor(() => expect(dialog.querySelector("#import-summary")).not.toBeNull());
    const details = dialog.querySelector("#import-summary") as HTMLDetailsElement;
    details.open = true;
    details.dispatchEvent(new Event("toggle"));
    const rows = (root: ParentNode) =>
      [...root.querySelectorAll(".summary-compare tbody tr")].map((tr) => tr.textContent);
    const reviewed = rows(details);
    expect(reviewed.length).toBeGreaterThan(20);
    (dialog.querySelector("#confirm-import") as HTMLButtonElement).click();
    await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(2));
    expect(getState().workspace.imports[1]?.printedByMt4).toBe(mt4);
    const body = showInBody(accountsView);
    // The import recorded before without a summary has no such button.
    expect(body.querySelectorAll("button[data-summary]")).toHaveLength(1);
    (body.querySelector("button[data-summary]") as HTMLButtonElement).click();
    expect(dialog.open).toBe(true);
    expect(dialog.querySelector("h2")?.textContent).toBe(`Relevé MetaTrader de « ${file} »`);
    expect(rows(dialog)).toEqual(reviewed);
  });
});
