// Reduction per pixel column: of a long line, only the points that decide which pixels it lights;
// of many markers, one group per column. Pure, no DOM.
import type { PointScale } from "./scale";

/** A line's values in order; with `lead`, point 0 is that value and point i the value i − 1. */
export interface LineSeries {
  values: ArrayLike<number>;
  lead?: number;
}

export function seriesLength(series: LineSeries): number {
  return series.values.length + (series.lead === undefined ? 0 : 1);
}

export function seriesValue(series: LineSeries, i: number): number {
  return series.lead === undefined
    ? (series.values[i] as number)
    : i === 0
      ? series.lead
      : (series.values[i - 1] as number);
}

/**
 * Positions of the points to draw for a series laid out by `x` (one point per index), on a
 * drawing `columns` pixel columns wide over its `viewWidth` units: of the points that fall in
 * one column, the first, the lowest, the highest and the last, in series order. A polyline
 * through them lights the same pixels as one through every point: inside a column it spans the
 * same heights, and it enters and leaves the column at the same points. Null when every point
 * is kept.
 */
export function columnPoints(
  series: LineSeries,
  x: PointScale,
  viewWidth: number,
  columns: number,
): Uint32Array | null {
  const { values } = series;
  const shift = series.lead === undefined ? 0 : 1;
  const lead = series.lead as number;
  const n = values.length + shift;
  const at = (i: number) => (i < shift ? lead : (values[i - shift] as number));
  const { left, width, last } = x;
  const perUnit = columns / viewWidth;
  // At most four points per column: nothing to gain below that.
  const most = 4 * Math.ceil(width * perUnit) + 4;
  if (n <= most) return null;
  const kept = new Uint32Array(most + 4);
  let count = 0;
  let i = 0;
  while (i < n) {
    const column = Math.floor((left + (i / last) * width) * perUnit);
    let low = i;
    let high = i;
    let lowValue = at(i);
    let highValue = lowValue;
    let end = i + 1;
    for (; end < n && Math.floor((left + (end / last) * width) * perUnit) === column; end++) {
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

/** Markers that fall in one pixel column, in their list order, and the x of the first. */
export interface ColumnGroup<M> {
  x: number;
  members: M[];
}

/**
 * Markers (each at a point index of `x`) grouped by the pixel column they fall in, on a drawing
 * `columns` pixels wide over its `viewWidth` units; groups in the order of their first member.
 */
export function markersPerColumn<M extends { index: number }>(
  markers: readonly M[],
  x: PointScale,
  viewWidth: number,
  columns: number,
): ColumnGroup<M>[] {
  const groups = new Map<number, ColumnGroup<M>>();
  for (const marker of markers) {
    const at = x.x(marker.index);
    const column = Math.floor((at * columns) / viewWidth);
    const group = groups.get(column);
    if (group) group.members.push(marker);
    else groups.set(column, { x: at, members: [marker] });
  }
  return [...groups.values()];
}
