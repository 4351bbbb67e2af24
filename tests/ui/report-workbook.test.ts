// MetaTrader 5's Excel report: the genuine workbook reads to the very operations of the HTML
// report of the same account, whatever the chunks its bytes come in; a small sheet shows how
// cells, shared strings and merged ranges are laid out as HTML rows; and every archive that is
// not a readable report is refused, naming the file, before any trade is handed on.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { strToU8, zipSync } from "fflate";
import { describe, expect, test } from "vitest";
import type { Trade } from "../../ui/store/workspace";
import { ImportFailure } from "../../ui/import/messages";
import { ReportReading } from "../../ui/import/reading";
import { decodeReportBytes, parseReport } from "../../ui/import/report";
import { refusal } from "../../ui/import/workbook/messages";
import { reportClockOf } from "../../ui/journal/report-clock";
import { headText } from "../../ui/journal/report-currency";
import { desktopZone } from "../../ui/store/reading-clock";
import { NEW_YORK_SERVER, clockOf, wallOf, wallText } from "../../ui/trades/clock";
import { reportClockHint } from "../../ui/trades/clock-hint";
import { type LaidOutRow, forEachLaidOutRow, readWorkbook } from "../../ui/import/workbook/read-workbook";
import { plainNumber, readSharedStrings } from "../../ui/import/workbook/sheet-xml";
import { MAX_UNPACK_RATIO, zipEntries } from "../../ui/import/workbook/zip-archive";
import { seededRandom } from "./fixtures/random";
import { HAVE_REPORTS, REPORTS_DIR as DIR } from "./genuine-reports";

const HTML_FILE = "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html";
const XLSX_FILE = "benniejoseph__tradetaper__ReportHistory-5036821030.xlsx";

/** A reading driven as the worker drives it: the bytes in chunks of `chunk`, then the end. */
async function readInChunks(bytes: Uint8Array, name: string, chunk: number, trades: Trade[] = []) {
  const sink = { add: (trade: Trade) => void trades.push(trade), restart: () => void (trades.length = 0) };
  const reading = new ReportReading(name, bytes.length, "acc", undefined, sink);
  for (let at = 0; at < bytes.length; at += chunk) reading.push(bytes.slice(at, at + chunk));
  const result = await reading.end();
  return { ...result, trades };
}

/** Trades compared across the two forms: the time of import and the file's name set aside. */
function comparable(trades: readonly Trade[]) {
  return trades.map((trade) => ({ ...trade, importedAt: "", source: "" }));
}

describe.skipIf(!HAVE_REPORTS)("the genuine MT5 workbook", () => {
  // Chunks of one byte, a few, a stream's, and the whole file (0).
  test.each([1, 5, 4096, 0])(
    "gives the HTML report's operations and reconciliation (chunks of %i bytes)",
    async (chunk) => {
      const html = parseReport(
        decodeReportBytes(readFileSync(resolve(DIR, HTML_FILE))),
        "acc",
        "ReportHistory.html",
      );
      const workbook = new Uint8Array(readFileSync(resolve(DIR, XLSX_FILE)));
      const read = await readInChunks(workbook, "ReportHistory.xlsx", chunk || workbook.length);
      // 16 positions and the deposit.
      expect(read.trades).toHaveLength(17);
      expect(comparable(read.trades)).toEqual(comparable(html.trades));
      expect(read.trades[0]?.source).toBe("ReportHistory.xlsx");
      expect(read.reconciliation).toEqual(html.reconciliation);
      expect(read.reconciliation?.outcome).toBe("agree");
      expect([read.format, read.net, read.rejected, read.warnings]).toEqual([
        html.format,
        html.net,
        html.rejected,
        html.warnings,
      ]);
    },
  );

  test("tells the server clock as the HTML report does", async () => {
    const htmlFile = new Blob([readFileSync(resolve(DIR, HTML_FILE))]);
    const html = parseReport(decodeReportBytes(readFileSync(resolve(DIR, HTML_FILE))), "acc", "r.html");
    const workbook = new Uint8Array(readFileSync(resolve(DIR, XLSX_FILE)));
    const read = await readInChunks(workbook, "r.xlsx", workbook.length);
    // Made hours after its last deal: neither form tells, the review asks.
    expect(await reportClockOf(htmlFile, html)).toBeNull();
    expect(await reportClockOf(new Blob([workbook]), read)).toBeNull();
    // Had its last deal been minutes before it (16:52 in the HTML, 16:53 in the workbook, made a
    // minute later), both would tell the desktop's own clock.
    const htmlHead = await headText(htmlFile);
    for (const head of [htmlHead, read.head ?? ""])
      expect(reportClockHint(head, "2025-06-06T16:50:00", "Europe/Paris")).toBe("Europe/Paris");
  });
});

const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

/** A workbook of one sheet, its parts UTF-16 with their byte-order mark as MetaTrader writes them. */
function workbookParts(sheetData: string, shared: string[], extra = ""): Record<string, Uint8Array> {
  const utf16 = (text: string) => {
    const bytes = new Uint8Array(2 + 2 * text.length);
    bytes.set([0xff, 0xfe]);
    for (let k = 0; k < text.length; k++)
      bytes.set([text.charCodeAt(k) & 0xff, text.charCodeAt(k) >> 8], 2 + 2 * k);
    return bytes;
  };
  return {
    "_rels/.rels": strToU8(
      '<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    ),
    "xl/workbook.xml": utf16(
      `<workbook xmlns="${MAIN}" xmlns:r="r"><sheets><sheet name="Report" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    ),
    "xl/_rels/workbook.xml.rels": strToU8(
      '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/report.xml"/>' +
        '<Relationship Id="rId2" Type="x/sharedStrings" Target="/xl/strings.xml"/></Relationships>',
    ),
    "xl/strings.xml": utf16(
      `<sst xmlns="${MAIN}">${shared.map((text) => `<si><t>${text}</t></si>`).join("")}</sst>`,
    ),
    "xl/worksheets/report.xml": utf16(
      `<worksheet xmlns="${MAIN}"><sheetData>${sheetData}</sheetData>${extra}</worksheet>`,
    ),
  };
}

/** A cell: a shared string's index, an inline text, or a number as the sheet writes it. */
type Cell = { s: number } | { inline: string } | { n: string };

/** A sheet row, its cells from column A on. */
function row(r: number, cells: Cell[]): string {
  const cell = (value: Cell, k: number) => {
    const ref = `${String.fromCharCode(65 + k)}${r}`;
    if ("s" in value) return `<c r="${ref}" t="s"><v>${value.s}</v></c>`;
    if ("inline" in value) return `<c r="${ref}" t="inlineStr"><is><t>${value.inline}</t></is></c>`;
    return `<c r="${ref}"><v>${value.n}</v></c>`;
  };
  return `<row r="${r}">${cells.map(cell).join("")}</row>`;
}

const s = (index: number): Cell => ({ s: index });
const n = (written: string): Cell => ({ n: written });

// A deals table in the workbook's form: titles as shared strings, times inline, amounts as numbers.
const TITLES = [
  "Time",
  "Deal",
  "Symbol",
  "Type",
  "Direction",
  "Volume",
  "Price",
  "Commission",
  "Swap",
  "Profit",
  "EURUSD",
  "buy",
  "sell",
  "in",
  "out",
];
const dealRows = (first: number) =>
  row(first, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map(s)) +
  row(first + 1, [
    { inline: "2026.01.05 10:00:00" },
    n("1"),
    s(10),
    s(11),
    s(13),
    n("1"),
    n("1.1"),
    n("-1"),
    n("0"),
    n("0"),
  ]) +
  row(first + 2, [
    { inline: "2026.01.05 11:00:00" },
    n("2"),
    s(10),
    s(12),
    s(14),
    n("1"),
    n("1.2"),
    n("-1"),
    n("0"),
    n("1.25E2"),
  ]);
const DEALS = dealRows(1);

function without(parts: Record<string, Uint8Array>, name: string): Record<string, Uint8Array> {
  const kept = { ...parts };
  delete kept[name];
  return kept;
}

function archive(parts: Record<string, Uint8Array>): Uint8Array {
  return zipSync(parts, { level: 6 });
}

describe("a workbook's sheet", () => {
  test("tells the server clock from its head rows, as the same report in HTML", async () => {
    // Its last deal at 11:00 server time is 09:00 UTC on a GMT+2 server in January; the report
    // was made at 09:01 UTC, written in the desktop's clock.
    const desktop = clockOf(desktopZone());
    const made = wallText(wallOf(desktop, Date.UTC(2026, 0, 5, 9, 1) / 1000));
    const date = `${made.slice(0, 10).replaceAll("-", ".")} ${made.slice(11, 16)}`;
    const head =
      row(1, [{ inline: "Trade History Report" }]) +
      row(2, [{ inline: "Company:" }, { inline: "MetaQuotes Ltd." }]) +
      row(3, [{ inline: "Date:" }, { inline: date }]);
    const bytes = archive(workbookParts(head + dealRows(4), TITLES));
    const read = await readInChunks(bytes, "deals.xlsx", 64);
    expect(read.trades).toHaveLength(1);
    expect(await reportClockOf(new Blob([new Uint8Array(bytes)]), read)).toBe(NEW_YORK_SERVER);
    // The same head as an HTML report's first bytes.
    const html = `<html><table><tr><td>Company:</td><td>MetaQuotes Ltd.</td></tr><tr><td>Date:</td><td>${date}</td></tr>`;
    expect(await reportClockOf(new Blob([html]), { ...read, head: undefined })).toBe(NEW_YORK_SERVER);
  });

  test("keeps no deal row in its head", () => {
    const read = readWorkbook(archive(workbookParts(DEALS, TITLES)), "deals.xlsx", "acc");
    expect(read.head).toBe("");
  });

  test("reads its deals as the HTML table of the same cells", async () => {
    const read = await readInChunks(archive(workbookParts(DEALS, TITLES)), "deals.xlsx", 64);
    const htmlRow = (cells: string[]) => `<tr>${cells.map((cell) => `<td>${cell}</td>`).join("")}</tr>`;
    const html = parseReport(
      `<html><table>${htmlRow(TITLES.slice(0, 10))}` +
        htmlRow(["2026.01.05 10:00:00", "1", "EURUSD", "buy", "in", "1", "1.1", "-1", "0", "0"]) +
        htmlRow(["2026.01.05 11:00:00", "2", "EURUSD", "sell", "out", "1", "1.2", "-1", "0", "125"]) +
        "</table></html>",
      "acc",
      "deals.html",
    );
    // One position, named by its first deal (no order column), with both deals' amounts.
    expect(read.trades.map((trade) => [trade.ticket, trade.kind, trade.net])).toEqual([["1", "close", 123]]);
    expect(comparable(read.trades)).toEqual(comparable(html.trades));
  });

  test("lays out merged ranges, spacers and sparse cells as an HTML table's rows", () => {
    const sheet =
      '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"/><c r="C1" s="1"/></row>' +
      '<row r="2"><c r="A2" s="1"/><c r="B2" s="1"/></row>' +
      '<row r="4"><c r="B4" t="str"><v>a &amp; b</v></c><c r="D4"><v>7</v></c></row>' +
      "<row><c><v>1</v></c><c><v>2</v></c></row>";
    const rows: LaidOutRow[] = [];
    forEachLaidOutRow(
      `<sheetData>${sheet}</sheetData><mergeCells><mergeCell ref="A1:C1"/></mergeCells>`,
      ["Deals"],
      "f.xlsx",
      (laid) => rows.push(laid),
    );
    expect(rows).toEqual([
      { cells: ["Deals", "", ""], count: 1 },
      { cells: [""], count: 1 },
      { cells: ["", "a & b", "", "7"], count: 2 },
      { cells: ["1", "2"], count: 2 },
    ]);
  });

  test("shared strings join their runs, decode references and leave phonetic runs out", () => {
    const xml =
      '<sst><si><t xml:space="preserve">  Total   Net </t></si><si><r><t>Pro</t></r><r><rPr><b/></rPr><t>fit&#58;</t></r>' +
      "<rPh><t>ignored</t></rPh></si><si/><x:si><x:t>&lt;b&gt;</x:t></x:si></sst>";
    expect(readSharedStrings(xml)).toEqual(["Total Net", "Profit:", "", "<b>"]);
  });

  test.each([
    ["1324", "1324"],
    ["-1324.000000", "-1324.000000"],
    ["1.5E-05", "0.000015"],
    ["-2.5e3", "-2500"],
    ["1.25E2", "125"],
    ["0.00E+00", "0"],
    ["9.9E+400", "9.9E+400"],
  ])("the number %s reads as %s", (written, plain) => {
    expect(plainNumber(written)).toBe(plain);
  });
});

/** The central directory's entries, for the cases that alter them. */
function eachDirectoryEntry(bytes: Uint8Array, visit: (at: number) => void): void {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = bytes.length - 22; at > 0; at--) {
    if (view.getUint32(at, true) !== 0x02014b50) continue;
    visit(at);
  }
}

function withDirectory(bytes: Uint8Array, edit: (view: DataView, at: number) => void): Uint8Array {
  const copy = bytes.slice();
  const view = new DataView(copy.buffer);
  eachDirectoryEntry(copy, (at) => edit(view, at));
  return copy;
}

describe("a large workbook's progress", () => {
  test("rises through the parse phase to the whole file", async () => {
    const deals = Array.from({ length: 3000 }, (_, k) =>
      row(k + 2, [
        { inline: "2026.01.05 10:00:00" },
        n(String(k + 1)),
        s(10),
        s(11),
        s(k % 2 ? 14 : 13),
        n("1"),
        n("1.1"),
        n("-1"),
        n("0"),
        n("5"),
      ]),
    ).join("");
    const bytes = archive(workbookParts(row(1, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map(s)) + deals, TITLES));
    const seen: number[] = [];
    const reading = new ReportReading("gros.xlsx", bytes.length, "acc", (progress) => {
      if (progress.phase === "parse") seen.push(progress.loaded);
    });
    reading.push(bytes);
    expect((await reading.end()).trades).toHaveLength(3000);
    expect(seen.length).toBeGreaterThan(3);
    expect(seen).toEqual([...seen].sort((a, b) => a - b));
    expect(seen.at(-1)).toBe(bytes.length);
  });
});

describe("an archive that is not a readable report", () => {
  const report = archive(workbookParts(DEALS, TITLES));
  const sheetOffset = (() => {
    let found = -1;
    const names = new TextDecoder();
    eachDirectoryEntry(report, (at) => {
      const view = new DataView(report.buffer, report.byteOffset);
      const name = names.decode(report.subarray(at + 46, at + 46 + view.getUint16(at + 28, true)));
      if (name === "xl/worksheets/report.xml") found = view.getUint32(at + 42, true);
    });
    return found;
  })();
  const corrupted = report.slice();
  for (let k = sheetOffset + 60; k < sheetOffset + 90; k++) corrupted[k] = 0xff;
  const zeros = new Uint8Array(2_000_000);

  const CASES: [string, Uint8Array, (name: string) => string][] = [
    [
      "a zip of other files",
      archive({ "notes.txt": strToU8("hello"), "img/a.png": new Uint8Array([1, 2, 3]) }),
      refusal.notReport,
    ],
    [
      "a workbook without its sheet",
      archive(without(workbookParts(DEALS, TITLES), "xl/worksheets/report.xml")),
      refusal.notReport,
    ],
    ["a workbook cut short", report.subarray(0, report.length - 40), refusal.damaged],
    ["a workbook with garbled data", corrupted, refusal.damaged],
    [
      "an entry larger than it says",
      withDirectory(report, (view, at) => view.setUint32(at + 24, view.getUint32(at + 24, true) - 1, true)),
      refusal.damaged,
    ],
    [
      "an entry smaller than it says",
      withDirectory(report, (view, at) => view.setUint32(at + 24, view.getUint32(at + 24, true) + 1, true)),
      refusal.damaged,
    ],
    [
      "an unknown compression method",
      withDirectory(report, (view, at) => view.setUint16(at + 10, 12, true)),
      refusal.damaged,
    ],
    [
      "an encrypted entry",
      withDirectory(report, (view, at) => view.setUint16(at + 8, view.getUint16(at + 8, true) | 1, true)),
      refusal.encrypted,
    ],
    [
      "a workbook saved with a password",
      new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Uint8Array(600)]),
      refusal.encrypted,
    ],
    [
      "a sheet of cells in its last column",
      archive(
        workbookParts(
          Array.from(
            { length: 10 },
            (_, k) => `<row r="${k + 1}"><c r="XFD${k + 1}"><v>1</v></c></row>`,
          ).join(""),
          [],
        ),
      ),
      (name) => refusal.noReport(name, "Ses lignes sont bien plus larges que celles d’un rapport."),
    ],
    [
      "parts unpacking past 20 times the file",
      archive({ ...workbookParts(DEALS, TITLES), "xl/media/fill.bin": zeros }),
      refusal.oversized,
    ],
  ];

  test.each(CASES)(
    "%s is refused, naming the file, before any trade is handed on",
    async (_, bytes, message) => {
      const trades: Trade[] = [];
      const name = "Rapport de mai.xlsx";
      const failure = await readInChunks(bytes, name, 1000, trades).then(
        () => null,
        (error: unknown) => error,
      );
      expect(failure).toBeInstanceOf(ImportFailure);
      expect((failure as Error).message).toBe(message(name));
      expect((failure as Error).message).toContain("«\u00a0Rapport de mai.xlsx\u00a0»");
      expect(trades).toEqual([]);
    },
  );

  test("a workbook whose sheet holds no deals says so, naming the file", () => {
    const bytes = archive(workbookParts(row(1, [n("1"), n("2")]), []));
    expect(() => readWorkbook(bytes, "vide.xlsx", "acc")).toThrow(
      /^Le classeur «\u00a0vide\.xlsx\u00a0» ne contient pas de rapport MetaTrader lisible\. Aucune opération financière reconnue\./,
    );
  });

  test("parts unpacking to 20 times the file exactly are accepted, one byte more is not", () => {
    // The directory alone is judged: one entry's size set so that the sum lands on the limit.
    const sum = (bytes: Uint8Array) => {
      let total = 0;
      eachDirectoryEntry(
        bytes,
        (at) => (total += new DataView(bytes.buffer, bytes.byteOffset).getUint32(at + 24, true)),
      );
      return total;
    };
    const resized = (extra: number) =>
      withDirectory(report, (view, at) => {
        if (view.getUint32(at + 42, true) === sheetOffset)
          view.setUint32(at + 24, view.getUint32(at + 24, true) + extra, true);
      });
    const atLimit = resized(MAX_UNPACK_RATIO * report.length - sum(report));
    expect(sum(atLimit)).toBe(MAX_UNPACK_RATIO * report.length);
    expect(zipEntries(atLimit, "a.xlsx").size).toBe(5);
    expect(() => zipEntries(resized(MAX_UNPACK_RATIO * report.length - sum(report) + 1), "a.xlsx")).toThrow(
      refusal.oversized("a.xlsx"),
    );
  });
});

describe("mutated workbooks", () => {
  /** A result with finite amounts, or one of the reader's French refusals: never another error. */
  function outcome(bytes: Uint8Array): "ok" | "refused" {
    try {
      const result = readWorkbook(bytes, "m.xlsx", "acc");
      for (const trade of result.trades) expect(Number.isFinite(trade.net)).toBe(true);
      return "ok";
    } catch (error) {
      if (!(error instanceof ImportFailure)) throw error;
      return "refused";
    }
  }

  const MARKUP = [
    "<",
    ">",
    "/>",
    "</c>",
    "<row>",
    '<c r="ZZZZ9">',
    '<c t="s"><v>99</v></c>',
    "&#",
    "&amp;",
    '"',
    "<!--",
    '<mergeCell ref="A1:XFD1"/>',
  ];

  test("bytes flipped, cut or inserted in the archive", () => {
    const random = seededRandom(28);
    const stored = zipSync(workbookParts(DEALS, TITLES), { level: 0 });
    const seen = new Set<string>();
    for (let round = 0; round < 400; round++) {
      const base = round % 2 === 0 ? stored : archive(workbookParts(DEALS, TITLES));
      let bytes = base.slice();
      for (let edits = 1 + Math.floor(random() * 4); edits > 0; edits--) {
        const at = Math.floor(random() * bytes.length);
        const choice = random();
        if (choice < 0.6) bytes[at] = Math.floor(random() * 256);
        else if (choice < 0.8) bytes = bytes.slice(0, at);
        else
          bytes = new Uint8Array([
            ...bytes.subarray(0, at),
            Math.floor(random() * 256),
            ...bytes.subarray(at),
          ]);
      }
      seen.add(outcome(bytes));
    }
    expect(seen).toEqual(new Set(["ok", "refused"]));
  });

  test("markup inserted in the sheet and the shared strings", () => {
    const random = seededRandom(5);
    const seen = new Set<string>();
    for (let round = 0; round < 300; round++) {
      const insert = (text: string) => {
        const at = Math.floor(random() * text.length);
        return text.slice(0, at) + (MARKUP[Math.floor(random() * MARKUP.length)] ?? "") + text.slice(at);
      };
      const parts = workbookParts(
        insert(DEALS),
        TITLES.map((title) => (random() < 0.1 ? insert(title) : title)),
      );
      seen.add(outcome(archive(parts)));
    }
    expect(seen.has("ok")).toBe(true);
  });
});
