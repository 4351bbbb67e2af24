// Geometry of the realised-result curve: a 940 × 250 drawing, the curve between x 40 and 900 and
// between y 40 (highest value) and 210 (lowest), starting from 0 before the first operation.
// Takes the cumulative values in operation order.
export interface CurveGeometry {
  /** "x,y x,y …", each coordinate to a hundredth in its shortest decimal form. */
  points: string;
  low: number;
  high: number;
}

/**
 * "x,y" to a hundredth of a unit: a hundredth of a pixel or less on screen, and a point list a
 * third as long as with every digit (a long curve's list is the largest part of the page).
 */
function point(x: number, y: number): string {
  return `${Math.round(x * 100) / 100},${Math.round(y * 100) / 100}`;
}

/** The lowest and highest values of the curve, the leading 0 included. */
export function curveBounds(curve: ArrayLike<number>): { low: number; high: number } {
  let low = 0;
  let high = 0;
  for (let i = 0; i < curve.length; i++) {
    const value = curve[i] as number;
    if (value < low) low = value;
    if (value > high) high = value;
  }
  return { low, high };
}

/** The point list of the curve between the given bounds. */
export function curvePoints(curve: ArrayLike<number>, low: number, high: number): string {
  const n = curve.length + 1;
  const range = high - low === 0 ? 1 : high - low;
  const last = Math.max(n - 1, 1);
  const parts: string[] = new Array(n);
  for (let i = 0; i < n; i++) {
    const value = i === 0 ? 0 : (curve[i - 1] as number);
    parts[i] = point(40 + (i / last) * 860, 210 - ((value - low) / range) * 170);
  }
  return parts.join(" ");
}

export function curveGeometry(curve: ArrayLike<number>): CurveGeometry {
  const { low, high } = curveBounds(curve);
  return { points: curvePoints(curve, low, high), low, high };
}

/**
 * Positions of the points to draw for a series of n values whose point i lies at
 * x = 40 + i ÷ (n − 1) × 860 view-box units, on a drawing `columns` pixel columns wide over its
 * 940 units: of the points that fall in one column, the first, the lowest, the highest and the
 * last, in series order. A polyline through them lights the same pixels as one through every
 * point: inside a column it spans the same heights, and it enters and leaves the column at the
 * same points. Null when every point is kept.
 */
export function columnPoints(values: ArrayLike<number>, columns: number, lead?: number): Uint32Array | null {
  // With a leading value, point 0 is that value and point i the value i − 1 of the list.
  const shift = lead === undefined ? 0 : 1;
  const n = values.length + shift;
  const at = (i: number) => (i < shift ? (lead as number) : (values[i - shift] as number));
  const last = Math.max(n - 1, 1);
  const perUnit = columns / 940;
  // At most four points per column: nothing to gain below that.
  const most = 4 * Math.ceil(860 * perUnit) + 4;
  if (n <= most) return null;
  const kept = new Uint32Array(most + 4);
  let count = 0;
  let i = 0;
  while (i < n) {
    const column = Math.floor((40 + (i / last) * 860) * perUnit);
    let low = i;
    let high = i;
    let lowValue = at(i);
    let highValue = lowValue;
    let end = i + 1;
    for (; end < n && Math.floor((40 + (end / last) * 860) * perUnit) === column; end++) {
      const v = at(end);
      if (v < lowValue) {
        low = end;
        lowValue = v;
      }
      if (v > highValue) {
        high = end;
        highValue = v;
      }
    }
    const final = end - 1;
    // first ≤ low, high ≤ final: only the middle two may be out of order.
    const a = low < high ? low : high;
    const b = low < high ? high : low;
    for (const p of [i, a, b, final]) if (count === 0 || kept[count - 1] !== p) kept[count++] = p;
    i = end;
  }
  return kept.subarray(0, count);
}

/**
 * The point list of a series whose first value is drawn at x 40 and last at x 900, between the
 * given bounds, reduced per pixel column (columnPoints) when `columns` is given. With `lead`, the
 * series is that value followed by `values`.
 */
export function seriesPoints(values: ArrayLike<number>, low: number, high: number, columns?: number, lead?: number): string {
  return seriesParts(values, low, high, columns, lead).join(" ");
}

/** seriesPoints as a list of "x,y" texts. */
export function seriesParts(values: ArrayLike<number>, low: number, high: number, columns?: number, lead?: number): string[] {
  const shift = lead === undefined ? 0 : 1;
  const n = values.length + shift;
  const range = high - low === 0 ? 1 : high - low;
  const last = Math.max(n - 1, 1);
  const kept = columns === undefined ? null : columnPoints(values, columns, lead);
  const m = kept === null ? n : kept.length;
  const parts: string[] = new Array(m);
  for (let k = 0; k < m; k++) {
    const i = kept === null ? k : (kept[k] as number);
    const value = i < shift ? (lead as number) : (values[i - shift] as number);
    parts[k] = point(40 + (i / last) * 860, 210 - ((value - low) / range) * 170);
  }
  return parts;
}

/** The realised curve (0, then each cumulative value) as seriesPoints. */
export function realisedPoints(curve: ArrayLike<number>, low: number, high: number, columns?: number): string {
  return seriesPoints(curve, low, high, columns, 0);
}

/** The realised curve as seriesParts. */
export function realisedParts(curve: ArrayLike<number>, low: number, high: number, columns?: number): string[] {
  return seriesParts(curve, low, high, columns, 0);
}

/** Segments per stroked run of a long line: about 64 pixel columns of a curve reduced to four
 * points per column. */
export const STROKE_RUN = 256;

/**
 * A line of many points cut into point lists of `size` segments each, every list but the last
 * extended by the next run's first segment. The browser rasterises the page in tiles and strokes
 * a whole shape again for each tile it touches; runs that each cover a few pixel columns are
 * stroked only in their own tiles. Every join of the line lies inside one run with both its
 * segments, so the runs cover the same shape as the whole line; only the one segment after each
 * cut is stroked twice (its anti-aliased edges a little denser).
 */
export function strokeRuns(parts: readonly string[], size = STROKE_RUN): string[][] {
  const segments = parts.length - 1;
  if (segments <= size + 1) return [parts.slice()];
  const runs: string[][] = [];
  for (let start = 0; start < segments; start += size) runs.push(parts.slice(start, Math.min(start + size + 2, parts.length)));
  return runs;
}
