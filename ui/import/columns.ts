// Column recognition by title: normalised header texts and the alias table of logical columns.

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
  | "balance";

export type HeaderMap = Partial<Record<Column, number>>;

/** The map of a row that names no column (shared: never changed). */
export const NO_COLUMNS: HeaderMap = Object.freeze({});

export const headerAliases: ReadonlyArray<readonly [Column, readonly string[]]> = [
  ["ticket", ["ticket", "deal", "transaction", "order", "ordre", "position", "id"]],
  ["symbol", ["symbol", "symbole", "item", "instrument", "marche"]],
  ["side", ["type", "side", "sens"]],
  ["direction", ["direction", "entry", "entree"]],
  ["lots", ["volume", "size", "lots", "taille"]],
  ["profit", ["profit", "pnl", "benefice", "gain", "profitloss"]],
  ["commission", ["commission", "commissions"]],
  ["swap", ["swap", "swaps"]],
  ["fee", ["fee", "fees", "taxes", "tax", "frais"]],
  ["closedAt", ["closetime", "closingtime", "datecloture", "heuredefermeture", "heurefermeture", "closedat"]],
  ["time", ["time", "date", "heure"]],
  ["openedAt", ["opentime", "openingtime", "dateouverture", "heureouverture", "heuredouverture"]],
  ["price", ["price", "prix"]],
  ["entryPrice", ["entryprice", "openprice", "prixentree"]],
  ["exitPrice", ["exitprice", "closeprice", "prixsortie"]],
  ["balance", ["balance", "solde"]],
];

/** Alias → logical column. Each alias belongs to exactly one column in the table above. */
const ALIAS_COLUMN = new Map<string, Column>();
for (const [column, aliases] of headerAliases) {
  for (const alias of aliases) ALIAS_COLUMN.set(alias, column);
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

const LONGEST_ALIAS = Math.max(...[...ALIAS_COLUMN.keys()].map((alias) => alias.length));

/**
 * True when the cell holds more ASCII letters and digits than the longest alias. Those all
 * survive normalisation, so such a cell cannot name a column (data cells, comments, long lines).
 */
function tooLongForAlias(cell: string): boolean {
  if (cell.length <= LONGEST_ALIAS) return false;
  let count = 0;
  for (let i = 0; i < cell.length; i++) {
    const c = cell.charCodeAt(i);
    if ((c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122)) {
      if (++count > LONGEST_ALIAS) return true;
    }
  }
  return false;
}

/** True when the cell holds an ASCII digit: normalisation keeps digits and no alias has one. */
function hasDigit(cell: string): boolean {
  for (let i = 0; i < cell.length; i++) {
    const c = cell.charCodeAt(i);
    if (c >= 48 && c <= 57) return true;
  }
  return false;
}

/**
 * The column that a cell's text names, or null, by the text as written: the data rows of a report
 * repeat a few such texts (symbols, types, directions) on every row, so their normal form is
 * worked out once.
 */
const columnOfText = new Map<string, Column | null>();
const COLUMN_OF_TEXT_SIZE = 4096;

function columnOf(cell: string): Column | null {
  let column = columnOfText.get(cell);
  if (column === undefined) {
    column = ALIAS_COLUMN.get(normalizeHeader(cell)) ?? null;
    if (columnOfText.size >= COLUMN_OF_TEXT_SIZE) columnOfText.clear();
    columnOfText.set(cell, column);
  }
  return column;
}

export function mapHeader(row: readonly string[]): HeaderMap {
  let map: HeaderMap | null = null;
  for (let position = 0; position < row.length; position++) {
    const cell = row[position] ?? "";
    if (cell === "" || hasDigit(cell) || tooLongForAlias(cell)) continue;
    const column = columnOf(cell);
    if (column === null) continue;
    map ??= {};
    if (map[column] === undefined) map[column] = position;
  }
  return map ?? NO_COLUMNS;
}

