// Report-reading benchmark page: a synthetic MT5 report made into a File in the page, read by the
// journal's reader (in its worker), timed inside the page. While it is read, a chain of messages
// to the page's own thread measures the longest time the thread was busy (its longest task).
import { readReportFile } from "../../../ui/import/report";
import { mt5Report } from "../generate";

export interface ReadBenchResult {
  bytes: number;
  trades: number;
  /** From the reader's call to its result, ms. */
  ms: number;
  /** Longest gap between two turns of the page's thread while reading, ms. */
  longestTask: number;
  /** Longest task reported by the browser itself (at least 50 ms), or 0. */
  longestReported: number;
  /** What the reader had last told when the longest gap ended: "read", "parse" or "result" (after parsing). */
  longestDuring: string;
}

declare global {
  interface Window {
    makeReport(bytes: number, utf16: boolean): number;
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
  const channel = new MessageChannel();
  let reading = true;
  let last = performance.now();
  let longestTask = 0;
  let phase = "read";
  let longestDuring = "";
  channel.port1.onmessage = () => {
    const now = performance.now();
    if (now - last > longestTask) {
      longestTask = now - last;
      longestDuring = phase;
    }
    last = now;
    if (reading) channel.port2.postMessage(0);
  };
  if (watch) channel.port2.postMessage(0);
  const t0 = performance.now();
  const result = await readReportFile(report, "acc", {
    onProgress: (p) => {
      phase = p.phase === "parse" && p.loaded >= p.total ? "result" : p.phase;
    },
  });
  const ms = performance.now() - t0;
  reading = false;
  observer.disconnect();
  channel.port1.close();
  return { bytes: report.size, trades: result.trades.length, ms, longestTask, longestReported, longestDuring };
};
