// Growing columns of bars with the checks every format shares: finite prices, low ≤ open, close
// ≤ high, times strictly increasing. The first fault refuses the whole file.
import type { CandleColumns } from "../series";
import { type BarFault, type CandleFileError, type Place, barFault, timeGoesBack } from "./messages";

const COLUMNS = ["time", "open", "high", "low", "close", "volume"] as const;
/** 3000-01-01: a later (or negative) time is a damaged field, not a bar. */
const LAST_TIME = 32_503_680_000;

/** A bar time (seconds, the file's clock read as UTC) as "2025-03-18 03:45". */
export function barTimeText(seconds: number): string {
  if (!(Math.abs(seconds) < 8e12)) return "—";
  const iso = new Date(seconds * 1000).toISOString();
  return `${iso.slice(0, 10)} ${iso.slice(11, 16)}`;
}

/** The fault of one bar, or null when its prices hold together. */
function faultOf(open: number, high: number, low: number, close: number, volume: number): BarFault | null {
  // One test for the four prices: a NaN or an infinity makes the sum non-finite.
  if (!Number.isFinite(open + high + low + close)) return "not-finite";
  if (low > high) return "low-above-high";
  if (high < open || high < close) return "high-below-body";
  if (low > open || low > close) return "low-above-body";
  if (!(volume >= 0) || volume === Infinity) return "negative-volume";
  return null;
}

export class BarColumns {
  private cols: CandleColumns;
  private size = 0;

  constructor(
    private readonly file: string,
    expected = 1024,
  ) {
    this.cols = BarColumns.allocate(Math.max(16, expected));
  }

  private static allocate(capacity: number): CandleColumns {
    return {
      time: new Float64Array(capacity),
      open: new Float64Array(capacity),
      high: new Float64Array(capacity),
      low: new Float64Array(capacity),
      close: new Float64Array(capacity),
      volume: new Float64Array(capacity),
    };
  }

  get length(): number {
    return this.size;
  }

  /** Adds one bar, or returns why the file is refused (the place names the bar or the line). */
  push(
    place: Place,
    time: number,
    open: number,
    high: number,
    low: number,
    close: number,
    volume: number,
  ): CandleFileError | null {
    if (!(time >= 0 && time < LAST_TIME)) return barFault(this.file, place, "time");
    const fault = faultOf(open, high, low, close, volume);
    if (fault !== null) return barFault(this.file, place, fault);
    const n = this.size;
    const c = this.cols;
    if (n > 0) {
      const before = c.time[n - 1] as number;
      if (time <= before) return timeGoesBack(this.file, place, barTimeText(time), barTimeText(before));
    }
    if (n === c.time.length) this.grow();
    const g = this.cols;
    g.time[n] = time;
    g.open[n] = open;
    g.high[n] = high;
    g.low[n] = low;
    g.close[n] = close;
    g.volume[n] = volume;
    this.size = n + 1;
    return null;
  }

  private grow(): void {
    const next = BarColumns.allocate(this.cols.time.length * 2);
    for (const key of COLUMNS) next[key].set(this.cols[key]);
    this.cols = next;
  }

  /** The bars read, in columns of their exact length (copied once, so no slack is kept). */
  columns(): CandleColumns {
    const n = this.size;
    const out = {} as CandleColumns;
    for (const key of COLUMNS)
      out[key] = this.cols[key].length === n ? this.cols[key] : this.cols[key].slice(0, n);
    return out;
  }
}
