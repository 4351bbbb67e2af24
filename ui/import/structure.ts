// Table recognition by structure, for reports whose titles are in a language the alias table does
// not know. MetaTrader translates the titles but keeps the layout of its tables and the content of
// their cells: times, tickets, the type words (buy, sell, balance), the directions (in, out) and
// amounts. A table is recognised when its data rows show one of the two layouts below; its header
// map is then built from the positions, as the English titles would have given it.
//
//   MT5 deals:   Time, Deal, Symbol, Type, Direction, Volume, Price, Order, [costs…], Swap,
//                Profit, Balance, Comment   (costs: Commission | Commission, Fee | Cost, Commission, Fee)
//   MT4 closed:  Ticket, Open Time, Type, Size, Item, Price, S/L, T/P, Close Time, Price,
//                Commission, Taxes, Swap, Profit
import { parseAmount } from "./amount";
import type { HeaderMap } from "./columns";
import { parseReportDate } from "./values";
import { BUY_WORDS, CASH_WORDS, DIRECTION_WORDS, SELL_WORDS, isShortRow, normalizeWord } from "./words";

interface Row {
  readonly cells: readonly string[];
  readonly count: number;
}

/** Rows of a table examined to learn its columns: enough to see every kind of row, bounded. */
const SAMPLE_ROWS = 400;

interface ColumnProfile {
  filled: number;
  dates: number;
  digits: number;
  amounts: number;
  sides: number;
  trades: number; // buy or sell words
  directions: number;
}

function profile(rows: readonly Row[], width: number): ColumnProfile[] {
  const columns: ColumnProfile[] = [];
  for (let j = 0; j < width; j++) {
    columns.push({ filled: 0, dates: 0, digits: 0, amounts: 0, sides: 0, trades: 0, directions: 0 });
  }
  for (const row of rows) {
    for (let j = 0; j < width; j++) {
      const cell = (row.cells[j] ?? "").trim();
      if (cell === "") continue;
      const c = columns[j] as ColumnProfile;
      c.filled++;
      if (/^[0-9]+$/.test(cell)) c.digits++;
      if (parseAmount(cell) !== null) c.amounts++;
      else if (parseReportDate(cell) !== null) c.dates++;
      const word = normalizeWord(cell);
      if (BUY_WORDS.has(word) || SELL_WORDS.has(word)) {
        c.sides++;
        c.trades++;
      } else if (CASH_WORDS.has(word)) {
        c.sides++;
      }
      if (DIRECTION_WORDS.has(word)) c.directions++;
    }
  }
  return columns;
}

/** Most of the column's filled cells (at least one) are of the kind counted by `count`. */
function mostly(column: ColumnProfile | undefined, count: (c: ColumnProfile) => number): boolean {
  return column !== undefined && column.filled > 0 && count(column) >= 0.9 * column.filled;
}

/** The column is filled on most rows with cells of the kind counted by `count`. */
function filledWith(column: ColumnProfile | undefined, rows: number, count: (c: ColumnProfile) => number): boolean {
  return column !== undefined && count(column) >= 0.8 * rows && mostly(column, count);
}

function isTradeWord(cell: string | undefined): boolean {
  const word = normalizeWord(cell ?? "");
  return BUY_WORDS.has(word) || SELL_WORDS.has(word);
}

/**
 * The columns of the rows whose type cell (at `sideAt`) is buy or sell, if that cell holds type
 * words on most rows: cash rows lay their comment over the trade columns, so they are left out.
 */
function tradeColumns(rows: readonly Row[], width: number, sideAt: number): ColumnProfile[] | null {
  const all = profile(rows, width);
  if (!filledWith(all[sideAt], rows.length, (c) => c.sides) || (all[sideAt]?.trades ?? 0) === 0) return null;
  const trades = rows.filter((r) => isTradeWord(r.cells[sideAt]));
  return profile(trades, width);
}

function dealsLayout(rows: readonly Row[], width: number): HeaderMap | null {
  const columns = tradeColumns(rows, width, 3);
  if (columns === null) return null;
  const n = rows.filter((r) => isTradeWord(r.cells[3])).length;
  const at = (j: number) => columns[j];
  if (!filledWith(at(0), n, (c) => c.dates) || !filledWith(at(1), n, (c) => c.digits)) return null;
  if (!filledWith(at(4), n, (c) => c.directions)) return null;
  if (!filledWith(at(5), n, (c) => c.amounts) || !filledWith(at(6), n, (c) => c.amounts)) return null;
  // From the end: Comment, Balance, Profit, Swap; the costs sit between Order and Swap.
  const profit = width - 3;
  const swap = width - 4;
  const costs = swap - 8;
  if (costs < 1 || costs > 3) return null;
  for (const j of [swap, profit, profit + 1]) if (!filledWith(at(j), n, (c) => c.amounts)) return null;
  const map: HeaderMap = { time: 0, ticket: 1, symbol: 2, side: 3, direction: 4, lots: 5, price: 6, swap, profit, balance: profit + 1 };
  if (costs === 1) map.commission = 8;
  else if (costs === 2) Object.assign(map, { commission: 8, fee: 9 });
  else Object.assign(map, { commission: 9, fee: 10 });
  return map;
}

function closedLayout(rows: readonly Row[], width: number): HeaderMap | null {
  if (width !== 14) return null;
  const columns = tradeColumns(rows, width, 2);
  if (columns === null) return null;
  const n = rows.filter((r) => isTradeWord(r.cells[2])).length;
  const at = (j: number) => columns[j];
  if (!filledWith(at(0), n, (c) => c.digits) || !filledWith(at(1), n, (c) => c.dates)) return null;
  if (!filledWith(at(8), n, (c) => c.dates)) return null;
  for (const j of [3, 5, 9, 10, 11, 12, 13]) if (!filledWith(at(j), n, (c) => c.amounts)) return null;
  return {
    ticket: 0, openedAt: 1, side: 2, lots: 3, symbol: 4, entryPrice: 5, closedAt: 8, exitPrice: 9,
    commission: 10, fee: 11, swap: 12, profit: 13,
  };
}

/** A title row: several filled cells, none of them a time or an amount. */
function isTitleRow(cells: readonly string[]): boolean {
  let filled = 0;
  for (const cell of cells) {
    const text = cell.trim();
    if (text === "") continue;
    if (parseAmount(text) !== null || parseReportDate(text) !== null) return false;
    filled++;
  }
  return filled >= 6;
}

/** The map of a title row whose table shows neither layout: it ends the table above, as a header would. */
const OTHER_TABLE: HeaderMap = Object.freeze({});

/**
 * Header maps for the title rows of the tables, by row index, learnt from rows handed over one at
 * a time: the map of its layout for a table that shows one, an empty map (a table that is not
 * read) for any other. A table is the title row and the rows below it up to a short row or the
 * next title row; only its first rows are kept to be examined, so memory stays bounded.
 */
export class TableInference {
  readonly found = new Map<number, HeaderMap>();
  private title = -1;
  private width = 0;
  /** Rows met below the title (up to SAMPLE_ROWS), and those of them as wide as the title. */
  private seen = 0;
  private sample: Row[] = [];

  row(cells: readonly string[], count: number, index: number): void {
    const short = isShortRow(cells, count);
    const title = !short && isTitleRow(cells);
    if (this.title >= 0) {
      if (!short && !title) {
        if (this.seen < SAMPLE_ROWS) {
          this.seen++;
          // The data rows as wide as the title row (a totals row is narrower once its spans are laid out).
          if (cells.length === this.width) this.sample.push({ cells, count });
        }
        return;
      }
      this.closeTable();
    }
    if (title) {
      this.title = index;
      this.width = cells.length;
    }
  }

  /** The maps found, once every row was handed over. */
  finish(): Map<number, HeaderMap> {
    if (this.title >= 0) this.closeTable();
    return this.found;
  }

  private closeTable(): void {
    const data = this.sample;
    const map = data.length > 0 ? (dealsLayout(data, this.width) ?? closedLayout(data, this.width)) : null;
    this.found.set(this.title, map ?? OTHER_TABLE);
    this.title = -1;
    this.seen = 0;
    this.sample = [];
  }
}

/** The header maps that TableInference learns from a list of rows. */
export function inferHeaders(rows: readonly Row[]): Map<number, HeaderMap> {
  const inference = new TableInference();
  rows.forEach((row, index) => inference.row(row.cells, row.count, index));
  return inference.finish();
}
