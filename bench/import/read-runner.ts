// Reading figures in Chromium: synthetic MT5 reports (UTF-16 as MetaTrader writes them, and UTF-8)
// read by the journal's reader on the benchmark page. The page's memory is the resident memory of
// its renderer process (the page and its reading worker), sampled every 10 ms while it reads; the
// figure is the rise above the level before the read, after a garbage collection.
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";
import { startStaticServer } from "../../tests/e2e/support/browser";
import type { ReadBenchResult } from "./read-page/bench-page";

interface Case {
  label: string;
  bytes: number;
  utf16: boolean;
  runs: number;
}

const FULL: Case[] = [
  { label: "mt5_utf16_10mb", bytes: 10_000_000, utf16: true, runs: 3 },
  { label: "mt5_utf16_50mb", bytes: 50_000_000, utf16: true, runs: 3 },
  { label: "mt5_utf8_50mb", bytes: 50_000_000, utf16: false, runs: 3 },
  // Up to the reader's cap of 250 Mo.
  { label: "mt5_utf16_240mb", bytes: 240_000_000, utf16: true, runs: 1 },
];
const SMOKE: Case[] = [{ label: "mt5_utf16_2mb", bytes: 2_000_000, utf16: true, runs: 1 }];

/** From the import area's opening to the file's choice, ms. */
const PICK_DELAY_MS = Number(process.env.QEL_BENCH_PICK_DELAY_MS ?? 1000);

function residentBytes(pid: number): number {
  try {
    const match = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return match ? Number(match[1]) * 1024 : 0;
  } catch {
    return 0; // the process ended
  }
}

export async function readingFigures(pageDir: string, smoke: boolean): Promise<string[]> {
  const out: string[] = [];
  const server = await startStaticServer({ root: pageDir });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--js-flags=--expose-gc",
    ],
  });
  try {
    const cdp = await browser.newBrowserCDPSession();
    const renderers = async (): Promise<number[]> => {
      const info = (await cdp.send("SystemInfo.getProcessInfo")) as {
        processInfo: { type: string; id: number }[];
      };
      return info.processInfo.filter((p) => p.type === "renderer").map((p) => p.id);
    };
    // QEL_BENCH_READ_CASES=mt5_utf8_50mb,… measures only those cases.
    const only = process.env.QEL_BENCH_READ_CASES?.split(",").filter((label) => label !== "");
    const cases = (smoke ? SMOKE : FULL).filter((c) => !only?.length || only.includes(c.label));
    for (const c of cases) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => typeof window.readBench === "function");
      const size = await page.evaluate(([bytes, utf16]) => window.makeReport(bytes, utf16), [
        c.bytes,
        c.utf16,
      ] as const);
      const pids = await renderers();
      await page.evaluate(() => (globalThis as { gc?: () => void }).gc?.());
      await new Promise((r) => setTimeout(r, 300));
      const level = () => pids.reduce((sum, pid) => sum + residentBytes(pid), 0);
      const before = level();
      let peak = before;
      const sampler = setInterval(() => (peak = Math.max(peak, level())), 10);
      const results: ReadBenchResult[] = [];
      try {
        // As in the journal: the import area opens (the reading workers start ahead, where the
        // page does that), and the trader chooses the file a moment later.
        await page.evaluate(() => window.openImportArea?.());
        await new Promise((r) => setTimeout(r, PICK_DELAY_MS));
        for (let run = 0; run < c.runs; run++) {
          results.push(await page.evaluate(() => window.readBench()));
          if (run === 0) clearInterval(sampler);
          await page.evaluate(() => (globalThis as { gc?: () => void }).gc?.());
        }
      } finally {
        clearInterval(sampler);
      }
      const best = results.reduce((a, b) => (b.ms < a.ms ? b : a));
      const longest = Math.max(...results.map((r) => r.longestReported));
      const heartbeat = Math.max(...results.map((r) => r.longestTask));
      const rise = peak - before;
      const worst = results.reduce((a, b) => (b.longestReported > a.longestReported ? b : a));
      process.stderr.write(
        `read ${c.label}: ${(size / 1e6).toFixed(1)} MB, ${best.trades} trades, ${c.runs} runs, best ${best.ms.toFixed(0)} ms of which ${best.readMs.toFixed(0)} ms until the whole file was read (parsed alongside), longest heartbeat delay while ${worst.longestDuring}\n`,
      );
      out.push(`import_read_chromium_${c.label}_time ${best.ms.toFixed(0)} ms`);
      out.push(`import_read_chromium_${c.label}_speed ${(size / 1e6 / (best.ms / 1000)).toFixed(1)} MB/s`);
      // The first read of the page: the trader's first file, in the workers started when the import
      // area opened; the next ones reuse them after a read.
      if (c.runs > 1)
        out.push(
          `import_read_chromium_${c.label}_first_read_time ${(results[0] as ReadBenchResult).ms.toFixed(0)} ms`,
        );
      // The trades' trip at the end (posted by the parser, unpacked by the page), in the best read and
      // in the first, where the page's own code and heap are new to the work.
      out.push(`import_read_chromium_${c.label}_trades_trip_time ${best.tripMs.toFixed(0)} ms`);
      if (c.runs > 1)
        out.push(
          `import_read_chromium_${c.label}_first_read_trades_trip_time ${(results[0] as ReadBenchResult).tripMs.toFixed(0)} ms`,
        );
      // Per trade read: a UTF-8 file holds twice the characters and trades of a UTF-16 file of the
      // same size, so its MB/s is about half at the same pace of reading.
      out.push(
        `import_read_chromium_${c.label}_trades_speed ${Math.round(best.trades / (best.ms / 1000))} trades/s`,
      );
      // The browser's long-task entries start at 50 ms: 0 means no task of the page took that long.
      out.push(`import_read_chromium_${c.label}_longest_page_task ${longest.toFixed(1)} ms`);
      out.push(`import_read_chromium_${c.label}_page_heartbeat_delay ${heartbeat.toFixed(1)} ms`);
      out.push(`import_read_chromium_${c.label}_peak_memory ${(rise / 1e6).toFixed(0)} MB`);
      out.push(`import_read_chromium_${c.label}_peak_memory_per_file_byte ${(rise / size).toFixed(2)} x`);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return out;
}
