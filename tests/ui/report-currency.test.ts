import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import {
  checkReportCurrency,
  headText,
  msgCurrencyMismatch,
  reportCurrency,
} from "../../ui/journal/report-currency";

const DIR = process.env.QEL_MT_REPORTS ?? resolve(import.meta.dirname, "../../../shared/fixtures/mt-reports");

describe("the currency a report states", () => {
  test.each([
    [
      "MT4 head",
      "<tr><td colspan=2><b>Account: 2089</b></td><td><b>Currency: USD</b></td><td><b>Leverage: 1:100</b></td></tr>",
      "USD",
    ],
    [
      "MT5 account line",
      "<th>Account:</th><th><b>5036821030&nbsp;(EUR,&nbsp;MetaQuotes-Demo,&nbsp;demo,&nbsp;Hedge)</b></th>",
      "EUR",
    ],
    ["a French head", "<b>Devise : CHF</b>", "CHF"],
    ["no currency", "<b>Ticket;Close Time;Symbol</b> 1001;2026.01.05 10:00:00;EURUSD", null],
    ["a lower-case word is no currency", "Currency: usd", null],
  ])("%s", (_name, head, currency) => {
    expect(reportCurrency(head)).toBe(currency);
  });

  const genuine: [string, string][] = [
    ["tianyeshiye__FX__DetailedStatement.htm", "JPY"],
    ["DYK42__Project_GB__DetailedStatement.htm", "USD"],
    ["benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html", "USD"], // UTF-16 LE
    ["PopovMP__mt-report-parser__ReportHistory-5014131788.html", "USD"], // Bulgarian labels
  ];
  test.skipIf(!existsSync(DIR)).each(genuine)("genuine report %s is in %s", async (file, currency) => {
    const blob = new Blob([readFileSync(resolve(DIR, file))]);
    expect(reportCurrency(await headText(blob))).toBe(currency);
  });

  test("a report in another currency than the account is refused; the same one, or none stated, passes", async () => {
    const usd = new Blob(["<b>Currency: USD</b>"]);
    await expect(checkReportCurrency(usd, { name: "Principal", currency: "EUR" })).rejects.toThrow(
      msgCurrencyMismatch("USD", "Principal", "EUR"),
    );
    await expect(checkReportCurrency(usd, { name: "Dollars", currency: "USD" })).resolves.toBeUndefined();
    await expect(
      checkReportCurrency(new Blob(["Ticket;Profit\n1;2"]), { name: "Principal", currency: "EUR" }),
    ).resolves.toBeUndefined();
  });
});
