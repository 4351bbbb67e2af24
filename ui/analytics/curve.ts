// The results curve, drawn by the chart component in its 940 × 250 frame: the realised result
// (0, then each cumulative value) or the account's balance with its cash movements as markers,
// both reduced per pixel column, and the drawing's SVG for the page or for a file.
import { escapeHtml } from "../shell/helpers";
import { cashKindLabel } from "../trades/cash-kind";
import type { PeriodFigures } from "../trades/figures";
import { columnPoints, markersPerColumn, seriesLength, type LineSeries } from "../chart/columns";
import { CURVE, CURVE_GRID, CURVE_PLOT_WIDTH } from "../chart/layout";
import { pointScale, risingScale, type PointScale, type ValueScale } from "../chart/scale";
import { lineParts, markersMarkup, strokeRuns } from "../chart/svg";

export interface CurveDrawing {
  /** The curve's whole point list. */
  points: string;
  /** The same points in runs, one line each on the page (strokeRuns). */
  runs: string[][];
  low: number;
  high: number;
  first: string;
  last: string;
  label: string;
  /** The extremes' text above the plot. */
  extremes: string;
  marks: string;
}

/** The curve's x and y for a series between the given bounds. */
export function curveScales(series: LineSeries, low: number, high: number): { x: PointScale; y: ValueScale } {
  return {
    x: pointScale(CURVE.left, CURVE_PLOT_WIDTH, seriesLength(series)),
    y: risingScale(low, high, CURVE.top, CURVE.bottom),
  };
}

/** The "x,y" texts of a series on the curve's frame, reduced to `columns` pixel columns when given. */
export function curveParts(series: LineSeries, low: number, high: number, columns?: number): string[] {
  const { x, y } = curveScales(series, low, high);
  const kept = columns === undefined ? null : columnPoints(series, x, CURVE.width, columns);
  return lineParts(series, x, y, kept);
}

type Money = (value: unknown) => string;

function drawing(
  figures: PeriodFigures,
  parts: string[],
  low: number,
  high: number,
  label: string,
  marks: string,
  money: Money,
): CurveDrawing {
  return {
    points: parts.join(" "),
    runs: strokeRuns(parts),
    low,
    high,
    first: figures.firstDate.slice(0, 10),
    last: figures.lastDate.slice(0, 10),
    label,
    extremes: `Max. ${money(high)} · Min. ${money(low)}`,
    marks,
  };
}

export function realisedDrawing(
  figures: PeriodFigures,
  low: number,
  high: number,
  columns: number,
  money: Money,
): CurveDrawing {
  const stats = figures.stats;
  const parts = curveParts({ values: stats.curveValues, lead: 0 }, low, high, columns);
  return drawing(figures, parts, low, high, `Résultat réalisé cumulé : ${money(stats.net)}`, "", money);
}

/** The balance curve with its cash movements, one marker per pixel column (amounts of a column
 * added up); null when the balance is not known. `accounts`: one account's, or several's added. */
export function balanceDrawing(
  figures: PeriodFigures,
  columns: number,
  money: Money,
  accounts: "one" | "several" = "one",
): CurveDrawing | null {
  const values = figures.balance.values;
  if (values === null) return null;
  let low = Infinity;
  let high = -Infinity;
  for (const v of values) {
    if (v < low) low = v;
    if (v > high) high = v;
  }
  const series = { values };
  const { x, y } = curveScales(series, low, high);
  const markers = markersPerColumn(figures.balance.marks, x, CURVE.width, columns).map(({ members }) => {
    const first = members[0] as (typeof members)[number];
    let net = 0;
    for (const mark of members) net += mark.net;
    const date = first.date.slice(0, 10);
    const count = members.length;
    return {
      index: first.index,
      value: values[Math.min(first.index, values.length - 1)] as number,
      className: `cash-mark ${net < 0 ? "out" : "in"}`,
      title:
        count === 1
          ? `${cashKindLabel(first.kind)} ${date} : ${money(net)}`
          : `${count} mouvements de fonds dès le ${date} : ${money(net)}`,
      stem: true,
    };
  });
  const marks = markersMarkup(markers, x, y, CURVE.top, CURVE.bottom, CURVE.markRadius);
  const parts = lineParts(series, x, y, columnPoints(series, x, CURVE.width, columns));
  return drawing(
    figures,
    parts,
    low,
    high,
    `${accounts === "one" ? "Solde du compte" : "Solde total des comptes"} : ${money(values[values.length - 1])}`,
    marks,
    money,
  );
}

/** The drawing as an SVG element of the page, or as a file of its own (`standalone`). */
export function curveSvg(drawing: CurveDrawing, standalone = false): string {
  const { width, height, left, right, areaBase, dateY } = CURVE;
  const grid = CURVE_GRID.map(
    (y) => `<line x1="${left}" y1="${y}" x2="${right}" y2="${y}" stroke="#27313a" stroke-dasharray="4 6"/>`,
  ).join("");
  const label = (x: number, y: number, text: string, end = false) =>
    `<text x="${x}" y="${y}" fill="#909ca7" font-size="11"${end ? ' text-anchor="end"' : ""}>${escapeHtml(text)}</text>`;
  const head = standalone
    ? `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="Inter, sans-serif"><rect width="${width}" height="${height}" fill="#141a20"/>`
    : `<svg class="equity-chart" viewBox="0 0 ${width} ${height}" role="img" aria-label="${escapeHtml(drawing.label)}">`;
  return (
    head +
    '<defs><linearGradient id="area" x1="0" y1="0" x2="0" y2="1">' +
    '<stop offset="0" stop-color="#d5b36f" stop-opacity="0.2"/><stop offset="1" stop-color="#d5b36f" stop-opacity="0"/>' +
    "</linearGradient></defs>" +
    grid +
    `<polygon fill="url(#area)" points="${left},${areaBase} ${drawing.points} ${right},${areaBase}"/>` +
    // The exported file keeps one line; the page draws it in runs (cheaper to rasterise).
    (standalone
      ? `<polyline fill="none" stroke="#d5b36f" stroke-width="2.4" points="${drawing.points}"/>`
      : `<g fill="none" stroke="#d5b36f" stroke-width="2.4">${drawing.runs.map((run) => `<polyline points="${run.join(" ")}"/>`).join("")}</g>`) +
    drawing.marks +
    label(left, dateY, drawing.first) +
    label(right, dateY, drawing.last, true) +
    label(CURVE.extremesX, CURVE.extremesY, drawing.extremes) +
    "</svg>"
  );
}
