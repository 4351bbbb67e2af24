// Pure-logic figures of the import group: report reading, statistics and merging.
import { decodeReportBytes, parseReport } from "../../ui/import/report";
import { mergeTrades } from "../../ui/store/merge";
import { SwapPlanning, plannedSwaps } from "../../ui/store/position-swap";
import type { Trade } from "../../ui/store/workspace";
import { computeStats } from "../../ui/trades/stats";
import { figuresTimeline, periodFigures, periodRange } from "../../ui/trades/figures";
import { NEW_YORK_SERVER, type ReadingOf, accountReadings, readTimes } from "../../ui/trades/clock";
import { closingsCsv, manyTrades, mt5Report } from "./generate";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const runs = smoke ? 1 : 5;
const size = smoke ? 1_000_000 : 9_990_000;
const tradeCount = smoke ? 10_000 : 100_000;

function best(fn: () => void, times = runs): number {
  fn(); // warm-up
  let min = Infinity;
  for (let i = 0; i < times; i++) {
    const t0 = performance.now();
    fn();
    min = Math.min(min, performance.now() - t0);
  }
  return min;
}

function utf16le(text: string): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes[0] = 0xff;
  bytes[1] = 0xfe;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    bytes[2 + 2 * i] = c & 0xff;
    bytes[3 + 2 * i] = c >> 8;
  }
  return bytes;
}

const out: string[] = [];
const line = (name: string, value: number, unit: string) =>
  out.push(`${name} ${value.toFixed(unit === "MB/s" ? 1 : 2)} ${unit}`);

const label = smoke ? "1mb" : "10mb";
const html8 = new TextEncoder().encode(mt5Report(size));
const html16 = utf16le(mt5Report(Math.floor(size / 2) - 1));
const csv = new TextEncoder().encode(closingsCsv(size));
for (const [name, bytes, file] of [
  [`import_read_mt5_html_utf8_${label}`, html8, "ReportHistory.html"],
  [`import_read_mt5_html_utf16_${label}`, html16, "ReportHistory.html"],
  [`import_read_csv_${label}`, csv, "export.csv"],
] as const) {
  let trades = 0;
  const ms = best(() => {
    trades = parseReport(decodeReportBytes(bytes), "acc", file).trades.length;
  });
  process.stderr.write(`${name}: ${(bytes.length / 1e6).toFixed(2)} MB, ${trades} trades\n`);
  line(`${name}_time`, ms, "ms");
  line(`${name}_speed`, bytes.length / 1e6 / (ms / 1000), "MB/s");
}

// Linear up to the cap: a UTF-16 report ten times larger, read once after a warm-up.
if (!smoke) {
  const name = "import_read_mt5_html_utf16_100mb";
  const bytes = utf16le(mt5Report(50_000_000 - 1));
  let count = 0;
  const ms = best(() => {
    count = parseReport(decodeReportBytes(bytes), "acc", "ReportHistory.html").trades.length;
  }, 1);
  process.stderr.write(`${name}: ${(bytes.length / 1e6).toFixed(2)} MB, ${count} trades\n`);
  line(`${name}_time`, ms, "ms");
  line(`${name}_speed`, bytes.length / 1e6 / (ms / 1000), "MB/s");
}

const trades = manyTrades(tradeCount, "acc");
const tag = smoke ? "10k" : "100k";
line(
  `import_compute_stats_${tag}`,
  best(() => void computeStats(trades)),
  "ms",
);
// The results view: an account's operations ordered with every breakdown key (once per trade
// list and account), then every figure of a period in one walk (each period change).
const accounts = [{ id: "acc", initialBalance: null }];
line(
  `import_figures_timeline_${tag}`,
  best(() => void figuresTimeline(trades, accounts)),
  "ms",
);
// The same with the account's server clock known, every time read in the trader's clock: once
// with the zones' offsets still to find (the first build of a session), then as usual.
const coldAccounts = [{ id: "acc", initialBalance: null, serverClock: "Australia/Sydney" }];
const cold = performance.now();
void readTimes(trades, accountReadings(coldAccounts, "America/Chicago") as ReadingOf);
line(`import_clock_read_cold_${tag}`, performance.now() - cold, "ms");
const clocked = [{ id: "acc", initialBalance: null, serverClock: NEW_YORK_SERVER }];
const readings = accountReadings(clocked, "Europe/Paris");
line(
  `import_figures_timeline_reading_clock_${tag}`,
  best(() => void figuresTimeline(trades, clocked, undefined, undefined, readings)),
  "ms",
);
const timeline = figuresTimeline(trades, accounts);
line(
  `import_period_figures_${tag}`,
  best(() => void periodFigures(timeline, 0, timeline.base.length, "", "")),
  "ms",
);
const [from, to] = periodRange(timeline, "2020-03-01", "");
line(
  `import_period_figures_from_march_${tag}`,
  best(() => void periodFigures(timeline, from, to, "2020-03-01", "")),
  "ms",
);
const reimport = trades.map((t, i) => (i % 10 === 0 ? { ...t, net: t.net + 1 } : t));
const fresh = manyTrades(tradeCount, "acc", "deal");
line(
  `import_merge_trades_${tag}_same`,
  best(() => void mergeTrades(trades, reimport)),
  "ms",
);
line(
  `import_merge_trades_${tag}_new`,
  best(() => void mergeTrades(trades, fresh)),
  "ms",
);

// A journal holding an MT5 report's deals one row each, the same report read again as positions
// of two deals each: the swaps the review offers, planned in one go, and the longest of the slices
// of 20 000 (the review's, one per task) it plans them in.
const dealRows = manyTrades(tradeCount, "acc", "deal");
const positions = Array.from({ length: tradeCount / 2 }, (_, k) => ({
  id: `acc:position:${100000 + k}`,
  deals: [(dealRows[2 * k] as Trade).id, (dealRows[2 * k + 1] as Trade).id],
}));
const positionTrades = manyTrades(tradeCount / 2, "acc").map((t) => ({ ...t, kind: "close" as const }));
line(
  `import_plan_position_swaps_${tag}_whole`,
  best(() => void plannedSwaps(dealRows, "acc", positionTrades, positions)),
  "ms",
);
let longestSlice = Infinity;
best(() => {
  const planning = new SwapPlanning(dealRows, "acc", positionTrades, positions);
  let longest = 0;
  for (let done = false; !done;) {
    const t0 = performance.now();
    done = planning.step(20_000);
    longest = Math.max(longest, performance.now() - t0);
  }
  longestSlice = Math.min(longestSlice, longest);
});
line(`import_plan_position_swaps_${tag}_longest_slice`, longestSlice, "ms");

process.stdout.write(out.join("\n") + "\n");
