// Geometry of the realised-result curve: a 940 × 250 drawing, the curve between x 40 and 900 and
// between y 40 (highest value) and 210 (lowest), starting from 0 before the first operation.
// Takes the cumulative values in operation order.
export interface CurveGeometry {
  /** "x,y x,y …" in the shortest decimal form of each coordinate. */
  points: string;
  low: number;
  high: number;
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
    const x = 40 + (i / last) * 860;
    const y = 210 - ((value - low) / range) * 170;
    parts[i] = `${x},${y}`;
  }
  return parts.join(" ");
}

export function curveGeometry(curve: ArrayLike<number>): CurveGeometry {
  const { low, high } = curveBounds(curve);
  return { points: curvePoints(curve, low, high), low, high };
}
