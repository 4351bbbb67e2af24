// Large candle files for the reading benchmarks: an MT4 history file (format 401) and the CSV of
// MT5's Python package, each of `bars` M1 bars of a smooth deterministic walk.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const START = Date.UTC(2020, 0, 6) / 1000;

function walk(
  bars: number,
  each: (i: number, t: number, o: number, h: number, l: number, c: number) => void,
): void {
  let price = 1.1;
  for (let i = 0; i < bars; i++) {
    const o = price;
    const c = Math.round((o + Math.sin(i / 13) * 0.0004 + ((i % 7) - 3) * 0.00003) * 1e5) / 1e5;
    const h = Math.round((Math.max(o, c) + 0.00012) * 1e5) / 1e5;
    const l = Math.round((Math.min(o, c) - 0.0001) * 1e5) / 1e5;
    each(i, START + 60 * i, o, h, l, c);
    price = c;
  }
}

export function hstBytes(bars: number): Uint8Array {
  const bytes = new Uint8Array(148 + 60 * bars);
  const view = new DataView(bytes.buffer);
  view.setInt32(0, 401, true);
  bytes.set(new TextEncoder().encode("EURUSD"), 68);
  view.setInt32(80, 1, true);
  view.setInt32(84, 5, true);
  walk(bars, (i, t, o, h, l, c) => {
    const at = 148 + 60 * i;
    view.setInt32(at, t, true);
    view.setFloat64(at + 8, o, true);
    view.setFloat64(at + 16, h, true);
    view.setFloat64(at + 24, l, true);
    view.setFloat64(at + 32, c, true);
    view.setInt32(at + 40, 100 + (i % 400), true);
  });
  return bytes;
}

export function csvText(bars: number): string {
  const lines = ["time,open,high,low,close,tick_volume,spread,real_volume"];
  walk(bars, (i, t, o, h, l, c) => {
    const time = new Date(t * 1000).toISOString().slice(0, 19).replace("T", " ");
    lines.push(`${time},${o},${h},${l},${c},${100 + (i % 400)},0,0`);
  });
  return lines.join("\n") + "\n";
}

/** Writes EURUSD1.hst and EURUSD1.csv into `dir`; returns their paths. */
export function writeBenchFiles(dir: string, bars: number): { hst: string; csv: string } {
  const hst = join(dir, "EURUSD1.hst");
  const csv = join(dir, "EURUSD1.csv");
  writeFileSync(hst, hstBytes(bars));
  writeFileSync(csv, csvText(bars));
  return { hst, csv };
}
