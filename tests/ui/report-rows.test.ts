// The row reader's quick ways (a row written the common way read in one pass, a plain cell kept
// without cleaning) give the rows of the reference reader, which searches every tag and cleans
// every cell: on rows that take the quick way, on every way out of it (a "<" in a tag or a cell,
// a row closed inside a cell, spans, references, white space, the text's end), whole or in pieces.
import { describe, expect, test } from "vitest";
import { cleanCellText } from "../../ui/import/cell-text";
import { HtmlRowReader, asciiCodes } from "../../ui/import/html";
import { ReferenceRowReader } from "./html-rows-reference";
import { seededRandom } from "./fixtures/random";

type Reader = {
  scan(text: string | null, before: number, whole: boolean, codes?: Uint8Array | null): number;
};
type Make = (onRow: (cells: string[], count: number) => void) => Reader;

const current: Make = (onRow) => new HtmlRowReader(cleanCellText, true, onRow);
const reference: Make = (onRow) => new ReferenceRowReader(cleanCellText, true, onRow);

/**
 * How the text is handed over: as text; with its characters as bytes where they are all ASCII
 * (an ASCII chunk of a UTF-8 file), which the reader then reads instead of the text; or as those
 * bytes alone, the text left out.
 */
type Given = "text" | "codes" | "bytes";

/** The rows read, handing the text over in pieces cut at `cuts` as the report reader does. */
function rows(make: Make, text: string, cuts: number[] = [], given: Given = "text"): string[] {
  const out: string[] = [];
  const reader = make((cells, count) => out.push(`${count}:${cells.join("|")}`));
  let rest = "";
  let before = 0;
  let from = 0;
  for (const at of [...cuts.filter((c) => c > 0 && c < text.length).sort((a, b) => a - b), text.length]) {
    rest += text.slice(from, at);
    from = at;
    if (at === text.length) break;
    const stop = scan(reader, rest, before, false, given);
    before += stop;
    rest = rest.slice(stop);
  }
  scan(reader, rest, before, true, given);
  return out;
}

function scan(reader: Reader, text: string, before: number, whole: boolean, given: Given): number {
  const codes = given === "text" ? null : asciiCodes(text);
  return reader.scan(given === "bytes" && codes !== null ? null : text, before, whole, codes);
}

const CASES: [string, string][] = [
  [
    "common rows",
    '<tr bgcolor="#F7F7F7"><td nowrap>2026.01.05 10:00</td><td>1</td><td>EURUSD</td></tr>\r\n<TR><TD>b</TD></TR>',
  ],
  [
    "white space and references to clean",
    "<tr><td> a  b </td><td>1&nbsp;000</td><td>x\ty</td><td>é</td><td></td></tr>",
  ],
  ["a tag inside a cell", "<tr><td><b>Time</b></td><td>2</td></tr><tr><td>3</td></tr>"],
  ["a row closed inside a cell", "<tr><td>1</td><td>2</tr><tr><td>3</td></tr>"],
  [
    "a quoted > and a quoted < in a tag",
    '<tr><td title="a>b">1</td><td title="<">2</td></tr><tr><td>3</td></tr>',
  ],
  ["spans", '<tr><th colspan="3">T</th><td colspan=2>x</td><td class="c">y</td><td colspan=0>z</td></tr>'],
  ["text between cells and a tr-like name", "<tr> <td>1</td>\n<td>2</td><trx><td>3</td></tr>"],
  ["a row without its closing tag at the end", "<tr><td>1</td></tr><tr><td>2</td><td>3"],
  ["a cell tag left open", "<tr><td>1</td><td nowrap</tr><tr><td>2</td></tr>"],
];

const PIECES = [
  "<",
  ">",
  "</tr>",
  "</TR >",
  "<tr>",
  "<td>",
  "</td>",
  "<th colspan=2>",
  "</th>",
  "<b>",
  '"',
  "'",
  " ",
  "  ",
  "&amp;",
  "&",
  "\t",
  "é",
  "<tr",
  "</t",
  "c",
  "colspan=5000",
];

function mutate(base: string, random: () => number): string {
  let text = base;
  for (let k = 1 + Math.floor(random() * 5); k > 0; k--) {
    const at = Math.floor(random() * (text.length + 1));
    const choice = random();
    if (choice < 0.6)
      text = text.slice(0, at) + (PIECES[Math.floor(random() * PIECES.length)] ?? "") + text.slice(at);
    else if (choice < 0.9) text = text.slice(0, at) + text.slice(at + 1 + Math.floor(random() * 6));
    else text = text.slice(0, at);
  }
  return text;
}

describe("row reader's quick ways", () => {
  test.each(CASES)("%s: the reference's rows, whole and cut everywhere", (_, text) => {
    const expected = rows(reference, text);
    expect(expected.length).toBeGreaterThan(0);
    expect(rows(current, text)).toEqual(expected);
    for (let cut = 1; cut < text.length; cut++)
      expect(rows(current, text, [cut]), `cut ${cut}`).toEqual(expected);
    for (const given of ["codes", "bytes"] as const) {
      expect(rows(current, text, [], given), given).toEqual(expected);
      for (let cut = 1; cut < text.length; cut++)
        expect(rows(current, text, [cut], given), `cut ${cut}, ${given}`).toEqual(expected);
    }
  });

  test("mutated rows give the reference's rows, whole and in random pieces", () => {
    const random = seededRandom(20261215);
    const withAccent = CASES.map(([, text]) => text).join("\r\n");
    // Every other text is ASCII before its mutations, so that most of it is read from bytes.
    const ascii = withAccent.replaceAll("é", "e");
    let differentFromBase = 0;
    for (let round = 0; round < 1500; round++) {
      const base = round % 2 === 0 ? ascii : withAccent;
      const text = mutate(base, random);
      const expected = rows(reference, text);
      if (expected.join("\n") !== rows(reference, base).join("\n")) differentFromBase++;
      expect(rows(current, text), `round ${round}: ${JSON.stringify(text)}`).toEqual(expected);
      const cuts = Array.from({ length: 1 + Math.floor(random() * 4) }, () =>
        Math.floor(random() * text.length),
      );
      expect(rows(current, text, cuts), `round ${round} in pieces`).toEqual(expected);
      expect(rows(current, text, cuts, "codes"), `round ${round} in pieces, with their bytes`).toEqual(
        expected,
      );
      expect(rows(current, text, cuts, "bytes"), `round ${round} in pieces, as bytes`).toEqual(expected);
    }
    // The mutations do reach the rows.
    expect(differentFromBase).toBeGreaterThan(1000);
  });
});
