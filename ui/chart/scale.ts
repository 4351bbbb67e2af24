// Mappings from data to drawing units: values to y, bar or point indexes to x. Pure, no DOM.
// Each mapping is kept as an origin and a span on both sides so that a chart built on top of it
// computes exactly the coordinates it computed with its own formulas before.

/** value → y: `from` is drawn at `y0`, `from + span` at `y0 + ySpan`. */
export interface ValueScale {
  from: number;
  span: number;
  y0: number;
  ySpan: number;
}

export function valueY(scale: ValueScale, value: number): number {
  return scale.y0 + ((value - scale.from) / scale.span) * scale.ySpan;
}

/** The value at a y of the drawing (the inverse of valueY). */
export function valueAtY(scale: ValueScale, y: number): number {
  return scale.from + ((y - scale.y0) / scale.ySpan) * scale.span;
}

/**
 * Values from `low` (at `bottom`) to `high` (at `top`), y growing downwards. A flat range is
 * taken as 1, so that a constant series sits on the bottom line.
 */
export function risingScale(low: number, high: number, top: number, bottom: number): ValueScale {
  return { from: low, span: high - low === 0 ? 1 : high - low, y0: bottom, ySpan: top - bottom };
}

/** An index → x mapping. */
export interface IndexScale {
  x(index: number): number;
}

/** Equal slots side by side from `left`, one per bar, each bar drawn at its slot's centre. */
export interface BandScale extends IndexScale {
  left: number;
  slot: number;
}

export function bandScale(left: number, width: number, count: number): BandScale {
  const slot = width / count;
  return { left, slot, x: (index) => left + index * slot + slot / 2 };
}

/** Points from `left` (index 0) to `left + width` (index count − 1); one point sits at `left`. */
export interface PointScale extends IndexScale {
  left: number;
  width: number;
  /** The index drawn at the right end (at least 1). */
  last: number;
}

export function pointScale(left: number, width: number, count: number): PointScale {
  const last = Math.max(count - 1, 1);
  return { left, width, last, x: (index) => left + (index / last) * width };
}
