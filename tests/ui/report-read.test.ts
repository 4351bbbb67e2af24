// @vitest-environment happy-dom
// Reading a report file: decoded as its chunks arrive (a chunk may end inside a character or the
// byte-order mark), progress in bytes of the file, and "Annuler" of the import area.
import { beforeEach, describe, expect, test } from "vitest";
import {
  bindImportProgress,
  importProgressHtml,
  isAbort,
  isReadingReport,
  readReportWithProgress,
} from "../../ui/journal/reading";
import { type ReadProgress, readReportHere, readReportText } from "../../ui/import/read";
import { CSV_TEMPLATE_TEXT, parseReport, readReportFile } from "../../ui/import/report";
import { packTrades, packedTransfer, unpackTrades } from "../../ui/import/trade-pack";
import type { Trade } from "../../ui/store/workspace";

/** A file-like object whose bytes arrive in the chunks given, or when the test pushes them. */
function chunkedFile(name: string, chunks: Uint8Array[], size = chunks.reduce((n, c) => n + c.length, 0)) {
  let push: ((chunk: Uint8Array | null) => void) | null = null;
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      push = (chunk) => (chunk === null ? controller.close() : controller.enqueue(chunk));
      if (chunks.length > 0) controller.close();
    },
  });
  const file = { name, size, arrayBuffer: async () => new ArrayBuffer(0), stream: () => stream };
  return { file, push: (chunk: Uint8Array | null) => push?.(chunk) };
}

function utf16le(text: string): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes.set([0xff, 0xfe]);
  for (let i = 0; i < text.length; i++) {
    bytes[2 + 2 * i] = text.charCodeAt(i) & 0xff;
    bytes[3 + 2 * i] = text.charCodeAt(i) >> 8;
  }
  return bytes;
}

/** The bytes cut at the given offsets. */
function cut(bytes: Uint8Array, ...at: number[]): Uint8Array[] {
  const bounds = [0, ...at, bytes.length];
  return bounds.slice(1).map((end, i) => bytes.slice(bounds[i], end));
}

describe("readReportText", () => {
  const text = "Ticket;Close Time;Symbol;Type;Lots;Profit\n1;2026.01.05;ÉURUSD€;buy;1;5\n";
  test.each([
    ["UTF-16 LE, the mark and a character split", utf16le(text), [1, 7, 40]],
    [
      "UTF-8 with its mark, a multibyte character split",
      new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)]),
      [2, 60, 61],
    ],
    ["UTF-8 in one byte chunks", new TextEncoder().encode(text), Array.from({ length: 70 }, (_, i) => i + 1)],
  ])("%s", async (_, bytes, at) => {
    const seen: ReadProgress[] = [];
    const { file } = chunkedFile("r.csv", cut(bytes, ...at));
    expect(await readReportText(file, (p) => seen.push(p))).toBe(text);
    expect(seen.every((p) => p.phase === "read" && p.total === bytes.length)).toBe(true);
    expect(seen.map((p) => p.loaded)).toEqual([...seen.map((p) => p.loaded)].sort((a, b) => a - b));
    expect(seen.at(-1)?.loaded).toBe(bytes.length);
  });

  // A UTF-8 report whose ASCII chunks take the decoder's quick way: cut at every byte (inside the
  // mark, a character, a cell, a line's CRLF), it reads as its whole text does.
  test("a UTF-8 report with its mark, CRLF and cells beyond ASCII, cut at every byte", async () => {
    const rows =
      "<tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td><td>Price</td><td>Commission</td><td>Swap</td><td>Profit</td><td>Comment</td></tr>\r\n" +
      "<tr><td nowrap>2026.01.05 10:00</td><td>1</td><td>EURUSD</td><td>buy</td><td>in</td><td>1</td><td>1.1</td><td>-1</td><td>0</td><td>0</td><td>entrée €</td></tr>\r\n" +
      "<tr><td nowrap>2026.01.05 11:00</td><td>2</td><td>ÉURUSD\u{1F600}</td><td>sell</td><td>out</td><td>1</td><td>1.2</td><td>-1</td><td>0</td><td>1 000.50</td><td>tp</td></tr>\r\n";
    const text = `<html><body><table>${rows}</table></body></html>`;
    const bytes = new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)]);
    const expected = JSON.stringify(parseReport(text, "acc", "r.html"), (key, value: unknown) =>
      key === "importedAt" ? "" : value,
    );
    expect(expected).toContain("ÉURUSD\u{1F600}");
    for (let at = 1; at < bytes.length; at++) {
      const result = await readReportHere(
        chunkedFile("r.html", cut(bytes, at, Math.min(bytes.length, at + 70))).file,
        "acc",
      );
      expect(
        JSON.stringify(result, (key, value: unknown) => (key === "importedAt" ? "" : value)),
        `cut ${at}`,
      ).toBe(expected);
    }
  });

  test("a one-byte file and an empty one", async () => {
    expect(await readReportText(chunkedFile("a", [new Uint8Array([0x41])]).file)).toBe("A");
    const empty = chunkedFile("a", []);
    empty.push(null);
    expect(await readReportText(empty.file)).toBe("");
  });
});

describe("readReportFile", () => {
  test("progress goes through the bytes read, then those parsed, up to the file's size", async () => {
    const rows = Array.from({ length: 9000 }, (_, i) => `${i + 1};2026.01.05 10:00;EURUSD;buy;0.10;1;0;0;0`);
    const bytes = new TextEncoder().encode(
      ["Ticket;Close Time;Symbol;Type;Lots;Profit;Commission;Swap;Fees", ...rows].join("\n"),
    );
    const seen: ReadProgress[] = [];
    const result = await readReportFile(chunkedFile("big.csv", cut(bytes, 1000, 50_000)).file, "acc", {
      onProgress: (p) => seen.push(p),
    });
    expect(result.trades).toHaveLength(9000);
    const phases = seen.map((p) => p.phase);
    expect(phases.indexOf("parse")).toBeGreaterThan(0);
    expect(phases.slice(phases.indexOf("parse")).every((p) => p === "parse")).toBe(true);
    const parsed = seen.filter((p) => p.phase === "parse").map((p) => p.loaded);
    expect(parsed).toEqual([...parsed].sort((a, b) => a - b));
    expect(Math.max(...parsed)).toBeLessThanOrEqual(bytes.length);
  });

  test("an aborted signal stops the reading with an AbortError", async () => {
    const controller = new AbortController();
    controller.abort();
    const error = await readReportFile(
      chunkedFile("r.csv", [new TextEncoder().encode(CSV_TEMPLATE_TEXT)]).file,
      "acc",
      {
        signal: controller.signal,
      },
    ).catch((e: unknown) => e);
    expect(isAbort(error)).toBe(true);
  });
});

describe("the import area while a report is read", () => {
  beforeEach(() => {
    document.body.innerHTML = `<div class="import-strip">${importProgressHtml()}</div>`;
  });

  test("shows the bytes read of the file's size, survives a redraw and stops on Annuler", async () => {
    expect((document.getElementById("import-progress") as HTMLElement).hidden).toBe(true);
    const bytes = new TextEncoder().encode(CSV_TEMPLATE_TEXT);
    const { file, push } = chunkedFile("modele.csv", [], 2_500_000);
    const reading = readReportWithProgress(file, "acc").catch((e: unknown) => e);
    push(bytes);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(isReadingReport()).toBe(true);
    // A redraw of the journal draws the area again, still showing the reading.
    document.body.innerHTML = `<div class="import-strip">${importProgressHtml()}</div>`;
    bindImportProgress();
    const area = document.getElementById("import-progress") as HTMLElement;
    expect(area.hidden).toBe(false);
    expect(document.getElementById("import-progress-text")?.textContent).toBe(
      "Lecture du rapport : 0,0 Mo sur 2,5 Mo",
    );
    expect((document.getElementById("import-progress-bar") as HTMLProgressElement).max).toBe(2_500_000);
    (document.getElementById("import-cancel") as HTMLButtonElement).click();
    push(bytes);
    expect(isAbort(await reading)).toBe(true);
    expect(area.hidden).toBe(true);
    expect(isReadingReport()).toBe(false);
  });
});

test("trades packed for the trip from the worker come back equal, keys in order, nulls kept", () => {
  const header = "Ticket;Open Time;Close Time;Symbol;Type;Lots;Price;Price;Profit;Commission;Swap;Fees";
  const read = parseReport(
    [
      header,
      "1;2026.01.05 09:00;2026.01.05 10:00;EURUSD;buy;0.10;1.1;1.2;20;-0.7;0;0",
      "2;;2026.01.06;;Deposit;;;;1000;;;",
      "3;;2026.01.07;GBPUSD;sell;1;;;-5;0;0;-0.25",
    ].join("\n"),
    "acc",
    "r.csv",
  ).trades;
  const trades: Trade[] = [
    ...read,
    { ...(read[0] as Trade), id: "acc:position:9", ticket: "9", note: "plan", emotion: "Serein", risk: 50 },
  ];
  expect(trades.map((t) => [t.openedAt, t.entry, t.exit])).toEqual([
    ["2026-01-05T09:00:00", 1.1, 1.2],
    [null, null, null],
    [null, null, null],
    ["2026-01-05T09:00:00", 1.1, 1.2],
  ]);
  const packed = packTrades(trades);
  const travelled = structuredClone(packed, { transfer: packedTransfer(packed) });
  const back: Trade[] = [];
  unpackTrades(travelled, back);
  expect(back).toEqual(trades);
  expect(back.map((t) => Object.keys(t))).toEqual(trades.map((t) => Object.keys(t)));
});
