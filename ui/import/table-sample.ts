// The checks that a format's layout makes on the first data rows of a table whose titles are in a
// language the aliases do not know: what most cells of a column hold (times, tickets, amounts,
// type words). MetaTrader translates the titles but keeps the layout and the cell contents.
import { parseAmount } from "../readers/amount";
import { parseReportDate } from "../readers/date";
import { BUY_WORDS, CASH_WORDS, SELL_WORDS, normalizeWord } from "./words";

export interface SampleRow {
  readonly cells: readonly string[];
  readonly count: number;
}

/** A kind of cell, told from its trimmed, non-empty text. */
export type CellKind = (cell: string) => boolean;

const DIGITS_ONLY = /^[0-9]+$/;

export const isDigits: CellKind = (cell) => DIGITS_ONLY.test(cell);
export const isAmount: CellKind = (cell) => parseAmount(cell) !== null;
/** A time that is not also an amount. */
export const isDate: CellKind = (cell) => parseAmount(cell) === null && parseReportDate(cell) !== null;

export function isTradeWord(cell: string | undefined): boolean {
  const word = normalizeWord(cell ?? "");
  return BUY_WORDS.has(word) || SELL_WORDS.has(word);
}

/** A type cell: buy, sell or a cash movement. */
export const isSideWord: CellKind = (cell) => isTradeWord(cell) || CASH_WORDS.has(normalizeWord(cell));

/**
 * Column `at` is filled on most of the rows (at least 0.8 of them) with cells of `kind`, which
 * are also most of its filled cells (at least 0.9, and at least one).
 */
export function filledWith(rows: readonly SampleRow[], at: number, kind: CellKind): boolean {
  let filled = 0;
  let matching = 0;
  for (const row of rows) {
    const cell = (row.cells[at] ?? "").trim();
    if (cell === "") continue;
    filled++;
    if (kind(cell)) matching++;
  }
  return filled > 0 && matching >= 0.8 * rows.length && matching >= 0.9 * filled;
}

/**
 * The rows whose type cell (at `sideAt`) is buy or sell, if that cell holds type words on most
 * rows and some of them trade; else null. Cash rows lay their comment over the trade columns, so
 * a layout is judged on the trade rows alone.
 */
export function tradeRows(rows: readonly SampleRow[], sideAt: number): SampleRow[] | null {
  if (!filledWith(rows, sideAt, isSideWord)) return null;
  const trades = rows.filter((row) => isTradeWord(row.cells[sideAt]));
  return trades.length === 0 ? null : trades;
}
