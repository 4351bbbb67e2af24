// Collects the summary that a report prints, row by row, as the walk meets the rows outside its
// tables: each "label:" cell followed by its value cell. The first value of a label is kept
// (the summary comes once; a title such as "Balance:" elsewhere would come later).
import { parseAmount } from "../../readers/amount";
import { type SummaryFigure, figureOfLabel } from "./labels";

/** The printed figures, each as the numbers of its cell in order; `decimals`: how many the
 * report writes its amounts with (2, or 0 for an account in yen), read on its net. */
export type PrintedSummary = Partial<Record<SummaryFigure, number[]>> & { decimals?: number };

/** The numbers of a value cell: "1 324.00 (1.32%)" → [1324, 1.32]; null when it holds none. */
export function summaryValues(cell: string): number[] | null {
  const match = /^([^()]*?)\s*(?:\(([^()]*)\))?$/.exec(cell.trim());
  if (match === null) return null;
  const values: number[] = [];
  for (const part of [match[1], match[2]]) {
    if (part === undefined) continue;
    const value = parseAmount(part.replace(/%$/, ""));
    if (value === null) return null;
    values.push(value);
  }
  return values.length > 0 ? values : null;
}

export class SummaryCollector {
  readonly figures: PrintedSummary = {};
  private found = 0;

  get empty(): boolean {
    return this.found === 0;
  }

  /** One row outside a table (or under one, without a ticket). */
  note(cells: readonly string[]): void {
    let prefix = "";
    let first = true;
    for (let i = 0; i < cells.length; i++) {
      const cell = (cells[i] ?? "").trim();
      if (cell === "") continue;
      if (!cell.endsWith(":")) {
        // A first cell that is neither a label nor a value starts the labels of its row.
        if (first && summaryValues(cell) === null) prefix = `${cell} `;
        first = false;
        continue;
      }
      first = false;
      const figure = figureOfLabel(prefix + cell) ?? figureOfLabel(cell);
      if (figure === undefined || this.figures[figure] !== undefined) continue;
      let j = i + 1;
      while (j < cells.length && (cells[j] ?? "").trim() === "") j++;
      const values = summaryValues(cells[j] ?? "");
      if (values === null) continue;
      this.figures[figure] = values;
      this.found++;
      if (figure === "net" || (figure === "closedPl" && this.figures.decimals === undefined))
        this.figures.decimals = /[.,](\d+)$/.exec((cells[j] ?? "").trim())?.[1]?.length ?? 0;
      i = j;
    }
  }
}
