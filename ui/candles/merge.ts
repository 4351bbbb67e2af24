// Merging a newly read series into the one already kept: the union of both by time; where both
// have a bar at the same time, the newer file's bar wins (a later export corrects an earlier one).
import type { CandleColumns } from "./series";

const KEYS = ["time", "open", "high", "low", "close", "volume"] as const;

export interface Merged {
  columns: CandleColumns;
  /** Bars of the newer file that took the place of a kept bar at the same time. */
  replaced: number;
  /** Bars of the newer file at times the kept series did not have. */
  added: number;
}

function allocate(n: number): CandleColumns {
  return {
    time: new Float64Array(n),
    open: new Float64Array(n),
    high: new Float64Array(n),
    low: new Float64Array(n),
    close: new Float64Array(n),
    volume: new Float64Array(n),
  };
}

/** Both inputs oldest first with strictly increasing times; so is the result. */
export function mergeColumns(kept: CandleColumns, newer: CandleColumns): Merged {
  const a = kept.time;
  const b = newer.time;
  const out = allocate(a.length + b.length);
  let i = 0;
  let j = 0;
  let n = 0;
  let replaced = 0;
  const take = (from: CandleColumns, at: number) => {
    for (const key of KEYS) out[key][n] = from[key][at] as number;
    n++;
  };
  while (i < a.length || j < b.length) {
    const ta = i < a.length ? (a[i] as number) : Infinity;
    const tb = j < b.length ? (b[j] as number) : Infinity;
    if (ta < tb) take(kept, i++);
    else {
      if (ta === tb) {
        i++;
        replaced++;
      }
      take(newer, j++);
    }
  }
  const columns = {} as CandleColumns;
  for (const key of KEYS) columns[key] = n === out[key].length ? out[key] : out[key].slice(0, n);
  return { columns, replaced, added: b.length - replaced };
}

/** The bars of a series between two times (inclusive), as views of the same buffers. */
export function sliceColumns(columns: CandleColumns, from = -Infinity, to = Infinity): CandleColumns {
  const start = lowerBound(columns.time, from);
  const end = lowerBound(columns.time, to, true);
  const out = {} as CandleColumns;
  for (const key of KEYS) out[key] = columns[key].subarray(start, end);
  return out;
}

/** The first index whose time is ≥ t (or > t when `after`). */
export function lowerBound(time: Float64Array, t: number, after = false): number {
  let lo = 0;
  let hi = time.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const v = time[mid] as number;
    if (v < t || (after && v === t)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function concatColumns(parts: readonly CandleColumns[]): CandleColumns {
  const n = parts.reduce((sum, p) => sum + p.time.length, 0);
  const out = allocate(n);
  let at = 0;
  for (const part of parts) {
    for (const key of KEYS) out[key].set(part[key], at);
    at += part.time.length;
  }
  return out;
}

export const COLUMN_KEYS = KEYS;
