// The row walk: finds the header rows of the tables that hold closed positions or MT5 deals, then
// reads the data rows below each one into trades, refused rows and the costs flag.
import type { Trade } from "../store/workspace";
import { parseAmount } from "./amount";
import { type Column, type HeaderMap, NO_COLUMNS, mapHeader, normalizeHeader } from "./columns";
import { FORMAT_CLOSED, FORMAT_DEALS, FORMAT_MT4 } from "./messages";
import { parseReportDate, roundHalfAway } from "./values";
import { BUY_WORDS, CASH_WORDS, DIRECTION_WORDS, ENTRY_DIRECTIONS, SELL_WORDS, isShortRow } from "./words";

type Mode = "deals" | "mt4" | "closed";
const MODE_LABEL: Record<Mode, string> = { deals: FORMAT_DEALS, mt4: FORMAT_MT4, closed: FORMAT_CLOSED };

const DIGITS_ONLY = /^[0-9]+$/;

function cellAt(cells: readonly string[], position: number | undefined): string {
  return position === undefined ? "" : (cells[position] ?? "");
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

export interface WalkContext {
  accountId: string;
  fileName: string;
  importedAt: string;
  headers: ReadonlyMap<number, HeaderMap>;
  mt5: boolean;
}

/** Second pass: one `visit` per row, in file order. */
export class RowWalk {
  readonly trades: Trade[] = [];
  readonly rejected: string[] = [];
  format = "";
  /** Some accepted header had both a commission and a swap column. */
  costsSeen = false;

  private header: HeaderMap | null = null;
  private mode: Mode | null = null;
  private priceColumns: number[] = [];
  private readonly csvName: boolean;
  /** Largest run of rows between two short rows, and the one being walked. */
  readonly largest: TableSize = { columns: 0, rows: 0 };
  private current: TableSize = { columns: 0, rows: 0 };

  constructor(private readonly context: WalkContext) {
    this.csvName = context.fileName.toLowerCase().endsWith(".csv");
  }

  /** One row: `cells` by column position, `count` the cells actually written, `index` its 0-based place. */
  visit(cells: readonly string[], count: number, index: number): void {
    if (isShortRow(cells, count)) {
      this.endTable();
    } else {
      this.current.rows++;
      this.current.columns = Math.max(this.current.columns, cells.length);
    }
    const map = this.context.headers.get(index);
    if (map !== undefined) {
      this.startSection(map, cells);
      return;
    }
    if (isShortRow(cells, count)) {
      this.endSection();
      return;
    }
    if (this.mode === null || this.header === null) return;
    this.readRow(cells, index + 1, this.mode, this.header);
  }

  /** Ends the walk: the table still open counts in the sizes. */
  finish(): void {
    this.endTable();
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
    this.mode = null;
    this.header = null;
  }

  private chooseMode(map: HeaderMap): Mode | null {
    if (map.profit === undefined || (this.context.mt5 && map.direction === undefined)) return null;
    if (map.direction !== undefined) return "deals";
    if (map.closedAt !== undefined) return "mt4";
    if (map.time !== undefined && this.csvName) return "closed";
    return null;
  }

  private startSection(map: HeaderMap, cells: readonly string[]): void {
    this.endSection();
    const mode = this.chooseMode(map);
    if (mode === null) return;
    this.mode = mode;
    this.header = map;
    this.priceColumns = [];
    cells.forEach((cell, position) => {
      const normal = normalizeHeader(cell);
      if (normal === "price" || normal === "prix") this.priceColumns.push(position);
    });
    this.format = MODE_LABEL[mode];
    if (map.commission !== undefined && map.swap !== undefined) this.costsSeen = true;
  }

  private readRow(cells: readonly string[], line: number, mode: Mode, h: HeaderMap): void {
    const cell = (column: Column): string => cellAt(cells, h[column]);

    const ticket = cell("ticket").trim();
    if (!DIGITS_ONLY.test(ticket)) return;

    const sideWord = normalizeHeader(cell("side"));
    const side: "buy" | "sell" | "" = BUY_WORDS.has(sideWord) ? "buy" : SELL_WORDS.has(sideWord) ? "sell" : "";
    const cash = CASH_WORDS.has(sideWord);
    if (side === "" && !cash) return;

    let directionWord = "";
    if (mode === "deals" && !cash) {
      const written = cell("direction").trim();
      directionWord = normalizeHeader(written);
      if (!DIRECTION_WORDS.has(directionWord)) {
        this.rejected.push(`Ligne ${line} : direction MT5 non prise en charge (${written === "" ? "absente" : written}).`);
        return;
      }
    }

    const closedCell = cell("closedAt").trim();
    let dateCell = closedCell !== "" ? closedCell : cell("time");
    // A cash row of a closed-positions statement only carries the time of its opening column.
    if (cash && dateCell.trim() === "") dateCell = cell("openedAt");
    const date = parseReportDate(dateCell);
    const profit = parseAmount(cell("profit"));
    const lots = cash ? 0 : parseAmount(cell("lots"));
    const cost = (column: Column): number | null => {
      if (h[column] === undefined) return 0;
      const written = cell(column);
      // Statements leave the cost cells of a cash row blank: a cash row carries no costs.
      if (cash && written.trim() === "") return 0;
      return parseAmount(written);
    };
    const commission = cost("commission");
    const swap = cost("swap");
    const fee = cost("fee");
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
      entry = parseAmount(cell("entryPrice")) ?? parseAmount(cellAt(cells, this.priceColumns[0]));
    }
    let exit = parseAmount(cell("exitPrice"));
    if (exit === null) exit = mode === "deals" ? parseAmount(cell("price")) : parseAmount(cellAt(cells, this.priceColumns[1]));

    const symbol = cell("symbol").trim();
    if (!cash && symbol === "") {
      this.rejected.push(`Ligne ${line} : symbole absent.`);
      return;
    }

    const { accountId, fileName, importedAt } = this.context;
    this.trades.push({
      id: `${accountId}:${mode === "deals" ? "deal" : "position"}:${ticket}`,
      accountId,
      ticket,
      symbol: cash ? "Mouvement de fonds" : symbol,
      side,
      kind,
      closedAt: date,
      openedAt: parseReportDate(cell("openedAt")),
      lots,
      entry,
      exit,
      profit,
      commission,
      swap,
      fee,
      net: roundHalfAway(profit + commission + swap + fee, 8),
      source: fileName,
      importedAt,
      note: "",
      strategy: "",
      emotion: "",
      risk: null,
    });
  }
}
