// What a report format is: a descriptor that the reader's generic parts (header scan, table
// inference, row walk, reconciliation) consult, one file per format beside this one, listed in
// registry.ts. A new format is a new descriptor there.
import type { Trade } from "../../store/workspace";
import type { ColumnTitles, HeaderMap } from "../columns";
import type { DealLink, GroupedDeals, Levels, PositionRow } from "../positions";
import type { SampleRow } from "../table-sample";

/** What a header is judged by besides its own titles. */
export interface FileFacts {
  /** The file's name ends in ".csv" (any case). */
  readonly csvName: boolean;
}

/** A table being read: its header's map, and what the walk worked out from the header once. */
export interface Section {
  readonly map: HeaderMap;
  /** Positions of the header cells titled "price" or "prix", in order. */
  readonly prices: readonly number[];
  /** Positions of the header cells titled "order" and "comment", when there are. */
  readonly order: number | undefined;
  readonly comment: number | undefined;
  /** Cells of the header row, its spans laid out. */
  readonly width: number;
  /** The start of the ids of this table's trades: account id, the format's id word, ":". */
  readonly idPrefix: string;
}

/** What the walk gives a format's row reading, and takes from it. */
export interface RowOutcome {
  readonly accountId: string;
  readonly fileName: string;
  readonly importedAt: string;
  /** The row is refused with this sentence. */
  refuse(message: string): void;
  /** The row is a trade (its cells, for the figures that the table prints beside it). */
  take(trade: Trade, cells: readonly string[]): void;
  /** The row is a deal of a position, grouped with the others of its position once the table is read. */
  takeDeal(trade: Trade, cells: readonly string[], link: DealLink): void;
  /** A row of the report's table of closed positions. */
  notePosition(row: PositionRow): void;
  /** The stop and target of an order (MT5's orders table), by its id. */
  noteOrder(id: string, levels: Levels): void;
}

/** What a format's tables print that the rows read must give again (see reconcile.ts). */
export interface PrintedFigures {
  /** Normalised labels of the summary line that prints the file's net. */
  readonly netLabels: readonly string[];
  /** The totals row under a table may count the cash rows too (some terminal builds do). */
  readonly totalsWithCash: boolean;
  /** Each row prints the running balance, which the rows read must lead to. */
  readonly runningBalance: boolean;
}

export interface ReportFormat {
  /** The format's name, given as the result's `format`. */
  readonly label: string;
  /** Header words: the titles of the columns this format reads beyond the shared ones (columns.ts). */
  readonly titles: ColumnTitles;
  /**
   * The header row (it names ticket, type and volume) names this format's table. Formats are
   * asked in the registry's order; the first that names a header reads its table.
   */
  names(map: HeaderMap, file: FileFacts): boolean;
  /** The header shows the whole file to be this format's (an MT5 report by its deals table). */
  marks?(map: HeaderMap): boolean;
  /** Said among the warnings of a file that this format marked. */
  readonly markWarning?: string;
  /**
   * This format's tables are passed over in a file that some format marked: an MT5 report's other
   * tables would read as closed positions. A table read before the mark is met makes the walk
   * start again once it is.
   */
  readonly givesWay: boolean;
  /**
   * The layout of this format's tables: for a table whose titles are not known, the header map
   * that its data rows show (the first rows as wide as its title row), or null.
   */
  layout?(rows: readonly SampleRow[], width: number): HeaderMap | null;
  /** The word of the trades' ids between the account and the ticket ("deal", "position"). */
  readonly idWord: string;
  /**
   * The table's deals are grouped into positions once it is read (takeDeal); its warnings then
   * say how.
   */
  groupingWarnings?(grouped: GroupedDeals): string[];
  /**
   * Reads a data row of one of its tables (its ticket is digits): hands `out` a trade, or a
   * refusal, or nothing for a row that is not an operation. `line` is the row's 1-based number.
   */
  readRow(cells: readonly string[], line: number, ticket: string, section: Section, out: RowOutcome): void;
  readonly printed: PrintedFigures;
}
