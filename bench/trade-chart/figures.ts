// The figures of the trade chart benchmark page as "name value unit" lines, checked first: a page
// that did not draw or measure what it should fails the run instead of printing fast numbers.
export interface TradeChartFigures {
  chart: { reduced: number; best: number; whole: number; candles: number };
  excursions: { first: number; again: number; one: number; longest: number; measured: number };
}

export function printFigures(engine: string, f: TradeChartFigures, smoke: boolean): string {
  const operations = smoke ? 10_000 : 100_000;
  if (f.chart.candles < 700 || f.chart.candles > 100_000)
    throw new Error(`the chart drew ${f.chart.candles} candles for 100 000 bars`);
  if (f.excursions.measured !== operations)
    throw new Error(`MAE/MFE measured ${f.excursions.measured} of ${operations} operations`);
  process.stderr.write(
    `${engine}: ${f.chart.candles} candles drawn for 100 000 bars; ${f.excursions.measured} operations measured\n`,
  );
  const n = smoke ? "10k" : "100k";
  return [
    `chart_redraw_${engine}_100k_bars_ms ${f.chart.reduced.toFixed(2)} ms`,
    `chart_redraw_${engine}_100k_bars_best_ms ${f.chart.best.toFixed(2)} ms`,
    `chart_redraw_${engine}_100k_bars_unreduced_ms ${f.chart.whole.toFixed(2)} ms`,
    `chart_redraw_${engine}_100k_bars_unreduced_ratio ${(f.chart.whole / f.chart.reduced).toFixed(1)} x`,
    `mae_mfe_${n}_operations_${engine}_ms ${f.excursions.first.toFixed(1)} ms`,
    `mae_mfe_${n}_operations_${engine}_page_longest_stall_ms ${f.excursions.longest.toFixed(1)} ms`,
    `mae_mfe_${n}_operations_${engine}_unchanged_ms ${f.excursions.again.toFixed(1)} ms`,
    `mae_mfe_${n}_operations_${engine}_one_changed_ms ${f.excursions.one.toFixed(1)} ms`,
  ]
    .map((l) => l + "\n")
    .join("");
}

/** The MAE/MFE figure under its own name, from the engine the trader uses when it ran. */
export function headlineFigure(f: TradeChartFigures, smoke: boolean): string {
  return `mae_mfe_${smoke ? "10k" : "100k"}_operations_ms ${f.excursions.first.toFixed(1)} ms\n`;
}
