// Reconciliation of what was read with the totals that MetaTrader prints: every genuine report
// agrees to the cent, the same report cut at half its length or with one amount changed differs.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { HAVE_REPORTS, REPORTS_DIR as DIR } from "./genuine-reports";
import {
  CSV_TEMPLATE_TEXT,
  MSG_NO_OPERATION,
  decodeReportBytes,
  parseReport,
  reconciliationText,
} from "../../ui/import/report";
import { NET_LABELS } from "../../ui/import/formats/registry";
import { agreedText, reconcile, summaryNet } from "../../ui/import/reconcile";

// The report's own net, what its first half gives (the net of the trades it still holds, or
// null when the half holds no deals table: MT5 reports that write positions and orders first),
// and the other printed figures that agree: MT4's Deposit/Withdrawal, the count of Total Trades.
const CASES = [
  ["alecortees22__LAB_2_ACS__Statement.htm", -266.19, -224.11, ["cash"]],
  ["DYK42__Project_GB__DetailedStatement.htm", -1782.78, -1684.6, ["cash", "count"]],
  ["learncoding3027__note__DetailedStatement.htm", 1606.59, 968.36, ["cash", "count"]],
  ["mihawk2016__RMQAnalystic__MT4Trade_01.htm", 2138.16, 748.26, ["cash", "count"]],
  ["mihawk2016__RShiny4MQTools__MT4Trade_02.htm", 211729.16, 83883.09, ["cash", "count"]],
  ["tianyeshiye__FX__DetailedStatement.htm", -348604, -280447, ["cash", "count"]],
  ["vinaysuneja91__FINVASIA_CURR_1__Statement.htm", 99.31, 40.13, ["cash"]],
  ["mihawk2016__RMQAnalystic__MT5Trade5.html", 1333.77, 1325.89, ["count"]],
  ["benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html", -1324, null, ["count"]],
  ["PopovMP__mt-report-parser__ReportHistory-5014131788.html", -3.3, null, ["count"]],
] as const;

const read = (file: string) => decodeReportBytes(readFileSync(resolve(DIR, file)));

describe.skipIf(!HAVE_REPORTS)("genuine reports reconciled", () => {
  test.each(CASES)("%s", (file, net, half, agreed) => {
    const text = read(file);
    expect(parseReport(text, "acc", file).reconciliation).toEqual({
      outcome: "agree",
      printed: net,
      read: net,
      agreed,
    });
    const cut = text.slice(0, Math.floor(text.length / 2));
    if (half === null) {
      expect(() => parseReport(cut, "acc", file)).toThrow(MSG_NO_OPERATION);
    } else {
      expect(parseReport(cut, "acc", file).reconciliation).toEqual({
        outcome: "differ",
        printed: null,
        read: half,
      });
    }
  });

  test.each([
    [">644.50<", 1333.78],
    [">644.48<", 1333.76],
  ])("a profit one cent off (%s) differs from the printed net", (changed, net) => {
    const file = "mihawk2016__RMQAnalystic__MT5Trade5.html";
    const text = read(file);
    const profit = text.replace(">644.49<", changed);
    expect(profit).not.toBe(text);
    expect(parseReport(profit, "acc", file).reconciliation).toMatchObject({
      outcome: "differ",
      printed: 1333.77,
      read: net,
    });
  });

  test("one changed profit differs from the printed net; a changed running balance too", () => {
    const file = "mihawk2016__RMQAnalystic__MT5Trade5.html";
    const text = read(file);
    const profit = text.replace(">644.49<", ">654.49<");
    expect(profit).not.toBe(text);
    expect(parseReport(profit, "acc", file).reconciliation).toEqual({
      outcome: "differ",
      printed: 1333.77,
      read: 1343.77,
    });
    // The totals agree, the balance after the last deal does not.
    const last = "<td nowrap>11 333.77</td><td nowrap></td></tr>";
    const at = text.lastIndexOf(last);
    const balance = text.slice(0, at) + last.replace("333", "334") + text.slice(at + last.length);
    expect(parseReport(balance, "acc", file).reconciliation).toMatchObject({
      outcome: "differ",
      printed: 11334.77,
      read: 11333.77,
    });
  });
});

describe("the same cents", () => {
  // A sum of floating amounts agrees with its printed figure; one cent either way does not.
  test.each([
    [1333.77, [1333.77], "agree"],
    [0.3, [0.1 + 0.2], "agree"],
    [-1324, [-1324.004], "agree"],
    [1333.77, [1333.78], "differ"],
    [1333.77, [1333.76], "differ"],
    [-3.3, [-3.31], "differ"],
    [-3.3, [-3.29], "differ"],
    [100, [100.01, 100], "agree"],
  ] as const)("printed %d, read %j: %s", (printed, readings, outcome) => {
    expect(reconcile([{ kind: "net", printed, read: readings }], false, 0).outcome).toBe(outcome);
  });
});

describe("printed nets", () => {
  test.each([
    [["Closed Trade P/L:", "-266.19", "Floating P/L:", "0.00", "Margin:", "0.00"], -266.19],
    [["Closed P/L:", "", "", "1 606.59"], 1606.59],
    [["Total Net Profit:", "-1 324.00", "Gross Profit:", "0.00", "Gross Loss:", "-1 324.00"], -1324],
    // Any language: three label and amount pairs, the first the sum of the gross profit and loss.
    [["Общ нетен печалба:", "-3.30", "Брутна печалба:", "4.50", "Брутна загуба:", "-7.80"], -3.3],
    [
      ["Beneficio neto:", "1 782.78", "", "Beneficio bruto:", "3 302.53", "Pérdida bruta:", "1 519.75"],
      1782.78,
    ],
    [["Balance:", "98 676.00", "", "Free Margin:", "98 676.00"], null],
    [["Profit Factor:", "0.65", "Expected Payoff:", "-0.85", "Other:", "1.50"], null],
    [["Credit Facility:", "0.00", "Margin:", "0.00", "Free:", "0.00"], null],
    [["2026.01.05", "10", "EURUSD", "buy"], null],
  ])("%j", (cells, net) => {
    expect(summaryNet(cells, NET_LABELS)).toBe(net);
  });
});

describe("the review's sentences", () => {
  const money = (value: number) => `${value.toFixed(2).replace(".", ",")} €`;
  test.each([
    [
      { outcome: "agree", printed: -266.19, read: -266.19 },
      "Rapprochement : le total du rapport (-266,19 €) est retrouvé au centime.",
    ],
    [
      { outcome: "differ", printed: 1333.77, read: 1343.77 },
      "Le rapport annonce 1333,77 €, l'import lit 1343,77 € (écart 10,00 €). Le fichier est peut-être tronqué ou modifié.",
    ],
    [
      { outcome: "differ", printed: null, read: -224.11 },
      "Le rapport annonce —, l'import lit -224,11 € (écart —). Le fichier est peut-être tronqué ou modifié.",
    ],
    [{ outcome: "none", printed: null, read: null }, "Aucun total imprimé à rapprocher."],
  ] as const)("%j", (result, text) => {
    expect(reconciliationText(result, money)).toBe(text);
  });

  test("a CSV prints no total", () => {
    expect(parseReport(CSV_TEMPLATE_TEXT, "acc", "modele.csv").reconciliation).toEqual({
      outcome: "none",
      printed: null,
      read: null,
    });
  });
});

describe("damaged reports found out", () => {
  const fixture = (name: string) =>
    readFileSync(resolve(import.meta.dirname, "fixtures/reports", name), "utf8");

  test("a statement that lost a −1,78 financing row differs on its cash, the net still agreeing", () => {
    const result = parseReport(fixture("mt4-lost-financing.htm"), "acc", "mt4-lost-financing.htm");
    expect(result.trades.filter((t) => t.kind !== "cash").reduce((sum, t) => sum + t.net, 0)).toBe(10);
    expect(result.reconciliation).toEqual({ outcome: "differ", printed: 998.22, read: 1000, check: "cash" });
    expect(reconciliationText(result.reconciliation!, (v) => v.toFixed(2))).toBe(
      "Le rapport annonce 998.22 de dépôts et retraits, l'import lit 1000.00 (écart 1.78). Le fichier est peut-être tronqué ou modifié.",
    );
  });

  test("a report that lost its totals and most rows, still ending with </html>, is a warning", () => {
    const result = parseReport(fixture("mt5-lost-totals.html"), "acc", "mt5-lost-totals.html");
    expect(result.reconciliation).toEqual({ outcome: "missing", printed: null, read: null });
    expect(reconciliationText(result.reconciliation!, String)).toMatch(/aucun total.*tronqué ou modifié/);
  });

  test("the same rows in a CSV file (no printed total expected) say there is none to compare", () => {
    const csv = "Ticket;Close Time;Symbol;Type;Lots;Profit\n1;2026.01.05 10:00;EURUSD;buy;0.1;20\n";
    expect(parseReport(csv, "acc", "r.csv").reconciliation?.outcome).toBe("none");
  });
});

describe("the counts and the cash beside the net", () => {
  // [kind, printed, read, outcome]: one trade more or less, one cent off either way.
  test.each([
    ["count", 8, [8], "agree"],
    ["count", 8, [7], "differ"],
    ["count", 8, [9], "differ"],
    ["cash", 998.22, [998.22], "agree"],
    ["cash", 998.22, [998.21], "differ"],
    ["cash", 998.22, [998.23], "differ"],
  ] as const)("%s printed %s, read %j: %s", (kind, printed, read, outcome) => {
    const net = { kind: "net", printed: 10, read: [10] } as const;
    expect(reconcile([net, { kind, printed, read }], false, 10).outcome).toBe(outcome);
  });

  test("an agreement names the other figures that agreed", () => {
    const result = reconcile(
      [
        { kind: "net", printed: 10, read: [10] },
        { kind: "cash", printed: 5, read: [5] },
        { kind: "count", printed: 2, read: [2] },
      ],
      false,
      10,
    );
    expect(reconciliationText(result, (v) => v.toFixed(2))).toBe(
      "Rapprochement : le total du rapport (10.00) est retrouvé au centime.",
    );
    expect(agreedText(result)).toBe(
      "Concordent aussi : les dépôts et retraits et le nombre de transactions clôturées.",
    );
    expect(agreedText({ ...result, agreed: [] })).toBe("");
  });

  test("a count that differs says so in trades, not in money", () => {
    const result = reconcile([{ kind: "count", printed: 8, read: [7] }], false, 0);
    expect(reconciliationText(result, (v) => `${v} €`)).toBe(
      "Le rapport annonce 8 transactions clôturées, l'import en lit 7. Le fichier est peut-être tronqué ou modifié.",
    );
  });
});
