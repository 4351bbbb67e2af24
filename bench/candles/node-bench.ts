// Writes the benchmark files, then reads them with the pure reader in Node (no worker, no page):
// the floor the engines' figures compare with. Prints the files' folder on standard error.
import { readFileSync, statSync } from "node:fs";
import { readCandleFile } from "../../ui/candles/reading/read-file";
import { writeBenchFiles } from "./generate";

const dir = process.env.QEL_BENCH_FILES as string;
const bars = Number(process.env.QEL_BENCH_BARS ?? 1_000_000);
const tag = process.env.QEL_BENCH_TAG ?? "1m";
const runs = process.env.QEL_BENCH_SMOKE === "1" ? 1 : 5;
const files = writeBenchFiles(dir, bars);

for (const [kind, path] of Object.entries(files)) {
  const bytes = new Uint8Array(readFileSync(path));
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const read = readCandleFile(path, bytes);
    times.push(performance.now() - t0);
    if (read.columns.time.length !== bars) throw new Error(`${kind}: ${read.columns.time.length} bars read`);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)] as number;
  const mbps = statSync(path).size / 1e6 / (median / 1000);
  process.stdout.write(`candles_read_node_${tag}_bars_${kind}_mbps ${mbps.toFixed(1)} MB/s\n`);
}
