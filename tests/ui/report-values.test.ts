import { describe, expect, test } from "vitest";
import { cleanCellText, normalizeHeader } from "../../ui/import/report";
import { parseAmount } from "../../ui/readers/amount";
import { parseReportDate } from "../../ui/readers/date";
import { roundHalfAway } from "../../ui/readers/rounding";

describe("parseAmount", () => {
  test.each([
    ["1 234,56", 1234.56],
    ["1\u00a0234,56", 1234.56],
    ["1\u202f234,56", 1234.56],
    ["1.234,56", 1234.56],
    ["1,234.56", 1234.56],
    ["(12.50)", -12.5],
    ["\u22125", -5],
    ["1,000", 1],
    ["1'234.50", 1234.5],
    ["$ 20", 20],
    ["-0.70 €", -0.7],
    ["£3", 3],
    [".5", 0.5],
    ["+7", 7],
    ["  100 000.00 ", 100000],
    ["5.", null],
    ["—", null],
    ["-", null],
    ["", null],
    ["   ", null],
    ["1e5", null],
    ["12%", null],
    ["abc", null],
    ["1.2.3", null],
    ["1,000,000", null],
    ["--5", null],
    ["(-5)", null],
    ["9".repeat(400), null],
    ["-0,70", -0.7],
    [",5", 0.5],
    ["5,", null],
    [",", null],
    ["-,", null],
    ["1,2,3", null],
    ["12,345678901234567", 12.345678901234567],
    ["-1 234.56", -1234.56],
    ["- 5", -5],
    [" -5", -5],
    ["5 .", null],
    ["1 000 000,5", 1000000.5],
    ["12 345 678 901 234 567", 12345678901234567],
  ])("%j gives %j", (text, expected) => {
    expect(parseAmount(text)).toBe(expected);
  });

  // Spaces between digits are read on the quick way; a no-break space always takes the full
  // reading, which drops both alike: random texts read the same either way.
  test("texts with spaces read as with no-break spaces", () => {
    let state = 5;
    const next = () => (state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32;
    const pool = ["1", "0", "9", "5", " ", " ", "-", ".", ","];
    for (let round = 0; round < 3000; round++) {
      const text = Array.from(
        { length: 1 + Math.floor(next() * 24) },
        () => pool[Math.floor(next() * pool.length)],
      ).join("");
      expect(parseAmount(text), JSON.stringify(text)).toBe(parseAmount(text.replaceAll(" ", "\u00a0")));
    }
  });

  // Plain numbers are read digit by digit: the value must be Number()'s to the last bit, on both
  // sides of the fifteen digits where the reading hands over to Number().
  test.each([
    "0.1",
    "-0.00",
    "0.30000000000000004",
    "123456789012345",
    "123456789012345.6",
    "999999999999999.9",
    "9007199254740993",
    "0.0000000000000000000001",
    "0.00000000000000000000001",
    "000012.50",
    "-1000.07",
    "1.7976931348623157",
  ])("%s reads as Number() does", (text) => {
    expect(Object.is(parseAmount(text), Number(text))).toBe(true);
  });
});

describe("parseReportDate", () => {
  test.each([
    ["2026.01.05 10:00", "2026-01-05T10:00:00"],
    ["2026.01.05 10:00:07", "2026-01-05T10:00:07"],
    ["2026-01-05T10:00:00.123+02:00", "2026-01-05T10:00:00"],
    ["2026-01-05T10:00:00Z", "2026-01-05T10:00:00"],
    ["2026-01-05 10:00:00 -0530", null], // a space before the zone is not part of the form
    ["2026-01-05 10:00:00-0530", "2026-01-05T10:00:00"],
    ["2026/01/05", "2026-01-05T00:00:00"],
    ["2026.01/05", "2026-01-05T00:00:00"],
    [" 2024.02.29 23:59:59 ", "2024-02-29T23:59:59"],
    ["2026.02.29 10:00", null],
    ["2026.02.30", null],
    ["2026.01.05 24:00", null],
    ["2026.01.05 10:00:60", null],
    ["2026.13.01", null],
    ["26.01.05", null],
    ["2026.1.5", null],
    ["2026.01.05 10", null],
    ["2026.01.05 10:00 extra", null],
    ["", null],
  ])("%j gives %j", (text, expected) => {
    expect(parseReportDate(text)).toBe(expected);
  });
});

describe("normalizeHeader", () => {
  test.each([
    ["Marché", "marche"],
    ["Date clôture", "datecloture"],
    ["Heure de fermeture", "heuredefermeture"],
    ["Close Time", "closetime"],
    ["S / L", "sl"],
    ["Profit/Loss", "profitloss"],
    ["ENTRÉE", "entree"],
    ["Bénéfice (€)", "benefice"],
    ["Сделка", ""],
  ])("%j gives %j", (text, expected) => {
    expect(normalizeHeader(text)).toBe(expected);
  });
});

describe("cleanCellText", () => {
  test.each([
    ["<b>Ticket</b>", "Ticket"],
    ["a<script>alert(1)</script>b", "ab"],
    ["a<SCRIPT type='x'>alert('<td>')</ScRiPt >b", "ab"],
    ["x<style>td{}</style>y", "xy"],
    ["<i>1</i><i>2</i>", "1 2"],
    ["&nbsp;", ""],
    ["A&amp;B &LT;x&gt; &quot;q&quot; &apos;s&apos;", "A&B <x> \"q\" 's'"],
    ["&amp;lt;", "&lt;"],
    ["&#65;&#x42;&#X43;", "ABC"],
    ["&#1114111;", "\u{10ffff}"],
    ["a&#1114112;b", "ab"],
    ["&#99999999999999999999;", ""],
    ["&eacute; &copy;", "&eacute; &copy;"],
    ["  a \n\t b\u00a0\u202f c  ", "a b c"],
    ["1 < 2", "1 < 2"],
    ["<img src=x onerror=alert(1)>EURUSD", "EURUSD"],
    ["a<b", "a<b"],
  ])("%j gives %j", (markup, expected) => {
    expect(cleanCellText(markup)).toBe(expected);
  });
});

describe("net rounding", () => {
  test.each([
    [20 + -0.7, 19.3],
    [-10 + -0.7, -10.7],
    [0.1 + 0.2, 0.3],
    [1.000000005, 1.00000001],
    [-1.000000005, -1.00000001],
    [1.000000004999, 1],
    [0.999999999, 1],
    [5e-9, 1e-8],
    [4e-9, 0],
    [-4e-9, 0],
    [123456789.123456789, 123456789.12345679],
  ])("%j gives %j", (value, expected) => {
    expect(roundHalfAway(value, 8)).toBe(expected);
  });

  // Halves of the shortest decimal form that the product by the scale misses by a few ulps.
  test.each([
    [1.005, 2, 1.01],
    [-2.675, 2, -2.68],
    [11.639999999999999, 8, 11.64],
    [1234567.123456785, 8, 1234567.12345679],
    [0.123456785, 8, 0.12345679],
    [-1.5e-8, 8, -2e-8],
  ])("%j to %j places gives %j", (value, places, expected) => {
    expect(roundHalfAway(value, places)).toBe(expected);
  });
});
