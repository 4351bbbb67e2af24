// Ordering of operations by their report time (closedAt text), fast on many trades: normalised
// times YYYY-MM-DDTHH:MM:SS are packed with their position into one number and sorted natively;
// any other text falls back to a comparison sort with the same result.

/**
 * The digits of a normalised time YYYY-MM-DDTHH:MM:SS as one number, which orders such times
 * exactly as their text does; NaN for any other text.
 */
export function timeKey(text: string): number {
  if (text.length !== 19) return NaN;
  let key = 0;
  for (let i = 0; i < 19; i++) {
    const c = text.charCodeAt(i);
    if (i === 4 || i === 7) {
      if (c !== 45) return NaN;
    } else if (i === 10) {
      if (c !== 84) return NaN;
    } else if (i === 13 || i === 16) {
      if (c !== 58) return NaN;
    } else if (c >= 48 && c <= 57) {
      key = key * 10 + (c - 48);
    } else {
      return NaN;
    }
  }
  return key;
}

/** Seconds-like key of the digits of timeKey: the same order, small enough to pack with a position. */
function compactKey(key: number): number {
  const s = key % 100;
  const m = Math.floor(key / 100) % 100;
  const h = Math.floor(key / 1e4) % 100;
  const d = Math.floor(key / 1e6) % 100;
  const mo = Math.floor(key / 1e8) % 100;
  const y = Math.floor(key / 1e10) - 1970;
  // Outside these ranges the packed key would not order as the text does.
  if (y < 0 || y >= 130 || mo > 12 || d > 31 || h > 23 || m > 59 || s > 59) return NaN;
  return ((((y * 13 + mo) * 32 + d) * 24 + h) * 60 + m) * 60 + s;
}

const POSITION_SPAN = 131072;

/** Positions sorted by a comparison function, stable. */
function comparisonSort(n: number, compare: (i: number, j: number) => number): Uint32Array {
  const positions: number[] = new Array(n);
  for (let i = 0; i < n; i++) positions[i] = i;
  return Uint32Array.from(positions.sort(compare));
}

/**
 * Positions of `times` in ascending text order; equal times keep list order. `keys` receives the
 * timeKey of each time.
 */
export function ascendingTimeOrder(times: readonly string[], keys: Float64Array): Uint32Array {
  const n = times.length;
  for (let i = 0; i < n; i++) keys[i] = timeKey(times[i] as string);
  const packed = n < POSITION_SPAN ? new Float64Array(n) : null;
  for (let i = 0; packed !== null && i < n; i++) {
    const compact = compactKey(keys[i] as number);
    if (compact !== compact) return textOrder(times);
    packed[i] = compact * POSITION_SPAN + i;
  }
  if (packed === null) return textOrder(times);
  packed.sort();
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = (packed[i] as number) % POSITION_SPAN;
  return order;
}

function textOrder(times: readonly string[]): Uint32Array {
  return comparisonSort(times.length, (i, j) => {
    const a = times[i] as string;
    const b = times[j] as string;
    return a === b ? 0 : a < b ? -1 : 1;
  });
}

/** Positions of `times`, latest first; equal times keep list order. */
export function latestFirstOrder(times: readonly string[]): Uint32Array {
  const n = times.length;
  const keys = new Float64Array(n);
  const ascending = ascendingTimeOrder(times, keys);
  // Runs of equal times are taken from the end, each run kept in list order.
  const order = new Uint32Array(n);
  let out = 0;
  for (let end = n; end > 0;) {
    const last = ascending[end - 1] as number;
    let start = end - 1;
    while (start > 0 && sameTime(times, keys, ascending[start - 1] as number, last)) start--;
    order.set(ascending.subarray(start, end), out);
    out += end - start;
    end = start;
  }
  return order;
}

function sameTime(times: readonly string[], keys: Float64Array, i: number, j: number): boolean {
  const a = keys[i] as number;
  const b = keys[j] as number;
  return a === a && b === b ? a === b : times[i] === times[j];
}

/** The date part (first 10 characters) of a time, the text the period filter compares. */
export function dayOf(time: string): string {
  return time.slice(0, 10);
}

/**
 * First position in [lo, hi) whose day makes `before(day)` false, for a list whose days are
 * ordered so that `before` holds on a prefix of it.
 */
export function firstDayNotBefore(
  day: (i: number) => string,
  lo: number,
  hi: number,
  before: (d: string) => boolean,
): number {
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (before(day(mid))) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
