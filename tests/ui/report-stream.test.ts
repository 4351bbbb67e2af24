// A report's text handed over piece by piece, as the reading worker gets it, gives the result of
// the whole text wherever the pieces are cut: inside a tag, a cell, a character reference, the
// "<html" and "</html>" marks, or before the first row that tells HTML from CSV. (The genuine
// reports add titles in another language, learnt from the tables' layout.)
import { readFileSync, readdirSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { HAVE_REPORTS, REPORTS_DIR as DIR } from "./genuine-reports";
import { ReportReader } from "../../ui/import/parse";
import { cleanCellText } from "../../ui/import/cell-text";
import { asciiCodes, forEachHtmlRow, scanHtmlTable } from "../../ui/import/html";
import { ReportContent } from "../../ui/import/report-content";
import { decodeReportBytes, parseCsvRows, parseReport } from "../../ui/import/report";

const MT5_HEADER =
  "<tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td><td>Price</td>" +
  "<td>Commission</td><td>Swap</td><td>Profit</td><td>Balance</td></tr>\r\n";
const MT5_ROWS =
  '<tr bgcolor="#F7F7F7"><td nowrap>2026.01.05 10:00</td><td>1</td><td>EURUSD</td><td>buy</td><td>in</td><td>1</td><td>1.1</td><td>-1</td><td>0</td><td>0</td><td>999</td></tr>\r\n' +
  "<TR><TD>2026.01.05 11:00</TD><TD>2</TD><TD>EURUSD</TD><TD>sell</TD><TD>out</TD><TD>1</TD><TD>1.2</TD><TD>-1</TD><TD>0</TD><TD>1&nbsp;000.50</TD><TD>1998.50</TD></TR >\r\n" +
  "<tr><td colspan=7></td><td>-2</td><td>0</td><td>1 000.50</td></tr>\r\n";

const CASES: [string, string, string][] = [
  [
    "an MT5 deals report",
    "ReportHistory.html",
    `<html><body><table>${MT5_HEADER}${MT5_ROWS}</table></body></html>`,
  ],
  ["a report cut short (no </html>)", "ReportHistory.html", `<html><table>${MT5_HEADER}${MT5_ROWS}`],
  // A closed-trades table read first, then an MT5 deals table: the walk must start again.
  [
    "a closed-trades table before the deals",
    "r.html",
    "<table><tr><td>Ticket</td><td>Close Time</td><td>Type</td><td>Size</td><td>Item</td><td>Profit</td></tr>" +
      "<tr><td>7</td><td>2026.01.04 09:00</td><td>buy</td><td>1</td><td>GBPUSD</td><td>12</td></tr><tr><td>x</td></tr>" +
      `${MT5_HEADER}${MT5_ROWS}</table>`,
  ],
  [
    "a CSV export",
    "r.csv",
    "\ufeffTicket;Close Time;Symbol;Type;Lots;Profit\r\n1;2026.01.05 10:00;EURUSD;buy;1;5,5\r\n2;2026.01.05;EURUSD;sell;0.5;-2\r\n",
  ],
];

/** The reading's result, or its failure, as comparable text (the time of import left out). */
function outcome(read: () => unknown): string {
  try {
    return JSON.stringify(read(), (key, value: unknown) => (key === "importedAt" ? "" : value));
  } catch (error) {
    return `failure: ${error instanceof Error ? error.message : String(error)}`;
  }
}

/** The same bytes at `offset` in a larger buffer (the reader looks at some four at a time). */
function atOffset(bytes: Uint8Array, offset: number): Uint8Array {
  const moved = new Uint8Array(bytes.length + offset).subarray(offset);
  moved.set(bytes);
  return moved;
}

/**
 * The result of the text handed over cut at `cuts`: as text; each ASCII piece with its bytes; or
 * each ASCII piece as its bytes alone once the reader takes them, as the reading worker hands
 * over an ASCII chunk of a UTF-8 file.
 */
function inPieces(
  text: string,
  name: string,
  cuts: number[],
  given: "text" | "codes" | "bytes" = "text",
  shift = 0,
): string {
  return outcome(() => {
    const reader = new ReportReader("acc", name);
    let from = 0;
    for (const at of [...cuts, text.length]) {
      const piece = text.slice(from, at);
      const codes = given === "text" ? null : asciiCodes(piece);
      if (given === "bytes" && codes !== null && reader.takesBytes)
        reader.addBytes(atOffset(codes, (from + shift) % 4));
      else reader.add(piece, codes);
      from = at;
    }
    return reader.end();
  });
}

describe("a report read piece by piece", () => {
  test.each(CASES)("%s: every cut in two, and cuts in three", (_, name, text) => {
    const whole = outcome(() => parseReport(text, "acc", name));
    expect(whole).toMatch(/"trades":\[\{/);
    for (const codes of ["text", "codes", "bytes"] as const) {
      for (let at = 0; at <= text.length; at++)
        expect(inPieces(text, name, [at], codes), `cut at ${at}`).toBe(whole);
      for (let a = 1; a < text.length; a += 7) {
        for (let b = a; b < text.length; b += 13)
          expect(inPieces(text, name, [a, b], codes), `cuts at ${a}, ${b}`).toBe(whole);
      }
    }
  });

  test("pieces with their bytes: a long row left over between pieces, a piece with other characters, the closing mark cut", () => {
    const comment = (length: number) => `<tr><td colspan=11>${"x".repeat(length)}</td></tr>\r\n`;
    const text = `<html><table>${MT5_HEADER}${comment(70_000)}${MT5_ROWS}${comment(10)}${MT5_ROWS.replace("EURUSD", "ÉUR")}${MT5_ROWS}</table></html>`;
    const whole = outcome(() => parseReport(text, "acc", "ReportHistory.html"));
    expect(whole).toMatch(/"trades":\[\{/);
    for (const step of [997, 4096, 30_011]) {
      const cuts = Array.from({ length: Math.floor(text.length / step) }, (_, k) => (k + 1) * step);
      expect(inPieces(text, "ReportHistory.html", cuts, "codes"), `pieces of ${step}`).toBe(whole);
      expect(inPieces(text, "ReportHistory.html", cuts, "bytes"), `pieces of ${step}, as bytes`).toBe(whole);
    }
  });

  test("a report without totals, with and without its closing mark, read as bytes cut everywhere", () => {
    const deals = MT5_ROWS.split("\r\n").slice(0, 2).join("\r\n");
    const closed = `<html><table>${MT5_HEADER}${deals}</table></body></HTML \r\n><!-- saved -->`;
    const cut = `<html><table>${MT5_HEADER}${deals}</table></body>`;
    // Only the closing mark tells the two apart.
    expect(outcome(() => parseReport(closed, "acc", "r.html"))).not.toBe(
      outcome(() => parseReport(cut, "acc", "r.html")),
    );
    for (const text of [closed, cut]) {
      const whole = outcome(() => parseReport(text, "acc", "r.html"));
      for (let at = 0; at <= text.length; at++) {
        for (const shift of [0, 1, 2, 3])
          expect(inPieces(text, "r.html", [at], "bytes", shift), `cut at ${at}, shift ${shift}`).toBe(whole);
      }
      for (let a = text.length - 40; a < text.length; a++) {
        for (let b = a; b < text.length; b += 3)
          expect(inPieces(text, "r.html", [a, b], "bytes"), `cuts at ${a}, ${b}`).toBe(whole);
      }
    }
  });

  test.skipIf(!HAVE_REPORTS)("the genuine reports, at random cuts", () => {
    let seed = 20261215;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32;
    for (const file of readdirSync(DIR).filter((name) => /\.html?$/.test(name))) {
      const text = decodeReportBytes(readFileSync(resolve(DIR, file)));
      const whole = outcome(() => parseReport(text, "acc", file));
      for (let round = 0; round < 4; round++) {
        const cuts = Array.from({ length: 1 + Math.floor(random() * 40) }, () =>
          Math.floor(random() * text.length),
        ).sort((x, y) => x - y);
        expect(inPieces(text, file, cuts), `${file} cut at ${cuts.join(",")}`).toBe(whole);
        expect(inPieces(text, file, cuts, "codes"), `${file} cut at ${cuts.join(",")}, with bytes`).toBe(
          whole,
        );
        expect(inPieces(text, file, cuts, "bytes"), `${file} cut at ${cuts.join(",")}, as bytes`).toBe(whole);
      }
    }
  });
});

// The rows alone, handed over as cells (as a file of another kind would give them), hold what the
// text does, the second walk included.
test.each(CASES.filter(([label]) => label !== "a report cut short (no </html>)"))(
  "%s, its rows handed over as cells",
  (_, name, text) => {
    const csv = name.endsWith(".csv");
    const rows = csv
      ? parseCsvRows(text.replace(/^\ufeff/, "")).map((cells) => ({ cells, count: cells.length }))
      : scanHtmlTable(text, cleanCellText, true);
    const fromRows = outcome(() => {
      const content = new ReportContent("acc", name);
      if (csv) content.withoutLayouts();
      rows.forEach((row, index) => content.visit(row.cells, row.count, index));
      if (content.startAgain()) rows.forEach((row, index) => content.visitAgain(row.cells, row.count, index));
      return content.result(false);
    });
    expect(fromRows).toMatch(/"trades":\[\{/);
    expect(fromRows).toBe(outcome(() => parseReport(text, "acc", name)));
  },
);

test.each([
  ["no attribute", "<tr><td>a</td><td>b</td></tr>", [["a", "b"]]],
  [
    "a span in capitals, after other attributes",
    "<TR><TD CLASS=c COLSPAN=3>a</TD><td>b</td></TR>",
    [["a", "", "", "b"]],
  ],
  ["attributes without a span", '<tr><td nowrap class="hidden">a</td><td>b</td></tr>', [["a", "b"]]],
  [
    "closing tags with spaces; a name that only starts alike is no cell",
    "<tr><td>a</td ><tdx>b</tdx></tr ><tr><th>c</th></tr>",
    [["a"], ["c"]],
  ],
])("table rows, spans laid out: %s", (_, html, rows) => {
  const read: string[][] = [];
  forEachHtmlRow(html, cleanCellText, true, (cells) => read.push(cells));
  expect(read).toEqual(rows);
});
