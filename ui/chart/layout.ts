// The geometry of every chart, in drawing units (each SVG's viewBox), named in one place.
// Pure, no DOM.

// ---------------------------------------------------------------------------------------------
// Candle chart: 800 units wide, any height; a price axis on the right, time labels under the plot.

export const VIEW_WIDTH = 800;
export const PAD_LEFT = 4;
export const PAD_RIGHT = 64;
export const PAD_TOP = 12;
export const PLOT_WIDTH = VIEW_WIDTH - PAD_LEFT - PAD_RIGHT; // 732
export const PLOT_RIGHT = PAD_LEFT + PLOT_WIDTH; // 736
/** Where the price axis's labels start. */
export const PRICE_LABEL_X = PLOT_RIGHT + 4;
/** A level's price tag on the axis: a box this wide, from 2 units right of the plot. */
export const TAG_X = PLOT_RIGHT + 2;
export const TAG_WIDTH = 56;
export const TAG_HEIGHT = 16;
/** A body is this share of its bar's slot (at least 1 unit wide). */
export const BODY_SHARE = 0.7;
/** Headroom above and below a window's extremes, as a share of its range (as a value when flat). */
export const PRICE_HEADROOM = 0.08;
/** Horizontal grid lines: this many intervals between the top and the bottom of the prices. */
export const GRID_INTERVALS = 6;
/** Bars that carry a time label: this many intervals between the first and the last. */
export const TIME_LABEL_INTERVALS = 4;
/** Half the width of a five-character time label at size 10. */
export const TIME_LABEL_HALF_WIDTH = 16;
/** Volume bars leave this much of their band free above the tallest one. */
export const VOLUME_GAP = 12;

export interface ChartLayout {
  height: number;
  /** Space under the plot: room for the volume band's foot and the time labels. */
  bottom: number;
  plotHeight: number;
  /** Height reserved for volume bars under the price area (0 without volume). */
  volumeBand: number;
  priceHeight: number;
  /** The y on which volume bars stand. */
  volumeBase: number;
  /** The baseline of the time labels. */
  timeLabelY: number;
  showVolume: boolean;
}

export function chartLayout(height: number, showVolume: boolean): ChartLayout {
  const bottom = showVolume ? 60 : 24;
  const plotHeight = height - PAD_TOP - bottom;
  const volumeBand = showVolume ? 44 : 0;
  return {
    height,
    bottom,
    plotHeight,
    volumeBand,
    priceHeight: plotHeight - volumeBand,
    volumeBase: height - bottom + 6,
    timeLabelY: height - 6,
    showVolume,
  };
}

// ---------------------------------------------------------------------------------------------
// Results curve: a 940 × 250 drawing, the curve between x 40 and 900 and between y 40 (highest
// value) and 210 (lowest); dates under it, its extremes above it.

export const CURVE = {
  width: 940,
  height: 250,
  left: 40,
  right: 900,
  top: 40,
  bottom: 210,
  /** The area under the curve closes on this y, below the plot. */
  areaBase: 225,
  /** Dates of the first and last operation, left and right under the plot. */
  dateY: 245,
  /** The extremes' line, above the plot. */
  extremesX: 45,
  extremesY: 28,
  /** A marker's dot radius. */
  markRadius: 4,
} as const;

export const CURVE_PLOT_WIDTH = CURVE.right - CURVE.left; // 860
/** Dashed grid lines: top, middle and bottom of the plot. */
export const CURVE_GRID = [CURVE.top, (CURVE.top + CURVE.bottom) / 2, CURVE.bottom] as const;
