// Report-reading benchmark page: a synthetic MT5 report made into a File in the page, read by the
// journal's reader (in its worker), timed inside the page. While it is read, a heartbeat on the
// page's own thread and the browser's long-task entries measure the thread's longest task.
import { readReportFile } from "../../../ui/import/report";
import { openReadingArea } from "../../../ui/import/worker-client";
import { mt5Report } from "../generate";

export interface ReadBenchResult {
  bytes: number;
  trades: number;
  /** From the reader's call to its result, ms. */
  ms: number;
  /** Longest delay of a 10 ms heartbeat on the page's thread while reading, ms: also counts
   * short tasks run back to back (the worker's messages) and the machine's own load. */
  longestTask: number;
  /** Longest task reported by the browser itself (the long-task entries, 50 ms and more), or 0. */
  longestReported: number;
  /** From the reader's call to its first word of parsing, ms: the file is read whole by then (and
   * parsed alongside, all but what its end leaves). */
  readMs: number;
  /** From the parser's word that the file is parsed to the end to the result, ms: the trades'
   * trip to the page (posted in batches, unpacked into trade objects). */
  tripMs: number;
  /** What the reader had last told when the longest gap ended: "read", "parse" or "result" (after parsing). */
  longestDuring: string;
}

declare global {
  interface Window {
    makeReport(bytes: number, utf16: boolean): number;
    /** What the journal does when it shows its import area (the reading workers started ahead). */
    openImportArea(): void;
    readBench(watch?: boolean): Promise<ReadBenchResult>;
  }
}

let file: File | null = null;

function utf16le(text: string): Uint8Array<ArrayBuffer> {
  const units = new Uint16Array(text.length + 1);
  units[0] = 0xfeff;
  for (let i = 0; i < text.length; i++) units[i + 1] = text.charCodeAt(i);
  return new Uint8Array(units.buffer);
}

/** Makes the report to read: about `bytes` bytes, in UTF-16 LE with its mark or in UTF-8. */
window.makeReport = (bytes, utf16) => {
  const text = mt5Report(utf16 ? Math.floor(bytes / 2) - 1 : bytes);
  const content: Uint8Array<ArrayBuffer> = utf16 ? utf16le(text) : new TextEncoder().encode(text);
  file = new File([content], "ReportHistory.html", { type: "text/html" });
  return file.size;
};

window.openImportArea = () => openReadingArea();

window.readBench = async (watch = true) => {
  if (file === null) throw new Error("no report made");
  const report = file;
  let longestReported = 0;
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longestReported = Math.max(longestReported, entry.duration);
  });
  try {
    observer.observe({ type: "longtask", buffered: false });
  } catch {
    // No long-task entries in this browser: the message chain alone measures.
  }
  // A light heartbeat every 10 ms: how late a beat comes is how long the thread was kept busy
  // (a busy loop of messages would itself take the thread, and the cores, from the reader).
  const BEAT = 10;
  let last = performance.now();
  let longestTask = 0;
  let phase = "read";
  let longestDuring = "";
  const beat = () => {
    const now = performance.now();
    const late = now - last - BEAT;
    if (late > longestTask) {
      longestTask = late;
      longestDuring = phase;
    }
    last = now;
  };
  const heartbeat = watch ? setInterval(beat, BEAT) : undefined;
  const t0 = performance.now();
  let readMs = 0;
  let parsedAt = 0;
  const result = await readReportFile(report, "acc", {
    onProgress: (p) => {
      if (p.phase === "parse" && readMs === 0) readMs = performance.now() - t0;
      phase = p.phase === "parse" && p.loaded >= p.total ? "result" : p.phase;
      if (phase === "result" && parsedAt === 0) parsedAt = performance.now();
    },
  });
  const ms = performance.now() - t0;
  clearInterval(heartbeat);
  beat();
  observer.disconnect();
  const tripMs = parsedAt === 0 ? 0 : t0 + ms - parsedAt;
  return {
    bytes: report.size,
    trades: result.trades.length,
    ms,
    readMs,
    tripMs,
    longestTask,
    longestReported,
    longestDuring,
  };
};
