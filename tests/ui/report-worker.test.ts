// The parsing worker, driven as the page drives it. It frees each chunk of the file once the next
// one is in (its memory goes back at once, not at the engine's next collection). Here freeing a
// buffer empties it for good, as the engine's transfer does, so that a chunk still read after it
// was freed changes the result: every report, cut in chunks of any size, must read as the file
// read whole, and a workbook, read whole at the end, keeps its chunks. Asked to, it leaves out
// the deals of each MT5 position, and nothing else.
import { readFileSync, readdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { detachingTransfer } from "./detaching-transfer";
import { HAVE_REPORTS, REPORTS_DIR } from "./genuine-reports";
import { deal, position, report } from "./fixtures/mt5-report";
import { readReportHere } from "../../ui/import/read";
import { type PackedTrades, unpackTrades } from "../../ui/import/trade-pack";
import type { Trade } from "../../ui/store/workspace";
import type { WorkerAnswer } from "../../ui/import/worker-protocol";

type Listener = (event: { data: unknown }) => void;
const listeners: Listener[] = [];
const answers: WorkerAnswer[] = [];
let undoTransfer: () => void = () => undefined;

beforeAll(async () => {
  undoTransfer = detachingTransfer();
  vi.stubGlobal("self", {
    postMessage: (answer: WorkerAnswer) => answers.push(answer),
    addEventListener: (_: string, listener: Listener) => listeners.push(listener),
  });
  await import("../../ui/import/report-worker");
});

afterAll(() => {
  undoTransfer();
  vi.unstubAllGlobals();
});

/** The worker's reading of `bytes` handed over in chunks of `size`, each in a buffer of its own. */
async function readInWorker(name: string, bytes: Uint8Array, size: number, positionDeals?: boolean) {
  answers.length = 0;
  const port = { onmessage: null as Listener | null, postMessage: () => undefined, close: () => undefined };
  for (const listener of listeners)
    listener({ data: { fileName: name, size: bytes.length, accountId: "acc", positionDeals, port } });
  const chunks: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += size) {
    chunks.push(bytes.slice(at, at + size));
    port.onmessage?.({ data: { kind: "bytes", bytes: chunks[chunks.length - 1] } });
  }
  port.onmessage?.({ data: { kind: "end" } });
  await vi.waitFor(() => {
    if (!answers.some((a) => a.kind === "done" || a.kind === "failure" || a.kind === "error"))
      throw new Error("still reading");
  });
  const trades: Trade[] = [];
  let result: unknown = null;
  for (const answer of answers) {
    if (answer.kind === "trades") unpackTrades(answer.trades as PackedTrades, trades);
    else if (answer.kind === "restart") trades.length = 0;
    else if (answer.kind === "done") result = { ...answer.result, trades };
    else if (answer.kind === "failure" || answer.kind === "error") result = answer.message;
  }
  return { result: untimed(result), freed: chunks.filter((chunk) => chunk.buffer.byteLength === 0).length };
}

/** A result without the times of reading, which differ from one reading to the next. */
const untimed = (result: unknown) =>
  JSON.parse(JSON.stringify(result).replace(/"importedAt":"[^"]*"/g, '"importedAt":""')) as unknown;

/** The same file read whole, with nothing freed. */
async function readWhole(name: string, bytes: Uint8Array) {
  const file = { name, size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
  return untimed(await readReportHere(file, "acc").catch((error: Error) => error.message));
}

const SYNTHETIC =
  "<html><body><table>" +
  "<tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td><td>Price</td>" +
  "<td>Commission</td><td>Swap</td><td>Profit</td><td>Balance</td><td>Comment</td></tr>" +
  Array.from(
    { length: 400 },
    (_, i) =>
      `<tr><td>2026.01.05 ${String(10 + (i % 10)).padStart(2, "0")}:${String(i % 60).padStart(2, "0")}:00</td>` +
      `<td>${1000 + i}</td><td>EURUSD</td><td>${i % 2 ? "sell" : "buy"}</td><td>${i % 2 ? "out" : "in"}</td>` +
      `<td>0.10</td><td>1.1${i}</td><td>-0.70</td><td>0.00</td><td>${i % 2 ? (i - 200) / 4 : 0}</td>` +
      `<td>10 000.00</td><td>note ${i} é</td></tr>`,
  ).join("") +
  "</table></body></html>";

/** The text in UTF-16 LE with its byte-order mark, as MetaTrader writes its reports. */
const utf16 = (text: string) => new Uint8Array(Buffer.from(`\ufeff${text}`, "utf16le"));

describe("chunks freed as the parsing worker goes", () => {
  test.each([
    ["UTF-8", new TextEncoder().encode(SYNTHETIC)],
    ["UTF-16", utf16(SYNTHETIC)],
  ])("a %s report in chunks of 7, 500 and 4 099 bytes reads as the whole file", async (_, bytes) => {
    const whole = await readWhole("ReportHistory.html", bytes);
    for (const size of [7, 500, 4099]) {
      const { result, freed } = await readInWorker("ReportHistory.html", bytes, size);
      expect(result, `chunks of ${size}`).toEqual(whole);
      expect(freed, `chunks of ${size}`).toBe(Math.ceil(bytes.length / size));
    }
  });

  test.skipIf(!HAVE_REPORTS)(
    "the genuine reports in chunks of 65 537 bytes; the workbook keeps its chunks",
    async () => {
      for (const name of readdirSync(REPORTS_DIR).filter((n) => /\.(html?|xlsx)$/.test(n))) {
        const bytes = new Uint8Array(readFileSync(resolve(REPORTS_DIR, name)));
        const whole = await readWhole(name, bytes);
        const { result, freed } = await readInWorker(name, bytes, 65537);
        expect(result, name).toEqual(whole);
        if (name.endsWith(".xlsx")) expect(freed, name).toBe(0);
        else expect(freed, name).toBe(Math.ceil(bytes.length / 65537));
      }
    },
    120_000,
  );
});

test("asked without the deals of each position, the worker leaves them out and nothing else", async () => {
  const text = report(
    [
      deal("10:00", "2", "EURUSD", "buy", "in", "1", "1.1000", "100", "-1", "0"),
      deal("11:00", "3", "EURUSD", "sell", "out", "1", "1.1100", "105", "-1", "100"),
    ],
    [position("10:00:00", "100", "EURUSD", "buy", "1", "1.1000", "11:00:00", "1.1100", "100")],
    "Hedge",
  );
  const bytes = new TextEncoder().encode(`<html><body>${text}</body></html>`);
  const whole = (await readWhole("ReportHistory.html", bytes)) as { positions?: unknown };
  expect(whole.positions).toEqual([{ id: "acc:deal:3", deals: ["acc:deal:2", "acc:deal:3"] }]);
  const { result: kept } = await readInWorker("ReportHistory.html", bytes, 64, true);
  expect(kept).toEqual(whole);
  const { result: left } = await readInWorker("ReportHistory.html", bytes, 64, false);
  const { positions: _, ...rest } = whole;
  expect(left).toEqual(rest);
});
