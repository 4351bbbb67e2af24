// Column recognition by title: normalised header texts, the alias tables of logical columns and the
// mapping of a row to the columns it names. Each format adds the titles of its own columns (formats/).

export type Column =
  | "ticket"
  | "symbol"
  | "side"
  | "direction"
  | "lots"
  | "profit"
  | "commission"
  | "swap"
  | "fee"
  | "closedAt"
  | "time"
  | "openedAt"
  | "price"
  | "entryPrice"
  | "exitPrice"
  | "balance"
  | "stopLoss"
  | "takeProfit";

export type HeaderMap = Partial<Record<Column, number>>;

/** The map of a row that names no column (shared: never changed). */
export const NO_COLUMNS: HeaderMap = Object.freeze({});

/** The logical columns, in the order of the alias table. */
const COLUMN_ORDER: readonly Column[] = [
  "ticket",
  "symbol",
  "side",
  "direction",
  "lots",
  "profit",
  "commission",
  "swap",
  "fee",
  "closedAt",
  "time",
  "openedAt",
  "price",
  "entryPrice",
  "exitPrice",
  "balance",
  "stopLoss",
  "takeProfit",
];

/** Titles by logical column: the normalised header texts that name it. */
export type ColumnTitles = Partial<Record<Column, readonly string[]>>;

/** The titles of the columns that every table read holds, or that several formats read. */
export const SHARED_TITLES: ColumnTitles = {
  ticket: ["ticket", "deal", "transaction", "order", "ordre", "position", "id"],
  symbol: ["symbol", "symbole", "item", "instrument", "marche"],
  side: ["type", "side", "sens"],
  lots: ["volume", "size", "lots", "taille"],
  profit: ["profit", "pnl", "benefice", "gain", "profitloss"],
  commission: ["commission", "commissions"],
  swap: ["swap", "swaps"],
  fee: ["fee", "fees", "taxes", "tax", "frais"],
  time: ["time", "date", "heure"],
  price: ["price", "prix"],
  // "S / L" and "T / P" in every language MetaTrader writes.
  stopLoss: ["sl", "stoploss"],
  takeProfit: ["tp", "takeprofit"],
};

export type AliasTable = ReadonlyArray<readonly [Column, readonly string[]]>;

/**
 * One alias table from several titles tables (the shared titles and each format's own), in
 * the columns' order. An alias may name one column only: a second is a mistake in the tables.
 */
export function aliasTable(tables: readonly ColumnTitles[]): AliasTable {
  const owner = new Map<string, Column>();
  const table: [Column, string[]][] = [];
  for (const column of COLUMN_ORDER) {
    const aliases: string[] = [];
    for (const titles of tables) {
      for (const alias of titles[column] ?? []) {
        const known = owner.get(alias);
        if (known !== undefined && known !== column)
          throw new Error(`title "${alias}" names both ${known} and ${column}`);
        if (known === undefined) aliases.push(alias);
        owner.set(alias, column);
      }
    }
    if (aliases.length > 0) table.push([column, aliases]);
  }
  return table;
}

const ASCII_ONLY = /^[\x00-\x7f]*$/;
const COMBINING_MARKS = /[\u0300-\u036f]/g;

const NOT_ALPHANUMERIC = /[^a-z0-9]+/g;

/**
 * 0 when the text has only lower-case ASCII letters and digits (it is its own normal form), 1 when
 * it has only ASCII letters and digits (its lower case is), 2 otherwise.
 */
function plainness(text: string): number {
  let upper = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if ((c >= 97 && c <= 122) || (c >= 48 && c <= 57)) continue;
    if (c >= 65 && c <= 90) upper = 1;
    else return 2;
  }
  return upper;
}

export function normalizeHeader(text: string): string {
  const plain = plainness(text);
  if (plain === 0) return text;
  if (plain === 1) return text.toLowerCase();
  const base = ASCII_ONLY.test(text) ? text : text.normalize("NFD").replace(COMBINING_MARKS, "");
  return base.toLowerCase().replace(NOT_ALPHANUMERIC, "");
}

/** True when the text holds an ASCII digit. */
function hasDigit(cell: string): boolean {
  for (let i = 0; i < cell.length; i++) {
    const c = cell.charCodeAt(i);
    if (c >= 48 && c <= 57) return true;
  }
  return false;
}

const COLUMN_OF_TEXT_SIZE = 4096;

/** Maps a row's cells to the logical columns that an alias table names. */
export class HeaderMapper {
  /** Alias → logical column. */
  private readonly aliasColumn = new Map<string, Column>();
  private readonly longestAlias: number;
  /** No alias has a digit: a cell with one names no column (normalisation keeps digits). */
  private readonly digitsNameNothing: boolean;
  /**
   * The column that a cell's text names, or null, by the text as written: the data rows of a
   * report repeat a few such texts (symbols, types, directions) on every row, so their normal form
   * is worked out once.
   */
  private readonly columnOfText = new Map<string, Column | null>();

  constructor(aliases: AliasTable) {
    for (const [column, titles] of aliases) {
      for (const alias of titles) this.aliasColumn.set(alias, column);
    }
    const names = [...this.aliasColumn.keys()];
    this.longestAlias = Math.max(...names.map((alias) => alias.length));
    this.digitsNameNothing = !names.some(hasDigit);
  }

  /**
   * True when the cell holds more ASCII letters and digits than the longest alias. Those all
   * survive normalisation, so such a cell cannot name a column (data cells, comments, long lines).
   */
  private tooLongForAlias(cell: string): boolean {
    const longest = this.longestAlias;
    if (cell.length <= longest) return false;
    let count = 0;
    for (let i = 0; i < cell.length; i++) {
      const c = cell.charCodeAt(i);
      if ((c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122)) {
        if (++count > longest) return true;
      }
    }
    return false;
  }

  private columnOf(cell: string): Column | null {
    let column = this.columnOfText.get(cell);
    if (column === undefined) {
      column = this.aliasColumn.get(normalizeHeader(cell)) ?? null;
      if (this.columnOfText.size >= COLUMN_OF_TEXT_SIZE) this.columnOfText.clear();
      this.columnOfText.set(cell, column);
    }
    return column;
  }

  /** For each logical column, the position of the first cell that names it. */
  map(row: readonly string[]): HeaderMap {
    let map: HeaderMap | null = null;
    for (let position = 0; position < row.length; position++) {
      const cell = row[position] ?? "";
      if (cell === "" || (this.digitsNameNothing && hasDigit(cell)) || this.tooLongForAlias(cell)) continue;
      const column = this.columnOf(cell);
      if (column === null) continue;
      map ??= {};
      if (map[column] === undefined) map[column] = position;
    }
    return map ?? NO_COLUMNS;
  }
}
