// The row walk: finds the header rows of the tables that hold closed positions or MT5 deals, then
// reads the data rows below each one into trades, refused rows and the costs flag.
import type { Trade } from "../store/workspace";
import { parseAmount } from "./amount";
import { type Column, type HeaderMap, NO_COLUMNS, mapHeader, normalizeHeader } from "./columns";
import { FORMAT_CLOSED, FORMAT_DEALS, FORMAT_MT4, MSG_SUM_NOT_FINITE } from "./messages";
import { type PrintedCheck, summaryNet } from "./reconcile";
import { parseReportDate, roundHalfAway } from "./values";
import { BUY_WORDS, CASH_WORDS, DIRECTION_WORDS, ENTRY_DIRECTIONS, SELL_WORDS, isShortRow } from "./words";

type Mode = "deals" | "mt4" | "closed";
const MODE_LABEL: Record<Mode, string> = { deals: FORMAT_DEALS, mt4: FORMAT_MT4, closed: FORMAT_CLOSED };

const DIGITS_ONLY = /^[0-9]+$/;

function cellAt(cells: readonly string[], position: number | undefined): string {
  return position === undefined ? "" : (cells[position] ?? "");
}

/** A cost cell's amount: 0 without the column, and for a cash row's blank cell (statements leave them blank). */
function costAt(cells: readonly string[], position: number | undefined, cash: boolean): number | null {
  if (position === undefined) return 0;
  const written = cells[position] ?? "";
  if (cash && written.trim() === "") return 0;
  return parseAmount(written);
}

function isHeaderRow(map: HeaderMap): boolean {
  return map.ticket !== undefined && map.side !== undefined && map.lots !== undefined;
}

/**
 * First pass over the rows: keeps the header map of every row that names ticket, type and
 * volume, and notes whether some row names the columns of an MT5 deals table.
 */
export class HeaderScan {
  readonly headers = new Map<number, HeaderMap>();
  mt5 = false;

  note(cells: readonly string[], index: number): void {
    const map = mapHeader(cells);
    if (map === NO_COLUMNS) return;
    if (map.direction !== undefined && map.profit !== undefined && map.ticket !== undefined && map.side !== undefined) {
      this.mt5 = true;
    }
    if (isHeaderRow(map)) this.headers.set(index, map);
  }

  /** Some header names the columns of a table that the walk reads (the fast path by titles). */
  recognised(fileName: string): boolean {
    const csvName = fileName.toLowerCase().endsWith(".csv");
    for (const map of this.headers.values()) {
      if (map.profit === undefined) continue;
      if (map.direction !== undefined || map.closedAt !== undefined || (map.time !== undefined && csvName)) return true;
    }
    return false;
  }

  /** Adds header maps learnt from the tables' structure. */
  addInferred(maps: ReadonlyMap<number, HeaderMap>): void {
    for (const [index, map] of maps) {
      this.headers.set(index, map);
      if (map.direction !== undefined) this.mt5 = true;
    }
  }
}

/** The largest table met, for the message of a file where nothing was recognised. */
export interface TableSize {
  columns: number;
  rows: number;
}

/** The header rows known to the walk, and whether the file holds an MT5 deals table. */
export interface HeaderSource {
  readonly headers: ReadonlyMap<number, HeaderMap>;
  readonly mt5: boolean;
}

export interface WalkContext {
  accountId: string;
  fileName: string;
  importedAt: string;
  /**
   * Read as the walk goes: a walk in the same pass as the header scan sees the headers and the
   * MT5 flag as known so far (see `guessed`).
   */
  scan: HeaderSource;
  /** Hears each trade as it is read. */
  onTrade: (trade: Trade) => void;
}

/** Second pass: one `visit` per row, in file order. */
export class RowWalk {
  /** Trades read (handed to `onTrade`). */
  tradeCount = 0;
  readonly rejected: string[] = [];
  format = "";
  /** Some accepted header had both a commission and a swap column. */
  costsSeen = false;

  private header: HeaderMap | null = null;
  private mode: Mode | null = null;
  private priceColumns: number[] = [];
  private headerWidth = 0;
  private readonly csvName: boolean;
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
  /** Running balance of a deals table: the balance before its first row read, and the last one. */
  private openingBalance: number | null = null;
  private lastBalance = 0;
  /**
   * A table without a direction column was read while no MT5 deals header had been met yet. If
   * one comes later, the file is an MT5 report and that table must not be read: the walk is to
   * be done again with the flag known from the start.
   */
  guessed = false;

  /** The start of a trade's id, by the table it comes from. */
  private readonly dealPrefix: string;
  private readonly positionPrefix: string;

  constructor(private readonly context: WalkContext) {
    this.csvName = context.fileName.toLowerCase().endsWith(".csv");
    this.dealPrefix = `${context.accountId}:deal:`;
    this.positionPrefix = `${context.accountId}:position:`;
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
    if (this.mode === null || this.header === null) {
      if (this.printedNet === null) this.printedNet = summaryNet(cells);
      return;
    }
    this.readRow(cells, index + 1, this.mode, this.header);
  }

  /** Ends the walk: the table still open counts in the sizes and its checks are taken. */
  finish(): void {
    this.endTable();
    this.endSection();
  }

  private endTable(): void {
    const t = this.current;
    if (t.columns > this.largest.columns || (t.columns === this.largest.columns && t.rows > this.largest.rows)) {
      this.largest.columns = t.columns;
      this.largest.rows = t.rows;
    }
    this.current = { columns: 0, rows: 0 };
  }

  private endSection(): void {
    if (this.openingBalance !== null) {
      this.checks.push({
        kind: "balance",
        printed: this.lastBalance,
        read: [roundHalfAway(this.openingBalance + this.sectionAll, 8)],
      });
    }
    this.mode = null;
    this.header = null;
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
  private noteTotals(cells: readonly string[], h: HeaderMap, mode: Mode): void {
    if (this.totalsSeen || h.profit === undefined) return;
    const width = this.headerWidth;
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
    this.checks.push({ kind: "totals", printed: roundHalfAway(printed, 8), read: mode === "deals" ? [trading, all] : [trading] });
  }

  /** Follows the running balance of a deals table over the rows read. */
  private noteBalance(cells: readonly string[], h: HeaderMap): void {
    if (h.balance === undefined) return;
    const balance = parseAmount(cellAt(cells, h.balance));
    if (balance === null) return;
    // The rows read so far in this table, this one included, lead from the opening to this balance.
    if (this.openingBalance === null) this.openingBalance = balance - this.sectionAll;
    this.lastBalance = balance;
  }

  private chooseMode(map: HeaderMap): Mode | null {
    if (map.profit === undefined) return null;
    if (map.direction !== undefined) return "deals";
    if (this.context.scan.mt5) return null;
    let mode: Mode | null = null;
    if (map.closedAt !== undefined) mode = "mt4";
    else if (map.time !== undefined && this.csvName) mode = "closed";
    if (mode !== null) this.guessed = true;
    return mode;
  }

  private startSection(map: HeaderMap, cells: readonly string[]): void {
    this.endSection();
    const mode = this.chooseMode(map);
    if (mode === null) return;
    this.mode = mode;
    this.header = map;
    this.headerWidth = cells.length;
    this.priceColumns = [];
    cells.forEach((cell, position) => {
      const normal = normalizeHeader(cell);
      if (normal === "price" || normal === "prix") this.priceColumns.push(position);
    });
    this.format = MODE_LABEL[mode];
    if (map.commission !== undefined && map.swap !== undefined) this.costsSeen = true;
  }

  private readRow(cells: readonly string[], line: number, mode: Mode, h: HeaderMap): void {
    // Each column by its own name: a column looked up by a computed name costs much more per row.
    const ticket = cellAt(cells, h.ticket).trim();
    if (!DIGITS_ONLY.test(ticket)) {
      if (ticket === "") this.noteTotals(cells, h, mode);
      // A summary under the last table may follow without a short row to close it.
      if (this.printedNet === null) this.printedNet = summaryNet(cells);
      return;
    }

    const sideWord = normalizeHeader(cellAt(cells, h.side));
    const side: "buy" | "sell" | "" = BUY_WORDS.has(sideWord) ? "buy" : SELL_WORDS.has(sideWord) ? "sell" : "";
    const cash = CASH_WORDS.has(sideWord);
    if (side === "" && !cash) return;

    let directionWord = "";
    if (mode === "deals" && !cash) {
      const written = cellAt(cells, h.direction).trim();
      directionWord = normalizeHeader(written);
      if (!DIRECTION_WORDS.has(directionWord)) {
        this.rejected.push(`Ligne ${line} : direction MT5 non prise en charge (${written === "" ? "absente" : written}).`);
        return;
      }
    }

    const closedCell = cellAt(cells, h.closedAt).trim();
    let dateCell = closedCell !== "" ? closedCell : cellAt(cells, h.time);
    // A cash row of a closed-positions statement only carries the time of its opening column.
    if (cash && dateCell.trim() === "") dateCell = cellAt(cells, h.openedAt);
    const date = parseReportDate(dateCell);
    const profit = parseAmount(cellAt(cells, h.profit));
    const lots = cash ? 0 : parseAmount(cellAt(cells, h.lots));
    const commission = costAt(cells, h.commission, cash);
    const swap = costAt(cells, h.swap, cash);
    const fee = costAt(cells, h.fee, cash);
    if (
      date === null ||
      profit === null ||
      lots === null ||
      lots < 0 ||
      (lots === 0 && !cash) ||
      commission === null ||
      swap === null ||
      fee === null
    ) {
      this.rejected.push(`Ligne ${line} · ticket ${ticket} : date, volume ou montant absent / invalide.`);
      return;
    }

    const kind: Trade["kind"] = cash ? "cash" : mode === "deals" && ENTRY_DIRECTIONS.has(directionWord) ? "entry" : "close";

    let entry: number | null = null;
    if (kind === "close" && mode !== "deals") {
      entry = parseAmount(cellAt(cells, h.entryPrice)) ?? parseAmount(cellAt(cells, this.priceColumns[0]));
    }
    let exit = parseAmount(cellAt(cells, h.exitPrice));
    if (exit === null) exit = mode === "deals" ? parseAmount(cellAt(cells, h.price)) : parseAmount(cellAt(cells, this.priceColumns[1]));

    const symbol = cellAt(cells, h.symbol).trim();
    if (!cash && symbol === "") {
      this.rejected.push(`Ligne ${line} : symbole absent.`);
      return;
    }

    const sum = profit + commission + swap + fee;
    if (!Number.isFinite(sum)) {
      // Each amount is a finite number but their sum is not (1e308 + 1e308): no net to store.
      this.rejected.push(`Ligne ${line} · ticket ${ticket} : ${MSG_SUM_NOT_FINITE}`);
      return;
    }
    const net = roundHalfAway(sum, 8);
    this.sectionAll += net;
    if (!cash) {
      this.sectionTrading += net;
      this.tradingNet += net;
    }
    if (mode === "deals") this.noteBalance(cells, h);

    const { accountId, fileName, importedAt } = this.context;
    const trade: Trade = {
      id: (mode === "deals" ? this.dealPrefix : this.positionPrefix) + ticket,
      accountId,
      ticket,
      symbol: cash ? "Mouvement de fonds" : symbol,
      side,
      kind,
      closedAt: date,
      openedAt: parseReportDate(cellAt(cells, h.openedAt)),
      lots,
      entry,
      exit,
      profit,
      commission,
      swap,
      fee,
      net,
      source: fileName,
      importedAt,
      note: "",
      strategy: "",
      emotion: "",
      risk: null,
    };
    this.tradeCount++;
    this.context.onTrade(trade);
  }
}
