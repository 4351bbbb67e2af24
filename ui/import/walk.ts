// The row walk: finds the header rows of the tables that some format reads, then hands the data
// rows below each one to that format, keeping the refused rows, the costs flag and what the
// tables print for the reconciliation. What is particular to a format is its descriptor's (formats/).
import type { Trade } from "../store/workspace";
import { parseAmount } from "../readers/amount";
import { roundHalfAway } from "../readers/rounding";
import { type Column, type HeaderMap, NO_COLUMNS, normalizeHeader } from "./columns";
import type { FileFacts, ReportFormat, RowOutcome, Section } from "./formats/format";
import { NET_LABELS, REPORT_FORMATS, fileFacts, formatNaming, mapHeader } from "./formats/registry";
import {
  type AccountMode,
  type DealLink,
  type Levels,
  PositionBuilder,
  type PositionDeals,
  type PositionRow,
  accountModeOf,
} from "./positions";
import { type PrintedCheck, summaryNet } from "./reconcile";
import { SummaryCollector } from "./summary/printed";
import { isShortRow } from "./words";

const DIGITS_ONLY = /^[0-9]+$/;

function isHeaderRow(map: HeaderMap): boolean {
  return map.ticket !== undefined && map.side !== undefined && map.lots !== undefined;
}

/**
 * First pass over the rows: keeps the header map of every row that names ticket, type and
 * volume, and notes the formats whose header marks the file.
 */
export class HeaderScan {
  readonly headers = new Map<number, HeaderMap>();
  readonly marks = new Set<ReportFormat>();

  get marked(): boolean {
    return this.marks.size > 0;
  }

  note(cells: readonly string[], index: number): void {
    const map = mapHeader(cells);
    if (map === NO_COLUMNS) return;
    this.noteMarks(map);
    if (isHeaderRow(map)) this.headers.set(index, map);
  }

  private noteMarks(map: HeaderMap): void {
    for (const format of REPORT_FORMATS) if (format.marks?.(map)) this.marks.add(format);
  }

  /** Some header names the table of a format (the fast path by titles). */
  recognised(file: FileFacts): boolean {
    for (const map of this.headers.values()) if (formatNaming(map, file) !== null) return true;
    return false;
  }

  /** Adds header maps learnt from the tables' structure. */
  addInferred(maps: ReadonlyMap<number, HeaderMap>): void {
    for (const [index, map] of maps) {
      this.headers.set(index, map);
      this.noteMarks(map);
    }
  }

  /** The warnings of the formats that marked the file, in the formats' order. */
  markWarnings(): string[] {
    const warnings: string[] = [];
    for (const format of REPORT_FORMATS)
      if (this.marks.has(format) && format.markWarning !== undefined) warnings.push(format.markWarning);
    return warnings;
  }
}

/** The largest table met, for the message of a file where nothing was recognised. */
export interface TableSize {
  columns: number;
  rows: number;
}

/** The header rows known to the walk, and whether some format marked the file. */
export interface HeaderSource {
  readonly headers: ReadonlyMap<number, HeaderMap>;
  readonly marked: boolean;
}

export interface WalkContext {
  accountId: string;
  fileName: string;
  importedAt: string;
  /**
   * Read as the walk goes: a walk in the same pass as the header scan sees the headers and the
   * marks as known so far (see `guessed`).
   */
  scan: HeaderSource;
  /** Hears each trade as it is read. */
  onTrade: (trade: Trade) => void;
  /** False: the positions made from MT5 deals are not listed with their deals (`positions`). */
  positionDeals?: boolean;
}

/** The table being read: its format and what its header told. */
interface OpenSection extends Section {
  readonly format: ReportFormat;
}

/** Second pass: one `visit` per row, in file order. */
export class RowWalk implements RowOutcome {
  /** Trades read (handed to `onTrade`). */
  tradeCount = 0;
  readonly rejected: string[] = [];
  format = "";
  /** Some accepted header had both a commission and a swap column. */
  costsSeen = false;

  readonly accountId: string;
  readonly fileName: string;
  readonly importedAt: string;
  private section: OpenSection | null = null;
  private readonly file: FileFacts;
  /** Largest run of rows between two short rows, and the one being walked. */
  readonly largest: TableSize = { columns: 0, rows: 0 };
  private current: TableSize = { columns: 0, rows: 0 };
  /** The first net printed by a summary row, and the totals and balance checks of the tables. */
  printedNet: number | null = null;
  readonly checks: PrintedCheck[] = [];
  /** Sum of the nets read: of the trading rows, of all rows, of the current table's rows. */
  tradingNet = 0;
  private sectionTrading = 0;
  private sectionAll = 0;
  private totalsSeen = false;
  /** The summary block that the report prints, and what the rows read give for its counts and cash. */
  readonly summary = new SummaryCollector();
  /** Rows read as closes (before any grouping into positions): what "Total Trades" counts. */
  closeRows = 0;
  /** Sum of the nets of the cash rows, credit rows apart (MetaTrader prints them as "Credit Facility"). */
  cashNet = 0;
  /** Running balance of a table that prints one: the balance before its first row read, and the last one. */
  private openingBalance: number | null = null;
  private lastBalance = 0;
  /**
   * A table of a format that gives way was read while no format had marked the file yet. If a
   * mark comes later, that table must not be read: the walk is to be done again with the marks
   * known from the start.
   */
  guessed = false;

  /** The start of a trade's id, by the word of its format. */
  private readonly idPrefixes = new Map<string, string>();
  /** Rows of the report's table of closed positions, by position id. */
  private readonly positionRows = new Map<string, PositionRow>();
  /** Stops and targets of the orders that set some, by order id. */
  private readonly orderLevels = new Map<string, Levels>();
  /** The deals of a table whose format groups them into positions, until the table ends. */
  private builder: PositionBuilder | null = null;
  /** What the review says of the positions made. */
  readonly groupingWarnings: string[] = [];
  /** The deals of each position made. */
  readonly positions: PositionDeals[] = [];
  /** Hedge or Netting, once the report's head has said so. */
  private mode: AccountMode = null;

  constructor(private readonly context: WalkContext) {
    this.accountId = context.accountId;
    this.fileName = context.fileName;
    this.importedAt = context.importedAt;
    this.file = fileFacts(context.fileName);
  }

  /** One row: `cells` by column position, `count` the cells actually written, `index` its 0-based place. */
  visit(cells: readonly string[], count: number, index: number): void {
    if (isShortRow(cells, count)) {
      this.endTable();
    } else {
      this.current.rows++;
      this.current.columns = Math.max(this.current.columns, cells.length);
    }
    const map = this.context.scan.headers.get(index);
    if (map !== undefined) {
      this.startSection(map, cells);
      return;
    }
    if (isShortRow(cells, count)) this.endSection();
    const section = this.section;
    if (section === null) {
      if (this.printedNet === null) this.printedNet = summaryNet(cells, NET_LABELS);
      this.summary.note(cells);
      if (this.mode === null) this.mode = accountModeOf(cells);
      return;
    }
    const ticket = (section.map.ticket === undefined ? "" : (cells[section.map.ticket] ?? "")).trim();
    if (!DIGITS_ONLY.test(ticket)) {
      if (ticket === "") this.noteTotals(cells, section);
      // A summary under the last table may follow without a short row to close it.
      if (this.printedNet === null) this.printedNet = summaryNet(cells, NET_LABELS);
      this.summary.note(cells);
      return;
    }
    section.format.readRow(cells, index + 1, ticket, section, this);
  }

  refuse(message: string): void {
    this.rejected.push(message);
  }

  take(trade: Trade, cells: readonly string[]): void {
    this.account(trade, cells);
    if (this.builder !== null) this.builder.keep(trade);
    else this.emit(trade);
  }

  takeDeal(trade: Trade, cells: readonly string[], link: DealLink): void {
    this.account(trade, cells);
    if (this.builder !== null) this.builder.add(trade, link);
    else this.emit(trade);
  }

  notePosition(row: PositionRow): void {
    if (!this.positionRows.has(row.id)) this.positionRows.set(row.id, row);
  }

  noteOrder(id: string, levels: Levels): void {
    if (!this.orderLevels.has(id)) this.orderLevels.set(id, levels);
  }

  /** The sums that the reconciliation reads: every row as read, grouped or not. */
  private account(trade: Trade, cells: readonly string[]): void {
    const { net } = trade;
    this.sectionAll += net;
    if (trade.kind !== "cash") {
      this.sectionTrading += net;
      this.tradingNet += net;
      if (trade.kind === "close") this.closeRows++;
    } else if (trade.cashKind !== "credit") {
      this.cashNet += net;
    }
    const section = this.section as OpenSection;
    if (section.format.printed.runningBalance) this.noteBalance(cells, section.map);
  }

  private emit(trade: Trade): void {
    this.tradeCount++;
    this.context.onTrade(trade);
  }

  /** Ends the walk: the table still open counts in the sizes and its checks are taken. */
  finish(): void {
    this.endTable();
    this.endSection();
  }

  private endTable(): void {
    const t = this.current;
    if (
      t.columns > this.largest.columns ||
      (t.columns === this.largest.columns && t.rows > this.largest.rows)
    ) {
      this.largest.columns = t.columns;
      this.largest.rows = t.rows;
    }
    this.current = { columns: 0, rows: 0 };
  }

  private endSection(): void {
    const builder = this.builder;
    if (builder !== null) {
      this.builder = null;
      if (builder.size > 0) {
        const grouped = builder.finish((trade) => this.emit(trade));
        for (const position of grouped.positions) this.positions.push(position);
        this.groupingWarnings.push(...(this.section?.format.groupingWarnings?.(grouped) ?? []));
      }
    }
    if (this.openingBalance !== null) {
      this.checks.push({
        kind: "balance",
        printed: this.lastBalance,
        read: [roundHalfAway(this.openingBalance + this.sectionAll, 8)],
      });
    }
    this.section = null;
    this.sectionTrading = 0;
    this.sectionAll = 0;
    this.totalsSeen = false;
    this.openingBalance = null;
  }

  /**
   * The totals row under a table: no ticket, no type, an amount in the profit column. Its cells
   * are laid out from the right, as the header's are: the totals row of an MT5 deals table leaves
   * out the hidden cost column that the header and the data rows write.
   */
  private noteTotals(cells: readonly string[], section: OpenSection): void {
    const h = section.map;
    if (this.totalsSeen || h.profit === undefined) return;
    const width = section.width;
    const shift = cells.length < width ? width - cells.length : 0;
    const at = (column: Column): string => {
      const position = h[column];
      return position === undefined ? "" : (cells[position - shift] ?? "");
    };
    if (at("side").trim() !== "") return;
    const profit = parseAmount(at("profit"));
    if (profit === null) return;
    let printed = profit;
    for (const column of ["commission", "fee", "swap"] as const) {
      const written = at(column);
      const value = written.trim() === "" ? 0 : parseAmount(written);
      if (value === null) return;
      printed += value;
    }
    this.totalsSeen = true;
    const trading = roundHalfAway(this.sectionTrading, 8);
    const all = roundHalfAway(this.sectionAll, 8);
    const read = section.format.printed.totalsWithCash ? [trading, all] : [trading];
    this.checks.push({ kind: "totals", printed: roundHalfAway(printed, 8), read });
  }

  /** Follows the running balance of a table over the rows read. */
  private noteBalance(cells: readonly string[], h: HeaderMap): void {
    if (h.balance === undefined) return;
    const balance = parseAmount(cells[h.balance] ?? "");
    if (balance === null) return;
    // The rows read so far in this table, this one included, lead from the opening to this balance.
    if (this.openingBalance === null) this.openingBalance = balance - this.sectionAll;
    this.lastBalance = balance;
  }

  /** The format that reads the table under this header, or null for a table passed over. */
  private chooseFormat(map: HeaderMap): ReportFormat | null {
    const format = formatNaming(map, this.file);
    if (format === null || !format.givesWay) return format;
    if (this.context.scan.marked) return null;
    this.guessed = true;
    return format;
  }

  private idPrefix(format: ReportFormat): string {
    let prefix = this.idPrefixes.get(format.idWord);
    if (prefix === undefined) {
      prefix = `${this.accountId}:${format.idWord}:`;
      this.idPrefixes.set(format.idWord, prefix);
    }
    return prefix;
  }

  private startSection(map: HeaderMap, cells: readonly string[]): void {
    this.endSection();
    const format = this.chooseFormat(map);
    if (format === null) return;
    const prices: number[] = [];
    let order: number | undefined;
    let comment: number | undefined;
    cells.forEach((cell, position) => {
      const normal = normalizeHeader(cell);
      if (normal === "price" || normal === "prix") prices.push(position);
      else if ((normal === "order" || normal === "ordre") && position !== map.ticket) order ??= position;
      else if (normal === "comment" || normal === "commentaire") comment ??= position;
    });
    // Untitled (a layout learnt for another language): MetaTrader writes the order right after the
    // price, in a column that no other title names.
    if (
      order === undefined &&
      map.price !== undefined &&
      !Object.values(map).includes(map.price + 1) &&
      map.price + 1 < cells.length
    ) {
      order = map.price + 1;
    }
    this.section = {
      format,
      map,
      prices,
      order,
      comment,
      width: cells.length,
      idPrefix: this.idPrefix(format),
    };
    if (format.groupingWarnings !== undefined)
      this.builder = new PositionBuilder(
        this.positionRows,
        this.mode,
        this.orderLevels,
        this.context.positionDeals ?? true,
      );
    // A table that gives no operation of its own (MT5's positions) names no format.
    if (format.label !== "") this.format = format.label;
    if (map.commission !== undefined && map.swap !== undefined) this.costsSeen = true;
  }
}
