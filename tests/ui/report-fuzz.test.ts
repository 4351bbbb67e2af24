// Robustness: random and mutated report texts must end with a result or one of the reader's
// French failures, never another exception. Seeded, so a failure can be replayed.
import { describe, expect, test } from "vitest";
import { CSV_TEMPLATE_TEXT, ImportFailure, decodeReportBytes, parseReport } from "../../ui/import/report";
import { seededRandom } from "./fixtures/random";

const HTML_SAMPLE =
  "<table><tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td>" +
  "<td>Price</td><td>Commission</td><td>Swap</td><td>Profit</td></tr>" +
  "<tr><td>2026.01.05 10:00</td><td>1</td><td>EURUSD</td><td>buy</td><td>in</td><td>1</td><td>1.1</td><td>-1</td><td>0</td><td>0</td></tr>" +
  "<tr><td>2026.01.05 11:00</td><td>2</td><td>EURUSD</td><td>sell</td><td>out</td><td>1</td><td>1.2</td><td>-1</td><td>0</td><td>100</td></tr>" +
  "<tr><td colspan=3>&nbsp;</td><td>x</td></tr></table>";

const PIECES = [
  "<tr>",
  "</tr>",
  "<td>",
  "</td>",
  "<th colspan=999999>",
  '"',
  ";",
  ",",
  "\t",
  "\n",
  "\r",
  "&#",
  "&amp;",
  "<script>",
  "</script>",
  "balance",
  "buy",
  "out",
  "2026.01.05",
  "1 234,56",
  "\u0000",
  "\ufffd",
  "é",
  "<",
  ">",
];

function outcome(text: string, name: string): "ok" | "refused" {
  try {
    const result = parseReport(text, "acc", name);
    expect(result.trades.length).toBeGreaterThan(0);
    for (const t of result.trades) expect(Number.isFinite(t.net)).toBe(true);
    return "ok";
  } catch (error) {
    if (!(error instanceof ImportFailure)) throw error;
    expect(error.message.length).toBeGreaterThan(10);
    return "refused";
  }
}

function mutate(base: string, random: () => number): string {
  let text = base;
  const edits = 1 + Math.floor(random() * 8);
  for (let k = 0; k < edits; k++) {
    const at = Math.floor(random() * (text.length + 1));
    const choice = random();
    if (choice < 0.35)
      text = text.slice(0, at) + (PIECES[Math.floor(random() * PIECES.length)] ?? "") + text.slice(at);
    else if (choice < 0.65) text = text.slice(0, at) + text.slice(at + 1 + Math.floor(random() * 20));
    else if (choice < 0.8)
      text = text.slice(0, at); // truncated file
    else text = text.slice(0, at) + String.fromCharCode(Math.floor(random() * 0x3000)) + text.slice(at);
  }
  return text;
}

describe("reader robustness", () => {
  test("mutated HTML and CSV reports, and random bytes, end with a result or a clear message", () => {
    const random = seededRandom(20260105);
    const seen = { ok: 0, refused: 0 };
    const deadline = Date.now() + 3000; // bounded run; the iteration count bounds it too
    for (let i = 0; i < 3000 && Date.now() < deadline; i++) {
      const kind = i % 3;
      let text: string;
      if (kind === 0) text = mutate(HTML_SAMPLE, random);
      else if (kind === 1) text = mutate(CSV_TEMPLATE_TEXT, random);
      else {
        const bytes = new Uint8Array(Math.floor(random() * 300));
        for (let b = 0; b < bytes.length; b++) bytes[b] = Math.floor(random() * 256);
        text = decodeReportBytes(bytes);
      }
      seen[outcome(text, kind === 2 ? "random.bin" : "r.csv")]++;
    }
    // Both outcomes occur: the mutations keep some reports readable and break others.
    expect(seen.ok).toBeGreaterThan(0);
    expect(seen.refused).toBeGreaterThan(0);
  });

  test.each([
    ["a million columns", () => "Ticket;Close Time;" + ";x".repeat(1_000_000)],
    ["one 10 MB line", () => "1;2;" + "7".repeat(9_999_990)],
    ["rows never closed", () => "<tr><td>".repeat(500_000)],
    ["cells never closed", () => "<tr>" + "<td>1".repeat(500_000) + "</tr>"],
    ["tags never ended", () => "<tr" + " a='".repeat(500_000)],
    ["scripts never closed", () => "<tr><td>" + "<script>".repeat(300_000) + "</td></tr>"],
    ["references", () => "<tr><td>" + "&#x".repeat(500_000) + "</td></tr>"],
    ["quotes", () => '"' + '""'.repeat(2_000_000)],
    ["spans", () => "<tr>" + "<td colspan=1000></td>".repeat(200_000) + "</tr>"],
  ])("%s: a clear message, no freeze", (_name, make) => {
    expect(outcome(make(), "hostile.csv")).toBe("refused");
  });
});
