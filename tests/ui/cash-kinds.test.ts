// @vitest-environment happy-dom
// The kind of each cash row as the report names it: read from the type or the comment, carried
// from the reading worker and through the stored record, and shown in the journal.
import "fake-indexeddb/auto";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { cashKindOf } from "../../ui/import/cash-kind";
import { decodeReportBytes, parseReport } from "../../ui/import/report";
import { packTrades, unpackTrades } from "../../ui/import/trade-pack";
import { journalCsvText } from "../../ui/journal/export";
import { journalView } from "../../ui/journal/view";
import { markStorageReady } from "../../ui/store/state";
import { recordOf, valueOfRecord } from "../../ui/store/record";
import { MSG_BAD_TRADE, type Trade, type Workspace, workspaceProblem } from "../../ui/store/workspace";
import { cashKindLabel } from "../../ui/trades/cash-kind";
import { HAVE_REPORTS, REPORTS_DIR } from "./genuine-reports";
import { makeTrade, setView } from "./fixtures/trades";
import { showInBody } from "./fixtures/show-view";

const cash = (ticket: string, net: number, cashKind?: string): Trade => ({
  ...makeTrade({ ticket, kind: "cash", symbol: "Mouvement de fonds", net }),
  ...(cashKind === undefined ? {} : { cashKind }),
});

function workspace(trades: Trade[]): Workspace {
  return {
    version: 1,
    accounts: [
      { id: "acc", name: "Compte", broker: "", currency: "EUR", type: "demo", initialBalance: null },
    ],
    trades,
    imports: [],
    selectedAccount: "acc",
    checklist: {},
  };
}

describe("the kind of a cash row", () => {
  // [type word (normalised), the row's cells, its net, the kind]
  test.each([
    ["balance", ["1", "2020.02.06 15:57:15", "balance", "ADJUSTMENT", "5 000.00"], 5000, "correction"],
    ["balance", ["1", "2020.02.11 00:00:59", "balance", "Financing", "-2.46"], -2.46, "financing"],
    ["balance", ["1", "2016.08.29 09:04:28", "balance", "Withdrawal", "-50 000.00"], -50000, "withdrawal"],
    ["balance", ["1", "2019.04.04 04:10:11", "balance", "Deposit: 10352 JPY", "200 000"], 200000, "deposit"],
    ["balance", ["1", "2022.01.01", "balance", "Demo deposit", "-5"], -5, "deposit"],
    ["balance", ["1", "2022.01.01", "balance", "Dividend #123456", "-1.20"], -1.2, "dividend"],
    ["balance", ["1", "2022.01.01", "balance", "Intérêts créditeurs", "0.40"], 0.4, "interest"],
    // Nothing known in the comment, or none: the sign, as MetaTrader's Deposit/Withdrawal total.
    ["balance", ["1", "2022.01.25", "balance", "IntrTo 1603927 37555077", "-1.52"], -1.52, "withdrawal"],
    ["balance", ["2023.06.06 16:41:32", "50480575999", "", "balance", "", "100 000.00"], 100000, "deposit"],
    ["balance", ["1", "2022.01.01", "balance", "Summary balance result 2016", "0.00"], 0, undefined],
    // MT5 names the kind in the deal's type, whatever the comment says.
    ["credit", ["2023.06.06", "5", "", "credit", "", "Deposit", "50.00"], 50, "credit"],
    ["bonus", ["2023.06.06", "5", "", "bonus", "", "", "50.00"], 50, "credit"],
    ["correction", ["2023.06.06", "5", "", "correction", "", "", "-3.00"], -3, "correction"],
    ["interest", ["2023.06.06", "5", "", "interest", "", "", "1.00"], 1, "interest"],
    ["dividend", ["2023.06.06", "5", "", "dividend", "", "", "1.00"], 1, "dividend"],
    ["charge", ["2023.06.06", "5", "", "charge", "", "Deposit", "-1.00"], -1, undefined],
  ] as const)("%s %j", (word, cells, net, kind) => {
    const side = cells.findIndex((cell) => cell.toLowerCase() === word);
    expect(cashKindOf(word, cells, side, net)).toBe(kind);
  });

  test("an MT5 correction deal, formerly passed over, is read as cash", () => {
    const html = [
      "<table><tr><th>Time</th><th>Deal</th><th>Symbol</th><th>Type</th><th>Direction</th><th>Volume</th><th>Price</th><th>Order</th><th>Commission</th><th>Swap</th><th>Profit</th><th>Balance</th><th>Comment</th></tr>",
      "<tr><td>2026.01.05 10:00:00</td><td>1</td><td></td><td>balance</td><td></td><td></td><td></td><td></td><td>0.00</td><td>0.00</td><td>1 000.00</td><td>1 000.00</td><td></td></tr>",
      "<tr><td>2026.01.06 10:00:00</td><td>2</td><td></td><td>correction</td><td></td><td></td><td></td><td></td><td>0.00</td><td>0.00</td><td>-1.78</td><td>998.22</td><td></td></tr>",
      "</table>",
    ].join("");
    const trades = parseReport(html, "acc", "r.html").trades;
    expect(trades.map((t) => [t.kind, t.cashKind, t.net])).toEqual([
      ["cash", "deposit", 1000],
      ["cash", "correction", -1.78],
    ]);
  });
});

// Every cash row of the genuine reports, counted by kind ("none" where the report does not tell).
const GENUINE = [
  ["alecortees22__LAB_2_ACS__Statement.htm", { correction: 1, financing: 2 }],
  ["mihawk2016__RShiny4MQTools__MT4Trade_02.htm", { deposit: 1, withdrawal: 2 }],
  [
    "DYK42__Project_GB__DetailedStatement.htm",
    { deposit: 83, withdrawal: 14, dividend: 26, correction: 1, none: 2 },
  ],
  ["tianyeshiye__FX__DetailedStatement.htm", { deposit: 2 }],
  ["mihawk2016__RMQAnalystic__MT5Trade5.html", { deposit: 1 }],
  ["PopovMP__mt-report-parser__ReportHistory-5014131788.html", { deposit: 1 }],
] as const;

describe.skipIf(!HAVE_REPORTS)("cash kinds of the genuine reports", () => {
  test.each(GENUINE)("%s", (file, kinds) => {
    const text = decodeReportBytes(readFileSync(resolve(REPORTS_DIR, file)));
    const counts: Record<string, number> = {};
    for (const trade of parseReport(text, "acc", file).trades) {
      if (trade.kind !== "cash") continue;
      const kind = trade.cashKind ?? "none";
      counts[kind] = (counts[kind] ?? 0) + 1;
    }
    expect(counts).toEqual(kinds);
  });
});

describe("the kind kept and shown", () => {
  const trades = [
    cash("1", 500, "deposit"),
    cash("2", -2.46, "financing"),
    cash("3", 10),
    makeTrade({ ticket: "4" }),
  ];

  test("it travels from the worker and through the stored record; older rows stay without it", () => {
    const back: Trade[] = [];
    unpackTrades(packTrades(trades), back);
    expect(back).toEqual(trades);
    expect(Object.keys(back[2] as Trade)).not.toContain("cashKind");
    const stored = valueOfRecord(structuredClone(recordOf(workspace(trades)))) as Workspace;
    expect(stored.trades).toEqual(trades);
    expect(workspaceProblem(stored)).toBeNull();
  });

  test("a kind that is not a text makes the record invalid", () => {
    expect(workspaceProblem(workspace([{ ...cash("1", 5), cashKind: 3 } as unknown as Trade]))).toBe(
      MSG_BAD_TRADE,
    );
  });

  test("the journal and its export name each kind; a row without one stays a movement of funds", () => {
    setView({ periodFrom: "", periodTo: "", journalSearch: "", journalKind: "all" });
    document.body.innerHTML =
      '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
    markStorageReady(workspace(trades));
    showInBody(journalView);
    const shown = [...document.querySelectorAll("#page-body tbody td:nth-child(2) strong")].map(
      (cell) => cell.textContent,
    );
    expect(shown.sort()).toEqual(["Dépôt", "EURUSD", "Financement", "Mouvement de fonds"]);
    const csv = journalCsvText(trades);
    expect(csv).toContain('"Dépôt"');
    expect(csv).toContain('"Financement"');
    expect(cashKindLabel("unheard-of")).toBe("Mouvement de fonds");
  });
});
