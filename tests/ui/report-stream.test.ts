// A report read piece by piece, as the file's stream delivers it, gives exactly the result (or the
// failure) of the same text read whole, wherever the pieces are cut.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { ReportReader } from "../../ui/import/parse";
import { CSV_TEMPLATE_TEXT, ImportFailure, decodeReportBytes, parseReport } from "../../ui/import/report";

const DIR = process.env.QEL_MT_REPORTS ?? resolve(import.meta.dirname, "../../../shared/fixtures/mt-reports");

function rng(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The outcome as comparable text: the result without its reading time, or the failure's message. */
function outcome(read: () => unknown): string {
  try {
    return JSON.stringify(read(), (key, value: unknown) => (key === "importedAt" ? undefined : value));
  } catch (error) {
    if (!(error instanceof ImportFailure)) throw error;
    return `failure: ${error.message}`;
  }
}

function inPieces(text: string, cuts: number[], name: string): string {
  return outcome(() => {
    const reader = new ReportReader("acc", name);
    let at = 0;
    for (const cut of [...cuts, text.length]) {
      reader.add(text.slice(at, cut));
      at = cut;
    }
    return reader.end();
  });
}

function randomCuts(length: number, random: () => number, mean: number): number[] {
  const cuts: number[] = [];
  for (let at = Math.floor(random() * mean * 2); at < length; at += 1 + Math.floor(random() * mean * 2)) cuts.push(at);
  return cuts;
}

const every = (length: number) => Array.from({ length }, (_, i) => i);

const ROW =
  "<tr><td>2026.01.05 10:00</td><td>1</td><td>EURUSD</td><td>buy</td><td>in</td><td>1</td><td>1.1</td><td>-1</td><td>0</td><td>0</td></tr>" +
  "<tr><td>2026.01.05 11:00</td><td>2</td><td>EURUSD</td><td>sell</td><td>out</td><td>1</td><td>1.2</td><td>-1</td><td>0</td><td>100</td></tr>";
const HEADER =
  "<table><tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td>" +
  "<td>Price</td><td>Commission</td><td>Swap</td><td>Profit</td></tr>";

// Texts whose reading depends on what comes after a cut: marks split, tags left open, a budget.
const SMALL: Array<[string, string, string]> = [
  ["MT5 deals, html closed", `<html>${HEADER}${ROW}</table></html >`, "r.html"],
  ["html never closed (truncated)", `<HTML>${HEADER}${ROW}`, "r.html"],
  ["an <html lookalike, closing mark with spaces", `<htmlx>${HEADER}${ROW}</html\n \t>`, "r.html"],
  ["<tr as the very last characters of a CSV", `${CSV_TEMPLATE_TEXT}<tr`, "a.csv"],
  ["<track is no row: CSV", `${CSV_TEMPLATE_TEXT}<track>`, "a.csv"],
  ["CSV with its mark", `\ufeff${CSV_TEMPLATE_TEXT}`, "a.csv"],
  ["quote left open in a row's tag", `${HEADER}<tr class="a>${ROW}<tr title='x<td>1</td></tr>${ROW}`, "r.html"],
  ["row never closed", `${HEADER}${ROW}<tr><td>2026.01.05 12:00</td><td>3`, "r.html"],
  ["row tag never ended", `${HEADER}${ROW}<tr class="x`, "r.html"],
  ["padding budget spent by spans", `${HEADER}${'<tr><td colspan="999">a</td><td colspan=900>b</td></tr>'.repeat(8)}${ROW}`, "r.html"],
  ["MT4-like table before an MT5 deals header (second walk)",
    "<tr><td>Ticket</td><td>Open Time</td><td>Type</td><td>Size</td><td>Item</td><td>Price</td><td>Close Time</td><td>Price</td><td>Profit</td></tr>" +
    "<tr><td>7</td><td>2026.01.02 10:00</td><td>buy</td><td>1</td><td>eurusd</td><td>1.1</td><td>2026.01.02 11:00</td><td>1.2</td><td>5</td></tr>" +
    `${HEADER}${ROW}`, "r.html"],
  ["a log file", `${HEADER}${ROW}`, "terminal.log"],
];

describe("reading piece by piece", () => {
  test.each(SMALL)("%s: cut anywhere, one character at a time", (_, text, name) => {
    const whole = outcome(() => parseReport(text, "acc", name));
    expect(inPieces(text, every(text.length), name)).toBe(whole);
    for (let cut = 0; cut <= text.length; cut++) expect(inPieces(text, [cut], name)).toBe(whole);
  });

  test("the padding budget counts the whole text, which grows after the spans", () => {
    // A row asks for 4995 padding cells: the first pieces alone would allow 4096, the whole text
    // (longer than 5000) allows them all, and one more for the next row, which then is no trade.
    const spans = `<tr>${"<td colspan=1000>x</td>".repeat(5)}</tr>`;
    const shifted = "<tr><td colspan=2>2026.01.05 12:00</td><td>3</td><td>EURUSD</td><td>buy</td><td>out</td><td>1</td><td>1.3</td><td>0</td><td>0</td><td>7</td></tr>";
    const text = `${HEADER}${ROW}${spans}${shifted}</table>${" ".repeat(7000)}`;
    const whole = outcome(() => parseReport(text, "acc", "r.html"));
    expect(JSON.parse(whole).trades).toHaveLength(2);
    expect(inPieces(text, randomCuts(text.length, rng(3), 50), "r.html")).toBe(whole);
  });

  test("mutated reports give the same outcome in random pieces", () => {
    const random = rng(20261215);
    const base = `<html>${HEADER}${ROW}${ROW}<tr><td colspan=3>&nbsp;</td><td>x</td></tr></table></html>`;
    const marks = ["<tr>", "</tr>", "<td>", "</td>", '"', "'", "<", ">", "<html>", "</html>", "<th colspan=5000>", "\r\n"];
    for (let i = 0; i < 400; i++) {
      let text = base;
      for (let k = 0; k < 1 + Math.floor(random() * 6); k++) {
        const at = Math.floor(random() * (text.length + 1));
        text = random() < 0.6
          ? text.slice(0, at) + (marks[Math.floor(random() * marks.length)] ?? "") + text.slice(at)
          : text.slice(0, at) + text.slice(at + 1 + Math.floor(random() * 30));
      }
      const whole = outcome(() => parseReport(text, "acc", "r.html"));
      expect(inPieces(text, randomCuts(text.length, random, 8), "r.html"), text).toBe(whole);
    }
  });

  const files = existsSync(DIR) ? readdirSync(DIR).filter((f) => /\.html?$/i.test(f)) : [];
  test.skipIf(files.length === 0).each(files)("genuine report %s in stream-sized and tiny pieces", (file) => {
    const text = decodeReportBytes(readFileSync(resolve(DIR, file)));
    const whole = outcome(() => parseReport(text, "acc", file));
    expect(whole.startsWith("failure")).toBe(false);
    expect(inPieces(text, randomCuts(text.length, rng(file.length), 2000), file)).toBe(whole);
    expect(inPieces(text, randomCuts(text.length, rng(7), 3), file)).toBe(whole);
  });
});
