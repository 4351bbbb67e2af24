// The genuine MetaTrader exports kept beside the repository: every file imports without a
// crash, and the journal's totals match the figures that the reports print themselves.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { HAVE_REPORTS, REPORTS_DIR as DIR } from "./genuine-reports";
import {
  FORMAT_DEALS,
  FORMAT_MT4,
  cleanCellText,
  decodeReportBytes,
  parseAmount,
  parseReport,
  parseReportDate,
} from "../../ui/import/report";
import { scanHtmlTable } from "../../ui/import/html";
import { computeStats } from "../../ui/trades/stats";

// closes (MT5: positions), cash rows and entry rows (MT5: the entry deals of positions still open,
// or of every position where they cannot be rebuilt) counted in the file; net = the report's "Closed Trade P/L" or
// "Total Net Profit"; cash = its "Deposit/Withdrawal" (or the MT5 balance deal); the profit factor
// it prints, when it prints one.
const CASES = [
  ["alecortees22__LAB_2_ACS__Statement.htm", FORMAT_MT4, 42, 3, 0, -266.19, 4997.46, null],
  ["DYK42__Project_GB__DetailedStatement.htm", FORMAT_MT4, 2089, 126, 0, -1782.78, 1902.77, 0.65],
  ["learncoding3027__note__DetailedStatement.htm", FORMAT_MT4, 46, 1, 0, 1606.59, 500, 3.87],
  ["mihawk2016__RMQAnalystic__MT4Trade_01.htm", FORMAT_MT4, 636, 1, 0, 2138.16, 10000, 2.18],
  ["mihawk2016__RShiny4MQTools__MT4Trade_02.htm", FORMAT_MT4, 509, 3, 0, 211729.16, 30000, 1.71],
  ["tianyeshiye__FX__DetailedStatement.htm", FORMAT_MT4, 1761, 2, 0, -348604, 500000, 0.71],
  ["vinaysuneja91__FINVASIA_CURR_1__Statement.htm", FORMAT_MT4, 42, 1, 0, 99.31, 200, null],
  ["mihawk2016__RMQAnalystic__MT5Trade5.html", FORMAT_DEALS, 8, 1, 9, 1333.77, 10000, 5.62],
  [
    "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html",
    FORMAT_DEALS,
    16,
    1,
    0,
    -1324,
    100000,
    0,
  ],
  // Every title in Bulgarian: the tables are recognised by their layout and cell content.
  ["PopovMP__mt-report-parser__ReportHistory-5014131788.html", FORMAT_DEALS, 18, 1, 1, -3.3, 100000, 0.58],
] as const;

describe.skipIf(!HAVE_REPORTS)("genuine MetaTrader reports", () => {
  test.each(CASES)("%s", (file, format, closes, cash, entries, net, deposits, factor) => {
    const result = parseReport(decodeReportBytes(readFileSync(resolve(DIR, file))), "acc", file);
    const stats = computeStats(result.trades);
    const count = (kind: string) => result.trades.filter((t) => t.kind === kind).length;
    expect(result.format).toBe(format);
    expect(result.rejected).toEqual([]);
    expect([count("close"), count("cash"), count("entry")]).toEqual([closes, cash, entries]);
    expect(stats.net).toBeCloseTo(net, 6);
    // The reader's own sum (shown by the review) is the statistics' figure to the last bit.
    expect(Object.is(result.net, stats.net)).toBe(true);
    expect(stats.cash).toBeCloseTo(deposits, 6);
    if (factor !== null) expect(stats.profitFactor).toBeCloseTo(factor, 2);
    for (const trade of result.trades) {
      expect(trade.closedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$/);
      expect(Number.isFinite(trade.net)).toBe(true);
    }
  });

  // Each MT5 close carries the side of the position it closed, so the closes split into longs and
  // shorts as the report's own "Long Trades" and "Short Trades" count them.
  test.each([
    ["mihawk2016__RMQAnalystic__MT5Trade5.html", 3, 5],
    ["benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html", 5, 11],
    ["PopovMP__mt-report-parser__ReportHistory-5014131788.html", 10, 8],
  ])("%s: %i long and %i short closes", (file, longs, shorts) => {
    const result = parseReport(decodeReportBytes(readFileSync(resolve(DIR, file))), "acc", file);
    const closes = result.trades.filter((t) => t.kind === "close");
    expect([
      closes.filter((t) => t.side === "buy").length,
      closes.filter((t) => t.side === "sell").length,
    ]).toEqual([longs, shorts]);
  });

  // Each close read against the report's own table of closed positions, found here by its shape
  // (14 cells, its spans not laid out: times in the first and tenth, the position id second).
  test.each([
    ["benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html", 16, 0],
    ["PopovMP__mt-report-parser__ReportHistory-5014131788.html", 18, 1],
  ])("%s: %i positions as its table prints them, %i left open", (file, closed, open) => {
    const text = decodeReportBytes(readFileSync(resolve(DIR, file)));
    const table = scanHtmlTable(text, cleanCellText, false)
      .map((row) => row.cells)
      .filter(
        (cells) =>
          cells.length === 14 &&
          parseReportDate(cells[0] ?? "") !== null &&
          parseReportDate(cells[9] ?? "") !== null,
      );
    const result = parseReport(text, "acc", file);
    const closes = result.trades.filter((t) => t.kind === "close");
    expect(table).toHaveLength(closed);
    expect(closes.map((t) => t.ticket).sort()).toEqual(table.map((cells) => cells[1]).sort());
    for (const cells of table) {
      const close = closes.find((t) => t.ticket === cells[1]);
      const amount = (k: number) => parseAmount(cells[k] ?? "") as number;
      expect(close).toMatchObject({
        side: cells[3],
        openedAt: parseReportDate(cells[0] ?? ""),
        entry: amount(6),
        closedAt: parseReportDate(cells[9] ?? ""),
        lots: amount(5),
      });
      expect(close?.exit).toBeCloseTo(amount(10), 5);
      expect(close?.net).toBeCloseTo(amount(11) + amount(12) + amount(13), 8);
    }
    expect(result.trades.filter((t) => t.kind === "entry")).toHaveLength(open);
    expect(result.reconciliation?.outcome).toBe("agree");
  });

  // The titles of a report written by a terminal in another language: the same report with every
  // column title replaced by a word the aliases do not know must give the same operations.
  const TITLES = [
    "Time",
    "Open Time",
    "Close Time",
    "Deal",
    "Order",
    "Position",
    "Ticket",
    "Symbol",
    "Item",
    "Type",
    "Direction",
    "Volume",
    "Size",
    "Price",
    "Market Price",
    "Cost",
    "Costs",
    "Commission",
    "Fee",
    "Taxes",
    "Swap",
    "Profit",
    "Balance",
    "Comment",
    "State",
  ];
  test.each([
    "mihawk2016__RMQAnalystic__MT5Trade5.html",
    "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html",
    "alecortees22__LAB_2_ACS__Statement.htm",
    "DYK42__Project_GB__DetailedStatement.htm",
  ])("%s with titles in an unknown language reads the same", (file) => {
    const text = decodeReportBytes(readFileSync(resolve(DIR, file)));
    let foreign = text;
    for (const title of TITLES) foreign = foreign.replaceAll(new RegExp(`>${title}<`, "g"), ">Колона<");
    expect(foreign).not.toBe(text);
    const plain = (t: string) => parseReport(t, "acc", file);
    const english = plain(text);
    const other = plain(foreign);
    const strip = (r: typeof english) => r.trades.map((t) => ({ ...t, importedAt: "" }));
    expect(other.format).toBe(english.format);
    expect(other.rejected).toEqual(english.rejected);
    expect(other.warnings).toEqual(english.warnings);
    expect(strip(other)).toEqual(strip(english));
  });
});
