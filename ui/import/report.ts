// Report reader: turns a MetaTrader 4/5 account-history report (HTML or CSV) or the journal's
// CSV template into trades for one account, with the refused rows and the warnings. Pure: no
// DOM, no storage; the journal decides what to do with the result.
import type { Trade } from "../store/workspace";
import { parseAmount } from "./amount";
import { scanHtmlTable } from "./html";

export { parseAmount };

export interface ImportResult {
  trades: Trade[];
  rejected: string[];
  warnings: string[];
  format: string;
}

/** A failure of the whole import, carrying one French sentence for the trader. */
export class ImportFailure extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImportFailure";
  }
}

export const MAX_REPORT_BYTES = 10_000_000;
export const MAX_REPORT_CHARS = 10_000_000;

export const MSG_FILE_TOO_LARGE = "Le fichier dépasse 10 Mo. Exporte une période plus courte.";
export const MSG_NO_ACCOUNT = "Choisis le compte destinataire du rapport.";
export const MSG_TEXT_TOO_LONG = "Rapport trop volumineux : importe une période plus courte (10 Mo maximum).";
export const MSG_TECHNICAL_LOG =
  "Ce fichier est un journal technique. Exporte l’historique du compte au format HTML ou CSV pour obtenir les résultats financiers.";
export const MSG_UNCLOSED_QUOTE = "Le CSV contient un champ entre guillemets non fermé.";
export const MSG_NO_OPERATION =
  "Aucune opération financière reconnue. Utilise un rapport HTML MT4/MT5 ou le modèle CSV proposé. Les positions ouvertes et les ordres en attente ne sont pas des clôtures.";
export const WARN_COSTS =
  "Le rapport ne fournit pas toutes les colonnes commission et swap. Les coûts absents ne sont pas inclus dans le résultat.";
export const WARN_MT5 =
  "MT5 : le journal compte les transactions de sortie, y compris les sorties partielles. Les frais d’entrée sont comptabilisés séparément ; les positions ne sont pas reconstituées.";
export const WARN_DATES =
  "Dates conservées dans l’heure du rapport. Résultats calculés sur les lignes importées, hors positions ouvertes.";

export const FORMAT_DEALS = "MT5 · transactions";
export const FORMAT_MT4 = "MT4 / positions clôturées";
export const FORMAT_CLOSED = "CSV · clôtures";

export const CSV_TEMPLATE_NAME = "modele-qel-vaza.csv";
export const CSV_TEMPLATE_TEXT =
  "Ticket;Close Time;Symbol;Type;Lots;Profit;Commission;Swap;Fees\n" +
  "1001;2026.01.05 10:00:00;EURUSD;buy;0.10;20;-0.70;0;0\n" +
  "1002;2026.01.06 11:00:00;EURUSD;sell;0.10;-10;-0.70;0;0\n";

// ---------------------------------------------------------------------------------------------
// Decoding

/** Decodes report bytes: UTF-16 LE or BE when the first two bytes say so, else UTF-8. */
export function decodeReportBytes(bytes: Uint8Array): string {
  let encoding = "utf-8";
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) encoding = "utf-16le";
  else if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) encoding = "utf-16be";
  // The decoder drops the byte-order mark of its own encoding and replaces bad sequences by U+FFFD.
  return new TextDecoder(encoding, { fatal: false, ignoreBOM: false }).decode(bytes);
}

export interface ReportFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export async function readReportFile(file: ReportFile, accountId: string): Promise<ImportResult> {
  if (file.size > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
  const buffer = await file.arrayBuffer();
  if (buffer.byteLength > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
  return parseReport(decodeReportBytes(new Uint8Array(buffer)), accountId, file.name);
}

// ---------------------------------------------------------------------------------------------
// Cell text

function isSpaceCode(c: number): boolean {
  return c === 32 || (c >= 9 && c <= 13);
}

/** Removes `<name ...>…</name>` elements (any case); an element left open runs to the end. */
function removeElements(markup: string, name: string): string {
  const lowered = markup.toLowerCase();
  if (lowered.length !== markup.length) return removeElementsSlow(markup, name);
  const open = "<" + name;
  const close = "</" + name;
  let out = "";
  let at = 0;
  while (at < markup.length) {
    let start = lowered.indexOf(open, at);
    while (start >= 0) {
      const next = lowered.charCodeAt(start + open.length);
      if (Number.isNaN(next) || next === 62 || next === 47 || isSpaceCode(next)) break;
      start = lowered.indexOf(open, start + 1);
    }
    if (start < 0) {
      out += markup.slice(at);
      break;
    }
    out += markup.slice(at, start);
    const closing = lowered.indexOf(close, start + open.length);
    if (closing < 0) break;
    const gt = lowered.indexOf(">", closing);
    if (gt < 0) break;
    at = gt + 1;
  }
  return out;
}

/** Same as removeElements for texts whose lower-case form changes length (rare scripts). */
function removeElementsSlow(markup: string, name: string): string {
  let out = "";
  let at = 0;
  const n = name.length;
  const matches = (i: number, word: string): boolean => {
    for (let k = 0; k < word.length; k++) {
      const c = markup.charCodeAt(i + k);
      const lc = c >= 65 && c <= 90 ? c + 32 : c;
      if (lc !== word.charCodeAt(k)) return false;
    }
    return true;
  };
  while (at < markup.length) {
    let start = -1;
    for (let i = markup.indexOf("<", at); i >= 0; i = markup.indexOf("<", i + 1)) {
      if (matches(i + 1, name)) {
        const next = markup.charCodeAt(i + 1 + n);
        if (Number.isNaN(next) || next === 62 || next === 47 || isSpaceCode(next)) {
          start = i;
          break;
        }
      }
    }
    if (start < 0) {
      out += markup.slice(at);
      break;
    }
    out += markup.slice(at, start);
    let closing = -1;
    for (let i = markup.indexOf("<", start + 1); i >= 0; i = markup.indexOf("<", i + 1)) {
      if (markup[i + 1] === "/" && matches(i + 2, name)) {
        closing = i;
        break;
      }
    }
    if (closing < 0) break;
    const gt = markup.indexOf(">", closing);
    if (gt < 0) break;
    at = gt + 1;
  }
  return out;
}

/** Replaces every tag by one space. A `<` that opens no tag stays as text. */
function replaceTags(markup: string): string {
  if (markup.indexOf("<") < 0) return markup;
  let out = "";
  let at = 0;
  let closable = true;
  while (at < markup.length) {
    const lt = markup.indexOf("<", at);
    if (lt < 0 || !closable) {
      out += markup.slice(at);
      break;
    }
    const next = markup.charCodeAt(lt + 1);
    const opensTag =
      (next >= 65 && next <= 90) || (next >= 97 && next <= 122) || next === 47 || next === 33 || next === 63;
    if (!opensTag) {
      out += markup.slice(at, lt + 1);
      at = lt + 1;
      continue;
    }
    const gt = markup.indexOf(">", lt + 1);
    if (gt < 0) {
      closable = false;
      continue;
    }
    out += markup.slice(at, lt) + " ";
    at = gt + 1;
  }
  return out;
}

const NAMED_REFERENCES: Record<string, string> = {
  nbsp: " ",
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
};

/** Decodes numeric references and the six named ones, in a single pass (never twice). */
function decodeReferences(text: string): string {
  if (text.indexOf("&") < 0) return text;
  let out = "";
  let at = 0;
  while (at < text.length) {
    const amp = text.indexOf("&", at);
    if (amp < 0) {
      out += text.slice(at);
      break;
    }
    out += text.slice(at, amp);
    let i = amp + 1;
    let replaced: string | null = null;
    if (text[i] === "#") {
      i++;
      const hex = text[i] === "x" || text[i] === "X";
      if (hex) i++;
      let value = 0;
      let digits = 0;
      while (i < text.length) {
        const c = text.charCodeAt(i);
        const d = hex
          ? c >= 48 && c <= 57
            ? c - 48
            : c >= 97 && c <= 102
              ? c - 87
              : c >= 65 && c <= 70
                ? c - 55
                : -1
          : c >= 48 && c <= 57
            ? c - 48
            : -1;
        if (d < 0) break;
        if (value <= 0x10ffff) value = value * (hex ? 16 : 10) + d;
        digits++;
        i++;
      }
      if (digits > 0 && text[i] === ";") {
        replaced = value <= 0x10ffff ? String.fromCodePoint(value) : "";
        i++;
      }
    } else {
      let j = i;
      while (j < text.length && j - i < 5) {
        const c = text.charCodeAt(j);
        if (!((c >= 97 && c <= 122) || (c >= 65 && c <= 90))) break;
        j++;
      }
      if (text[j] === ";") {
        const name = text.slice(i, j).toLowerCase();
        if (Object.hasOwn(NAMED_REFERENCES, name)) {
          replaced = NAMED_REFERENCES[name] ?? null;
          i = j + 1;
        }
      }
    }
    if (replaced === null) {
      out += "&";
      at = amp + 1;
    } else {
      out += replaced;
      at = i;
    }
  }
  return out;
}

/** Plain text of a table cell's markup. */
export function cleanCellText(markup: string): string {
  let text = markup;
  if (text.indexOf("<") >= 0) {
    text = removeElements(text, "script");
    text = removeElements(text, "style");
    text = replaceTags(text);
  }
  text = decodeReferences(text);
  return isCollapsed(text) ? text : text.replace(/\s+/gu, " ").trim();
}

/** True when the text has no white space to collapse or trim (plain ASCII, single inner spaces). */
function isCollapsed(text: string): boolean {
  let previousSpace = true; // a leading space needs trimming
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 32) {
      if (previousSpace) return false;
      previousSpace = true;
    } else if (c < 32 || c >= 127) {
      return false;
    } else {
      previousSpace = false;
    }
  }
  return !previousSpace || text.length === 0;
}

// ---------------------------------------------------------------------------------------------
// Rows

export function parseHtmlRows(text: string): string[][] {
  return scanHtmlTable(text, cleanCellText, false).map((row) => row.cells);
}

/** Chooses the CSV delimiter from the first line holding a non-blank character. */
function chooseDelimiter(text: string): string {
  let start = 0;
  while (start < text.length) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end);
    if (line.trim() !== "") {
      let semi = 0;
      let tab = 0;
      let comma = 0;
      for (let i = 0; i < line.length; i++) {
        const c = line.charCodeAt(i);
        if (c === 59) semi++;
        else if (c === 9) tab++;
        else if (c === 44) comma++;
      }
      if (tab > semi && tab >= comma) return "\t";
      if (comma > semi && comma > tab) return ",";
      return ";";
    }
    start = end + 1;
  }
  return ";";
}

export function parseCsvRows(text: string): string[][] {
  const rows: string[][] = [];
  forEachCsvRow(text, (cells) => rows.push(cells));
  return rows;
}

/**
 * Reads CSV rows one after the other, handing each to `onRow`, so that a caller can walk a
 * large file without keeping its rows. Fails at the end when a quoted field is never closed.
 */
export function forEachCsvRow(text: string, onRow: (cells: string[]) => void): void {
  const delimiter = chooseDelimiter(text).charCodeAt(0);
  let row: string[] = [];
  let field = "";
  let fieldStart = 0; // start of the current run of plain characters
  let inQuotes = false;
  let touched = false; // something (even a space or a quote) was read into the current field
  const endField = (): void => {
    row.push(field.trim());
    field = "";
    touched = false;
  };
  const endRow = (): void => {
    endField();
    if (row.some((cell) => cell !== "")) onRow(row);
    row = [];
  };
  const n = text.length;
  let i = 0;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (inQuotes) {
      if (c === 34) {
        if (text.charCodeAt(i + 1) === 34) {
          field += '"';
          i += 2;
          continue;
        }
        inQuotes = false;
        i++;
        continue;
      }
      // Copy the run of characters up to the next quote in one step.
      let q = text.indexOf('"', i);
      if (q < 0) q = n;
      field += text.slice(i, q);
      i = q;
      continue;
    }
    if (c === 34) {
      if (!touched) {
        inQuotes = true;
        touched = true;
      } else {
        field += '"';
      }
      i++;
      continue;
    }
    if (c === delimiter) {
      endField();
      i++;
      continue;
    }
    if (c === 10 || c === 13) {
      endRow();
      i += c === 13 && text.charCodeAt(i + 1) === 10 ? 2 : 1;
      continue;
    }
    // Plain run up to the next special character.
    fieldStart = i;
    i++;
    while (i < n) {
      const d = text.charCodeAt(i);
      if (d === 34 || d === delimiter || d === 10 || d === 13) break;
      i++;
    }
    field += text.slice(fieldStart, i);
    touched = true;
  }
  if (inQuotes) throw new ImportFailure(MSG_UNCLOSED_QUOTE);
  if (touched || field !== "" || row.length > 0) endRow();
}

// ---------------------------------------------------------------------------------------------
// Headers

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
  | "exitPrice";

export type HeaderMap = Partial<Record<Column, number>>;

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
];

/** Alias → logical column. Each alias belongs to exactly one column in the table above. */
const ALIAS_COLUMN = new Map<string, Column>();
for (const [column, aliases] of headerAliases) {
  for (const alias of aliases) ALIAS_COLUMN.set(alias, column);
}

const ASCII_ONLY = /^[\x00-\x7f]*$/;
const COMBINING_MARKS = /[\u0300-\u036f]/g;

const NOT_ALPHANUMERIC = /[^a-z0-9]+/g;

export function normalizeHeader(text: string): string {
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

export function mapHeader(row: readonly string[]): HeaderMap {
  let map: HeaderMap | null = null;
  for (let position = 0; position < row.length; position++) {
    const cell = row[position] ?? "";
    if (cell === "" || hasDigit(cell) || tooLongForAlias(cell)) continue;
    const column = ALIAS_COLUMN.get(normalizeHeader(cell));
    if (column === undefined) continue;
    map ??= {};
    if (map[column] === undefined) map[column] = position;
  }
  return map ?? NO_COLUMNS;
}

/** The map of a row that names no column (shared: never changed). */
const NO_COLUMNS: HeaderMap = Object.freeze({});

// ---------------------------------------------------------------------------------------------
// Dates

function digitsAt(text: string, at: number, count: number): number {
  let value = 0;
  for (let k = 0; k < count; k++) {
    const c = text.charCodeAt(at + k);
    if (!(c >= 48 && c <= 57)) return -1;
    value = value * 10 + (c - 48);
  }
  return value;
}

function isDateSeparator(c: number): boolean {
  return c === 46 || c === 47 || c === 45; // . / -
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

function pad2(value: number): string {
  return value < 10 ? "0" + value : String(value);
}

/**
 * YYYY-MM-DDTHH:MM:SS of a report date such as 2026.01.05 10:00, 2026/01/05 or
 * 2026-01-05T10:00:00.123+02:00 (fraction and zone dropped: the report's own clock), or null
 * when the text is not such a date or names no real instant.
 */
export function parseReportDate(text: string | null | undefined): string | null {
  if (text === null || text === undefined) return null;
  const t = String(text).trim();
  if (t.length < 10 || t.length > 64) return null;
  const year = digitsAt(t, 0, 4);
  const month = digitsAt(t, 5, 2);
  const day = digitsAt(t, 8, 2);
  if (year < 0 || month < 0 || day < 0) return null;
  if (!isDateSeparator(t.charCodeAt(4)) || !isDateSeparator(t.charCodeAt(7))) return null;
  let i = 10;
  let hour = 0;
  let minute = 0;
  let second = 0;
  const c10 = t.charCodeAt(10);
  if ((c10 === 32 || c10 === 84) && i + 6 <= t.length && t.charCodeAt(13) === 58) {
    hour = digitsAt(t, 11, 2);
    minute = digitsAt(t, 14, 2);
    if (hour < 0 || minute < 0) return null;
    i = 16;
    if (t.charCodeAt(i) === 58) {
      second = digitsAt(t, i + 1, 2);
      if (second < 0) return null;
      i += 3;
    }
    if (t.charCodeAt(i) === 46) {
      i++;
      while (i < t.length && t.charCodeAt(i) >= 48 && t.charCodeAt(i) <= 57) i++;
    }
  }
  if (i < t.length) {
    const z = t.charCodeAt(i);
    if (z === 90 && i + 1 === t.length) {
      i++;
    } else if (z === 43 || z === 45) {
      if (digitsAt(t, i + 1, 2) < 0) return null;
      i += 3;
      if (t.charCodeAt(i) === 58) i++;
      if (digitsAt(t, i, 2) < 0) return null;
      i += 2;
    } else {
      return null;
    }
  }
  if (i !== t.length) return null;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 59) return null;
  return `${t.slice(0, 4)}-${pad2(month)}-${pad2(day)}T${pad2(hour)}:${pad2(minute)}:${pad2(second)}`;
}

// ---------------------------------------------------------------------------------------------
// Net rounding

/** Plain decimal digits of a non-negative finite number's shortest form (no exponent). */
function plainDecimal(value: number): string {
  const text = String(value);
  const e = text.indexOf("e");
  if (e < 0) return text;
  const mantissa = text.slice(0, e);
  const exponent = Number(text.slice(e + 1));
  const point = mantissa.indexOf(".");
  const digits = mantissa.replace(".", "");
  const intLength = (point < 0 ? mantissa.length : point) + exponent;
  if (intLength <= 0) return "0." + "0".repeat(-intLength) + digits;
  if (intLength >= digits.length) return digits + "0".repeat(intLength - digits.length);
  return digits.slice(0, intLength) + "." + digits.slice(intLength);
}

/** Rounds to `places` decimals, halves away from zero, on the number's shortest decimal form. */
export function roundHalfAway(value: number, places = 8): number {
  if (!Number.isFinite(value)) return value;
  // Most amounts already have few decimals: when the nearest double of k / 10^places is the
  // value itself, its shortest form has at most `places` decimals and nothing is to round.
  const scale = 10 ** places;
  const k = Math.round(value * scale);
  if (Math.abs(k) <= Number.MAX_SAFE_INTEGER && k / scale === value) return value + 0;
  const negative = value < 0;
  const text = plainDecimal(Math.abs(value));
  const point = text.indexOf(".");
  if (point < 0 || text.length - point - 1 <= places) return value + 0;
  const kept = text.slice(0, point) + text.slice(point + 1, point + 1 + places);
  const roundUp = (text.charCodeAt(point + 1 + places) - 48) >= 5;
  let digits = kept;
  if (roundUp) {
    const arr = kept.split("");
    let k = arr.length - 1;
    for (; k >= 0; k--) {
      if (arr[k] === "9") {
        arr[k] = "0";
      } else {
        arr[k] = String.fromCharCode((arr[k] ?? "0").charCodeAt(0) + 1);
        break;
      }
    }
    digits = (k < 0 ? "1" : "") + arr.join("");
  }
  const intPart = digits.slice(0, digits.length - places);
  const fracPart = digits.slice(digits.length - places);
  const result = Number(`${intPart || "0"}.${fracPart}`);
  return negative && result !== 0 ? -result : result;
}

// ---------------------------------------------------------------------------------------------
// Row walk

const BUY_WORDS = new Set(["buy", "achat"]);
const SELL_WORDS = new Set(["sell", "vente"]);
const CASH_WORDS = new Set(["balance", "credit", "deposit", "withdrawal", "solde", "depot", "retrait"]);
const DIRECTION_WORDS = new Set(["in", "out", "outby", "entree", "sortie"]);
const ENTRY_DIRECTIONS = new Set(["in", "entree"]);

type Mode = "deals" | "mt4" | "closed";
const MODE_LABEL: Record<Mode, string> = { deals: FORMAT_DEALS, mt4: FORMAT_MT4, closed: FORMAT_CLOSED };

const DIGITS_ONLY = /^[0-9]+$/;

function cellAt(cells: readonly string[], position: number | undefined): string {
  return position === undefined ? "" : (cells[position] ?? "");
}

function isHeaderRow(map: HeaderMap): boolean {
  return map.ticket !== undefined && map.side !== undefined && map.lots !== undefined;
}

const TR_OPEN = /<tr\b/i;

export function parseReport(text: string, accountId: string, fileName: string): ImportResult {
  if (String(accountId ?? "").trim() === "") throw new ImportFailure(MSG_NO_ACCOUNT);
  if (text.length > MAX_REPORT_CHARS) throw new ImportFailure(MSG_TEXT_TOO_LONG);
  const name = String(fileName ?? "");
  if (name.toLowerCase().endsWith(".log")) throw new ImportFailure(MSG_TECHNICAL_LOG);

  const importedAt = new Date().toISOString();
  const isCsvName = name.toLowerCase().endsWith(".csv");
  // Header maps are kept only for the rows that name ticket, type and volume (the header
  // rows); every other row is a data row for the walk.
  const headers = new Map<number, HeaderMap>();
  let mt5 = false;
  const noteHeader = (cells: string[], index: number): void => {
    const m = mapHeader(cells);
    if (m === NO_COLUMNS) return;
    if (m.direction !== undefined && m.profit !== undefined && m.ticket !== undefined && m.side !== undefined) mt5 = true;
    if (isHeaderRow(m)) headers.set(index, m);
  };

  const trades: Trade[] = [];
  const rejected: string[] = [];
  let format = "";
  let header: HeaderMap | null = null;
  let mode: Mode | null = null;
  let priceColumns: number[] = [];
  let costsSeen = false;

  /** One step of the walk: `cells` by column position, `count` the cells actually written. */
  const visit = (cells: string[], count: number, index: number): void => {
    const map = headers.get(index);
    const line = index + 1;

    if (map !== undefined) {
      mode = null;
      header = null;
      let chosen: Mode | null = null;
      if (map.profit === undefined || (mt5 && map.direction === undefined)) chosen = null;
      else if (map.direction !== undefined) chosen = "deals";
      else if (map.closedAt !== undefined) chosen = "mt4";
      else if (map.time !== undefined && isCsvName) chosen = "closed";
      if (chosen !== null) {
        mode = chosen;
        header = map;
        priceColumns = [];
        cells.forEach((cell, position) => {
          const normal = normalizeHeader(cell);
          if (normal === "price" || normal === "prix") priceColumns.push(position);
        });
        format = MODE_LABEL[chosen];
        if (map.commission !== undefined && map.swap !== undefined) costsSeen = true;
      }
      return;
    }
    // A short row ends the table: a title, a spacer, a summary line. Statements also write
    // comment lines under a trade as two cells spanning the whole table; those keep it open.
    if (cells.length <= 2 && count <= 2) {
      mode = null;
      header = null;
      return;
    }
    if (mode === null || header === null) return;

    const h: HeaderMap = header;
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
        rejected.push(`Ligne ${line} : direction MT5 non prise en charge (${written === "" ? "absente" : written}).`);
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
      rejected.push(`Ligne ${line} · ticket ${ticket} : date, volume ou montant absent / invalide.`);
      return;
    }

    const kind: Trade["kind"] = cash ? "cash" : mode === "deals" && ENTRY_DIRECTIONS.has(directionWord) ? "entry" : "close";

    let entry: number | null = null;
    if (kind === "close" && mode !== "deals") {
      entry = parseAmount(cell("entryPrice")) ?? parseAmount(cellAt(cells, priceColumns[0]));
    }
    let exit = parseAmount(cell("exitPrice"));
    if (exit === null) exit = mode === "deals" ? parseAmount(cell("price")) : parseAmount(cellAt(cells, priceColumns[1]));

    const symbol = cell("symbol").trim();
    if (!cash && symbol === "") {
      rejected.push(`Ligne ${line} : symbole absent.`);
      return;
    }

    trades.push({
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
      source: name,
      importedAt,
      note: "",
      strategy: "",
      emotion: "",
      risk: null,
    });
    };

  if (TR_OPEN.test(text)) {
    const rows = scanHtmlTable(text, cleanCellText, true);
    rows.forEach((row, index) => noteHeader(row.cells, index));
    rows.forEach((row, index) => visit(row.cells, row.count, index));
  } else {
    // Two passes over the text: the first finds the header rows (and whether the file holds
    // an MT5 deals table), the second walks the rows without keeping them all in memory.
    const csv = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
    let index = 0;
    forEachCsvRow(csv, (cells) => noteHeader(cells, index++));
    index = 0;
    forEachCsvRow(csv, (cells) => visit(cells, cells.length, index++));
  }

  if (trades.length === 0) throw new ImportFailure(MSG_NO_OPERATION);
  const warnings: string[] = [];
  if (!costsSeen) warnings.push(WARN_COSTS);
  if (mt5) warnings.push(WARN_MT5);
  warnings.push(WARN_DATES);
  return { trades, rejected, warnings, format };
}
