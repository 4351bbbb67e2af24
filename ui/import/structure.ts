// Table recognition by structure, for reports whose titles are in a language the alias table does
// not know. MetaTrader translates the titles but keeps the layout of its tables and the content of
// their cells: times, tickets, type words, directions and amounts. A table is recognised when its
// data rows show the layout of one of the formats (their `layout`); its header map is then built
// from the positions, as the English titles would have given it.
import { parseAmount } from "../readers/amount";
import { parseReportDate } from "../readers/date";
import type { HeaderMap } from "./columns";
import { REPORT_FORMATS } from "./formats/registry";
import type { SampleRow } from "./table-sample";
import { isShortRow } from "./words";

/** Rows of a table examined to learn its columns: enough to see every kind of row, bounded. */
const SAMPLE_ROWS = 400;

/** The header map of the first format whose layout the rows show, or null. */
function layoutOf(rows: readonly SampleRow[], width: number): HeaderMap | null {
  for (const format of REPORT_FORMATS) {
    const map = format.layout?.(rows, width) ?? null;
    if (map !== null) return map;
  }
  return null;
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

/** The map of a title row whose table shows no format's layout: it ends the table above, as a header would. */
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
  private sample: SampleRow[] = [];
  /** Rows wider than the title (a hidden cell spanning columns), for a table with no other. */
  private wider: SampleRow[] = [];

  row(cells: readonly string[], count: number, index: number): void {
    const short = isShortRow(cells, count);
    const title = !short && isTitleRow(cells);
    if (this.title >= 0) {
      if (!short && !title) {
        if (this.seen < SAMPLE_ROWS) {
          this.seen++;
          // The data rows as wide as the title row (a totals row is narrower once its spans are laid out).
          if (cells.length === this.width) this.sample.push({ cells, count });
          else if (cells.length > this.width) this.wider.push({ cells, count });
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
    const data = this.sample.length > 0 ? this.sample : this.wider;
    const map = data.length > 0 ? layoutOf(data, this.width) : null;
    this.found.set(this.title, map ?? OTHER_TABLE);
    this.title = -1;
    this.seen = 0;
    this.sample = [];
    this.wider = [];
  }
}
