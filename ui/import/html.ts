// A small forward-only scanner for the HTML tables that MetaTrader writes. It never backtracks:
// every search moves forward through the text, and a search that fails once stops the scan,
// so the whole read stays linear in the size of the input, whatever the markup looks like.

/** One table row as laid out on screen: cell texts by column position, plus its real cell count. */
export interface LaidOutRow {
  /** Cell texts by column position: a cell spanning n columns fills n positions, text first. */
  cells: string[];
  /** Number of td/th elements actually written in the row. */
  count: number;
}

const LT = 60; // <
const GT = 62; // >

function lower(code: number): number {
  return code >= 65 && code <= 90 ? code + 32 : code;
}

/** A word character: a tag name ends where one of these does not follow (as \b would say). */
function isNameChar(code: number): boolean {
  return (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57) || code === 95;
}

/** True when text[at..] spells `name` (lower-case ASCII) in any case and the name ends there. */
function nameAt(text: string, at: number, name: string): boolean {
  if (at + name.length > text.length) return false;
  for (let k = 0; k < name.length; k++) {
    if (lower(text.charCodeAt(at + k)) !== name.charCodeAt(k)) return false;
  }
  const next = text.charCodeAt(at + name.length);
  return Number.isNaN(next) || !isNameChar(next);
}

/**
 * Finds the next tag `<name` (or `</name` when closing) at or after `from` and before `limit`.
 * Returns its position or -1.
 */
function findTag(text: string, from: number, limit: number, names: readonly string[], closing: boolean): number {
  // A closing tag is looked for as "</", which skips the opening tags in between.
  const mark = closing ? "</" : "<";
  let at = from;
  while (at < limit) {
    const lt = text.indexOf(mark, at);
    if (lt < 0 || lt >= limit) return -1;
    const nameStart = lt + mark.length;
    for (const name of names) {
      if (nameAt(text, nameStart, name)) return lt;
    }
    at = lt + 1;
  }
  return -1;
}

/**
 * Position just after the `>` that ends the tag starting at `start`, honouring quoted attribute
 * values; -1 when the tag never ends. A quote left open before the next `<` is taken as a typo
 * and the first `>` ends the tag, so a broken attribute cannot swallow the rest of the file.
 */
function tagEnd(text: string, start: number): number {
  let quote = 0;
  for (let i = start + 1; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (quote !== 0) {
      if (c === quote) quote = 0;
      else if (c === LT) break;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === GT) {
      return i + 1;
    } else if (c === LT) {
      break;
    }
  }
  const gt = text.indexOf(">", start + 1);
  return gt < 0 ? -1 : gt + 1;
}

/** The colspan of the opening cell tag text[from..to) (1 when absent or unreadable, at most 1000). */
function colspanAt(text: string, from: number, to: number): number {
  let i = -1;
  for (let k = from; k + 7 <= to; k++) {
    if ((text.charCodeAt(k) | 32) === 99 && matchesLower(text, k, "colspan")) {
      i = k + 7;
      break;
    }
  }
  if (i < 0) return 1;
  const spaceOrQuote = (c: number, quotes: boolean) =>
    c === 32 || (quotes ? c === 34 || c === 39 : c === 9 || c === 10 || c === 13);
  while (i < to && spaceOrQuote(text.charCodeAt(i), false)) i++;
  if (i >= to || text.charCodeAt(i) !== 61) return 1; // =
  i++;
  while (i < to && spaceOrQuote(text.charCodeAt(i), true)) i++;
  let value = 0;
  let digits = 0;
  while (i < to && digits < 5) {
    const c = text.charCodeAt(i);
    if (c < 48 || c > 57) break;
    value = value * 10 + (c - 48);
    digits++;
    i++;
  }
  if (digits === 0 || value < 1) return 1;
  return Math.min(value, 1000);
}

/** True when text[at..] spells `word` (lower-case ASCII) in any case. */
function matchesLower(text: string, at: number, word: string): boolean {
  for (let k = 0; k < word.length; k++) {
    if (lower(text.charCodeAt(at + k)) !== word.charCodeAt(k)) return false;
  }
  return true;
}

const CELL_NAMES = ["td", "th"] as const;
const ROW_NAMES = ["tr"] as const;

/**
 * Reads every table row of an HTML text, handing each to `onRow` as it is read, so that a large
 * file is walked without keeping its rows. Cell contents pass through `clean`. Rows without any
 * cell are skipped. With `expandSpans`, a cell spanning several columns is followed by empty
 * texts for the columns it covers, so that cells line up with their header; the padding has a
 * total budget that keeps memory proportional to the input even for hostile colspan values.
 * `onProgress` hears now and then the position reached in the text.
 */
export function forEachHtmlRow(
  text: string,
  clean: (markup: string) => string,
  expandSpans: boolean,
  onRow: (cells: string[], count: number) => void,
  onProgress?: (position: number) => void,
): void {
  let padBudget = Math.max(4096, text.length);
  let rowCount = 0;
  let at = 0;
  const end = text.length;
  while (at < end) {
    const open = findTag(text, at, end, ROW_NAMES, false);
    if (open < 0) break;
    const contentStart = tagEnd(text, open);
    if (contentStart < 0) break;
    const close = findTag(text, contentStart, end, ROW_NAMES, true);
    if (close < 0) break; // no row can be closed any more
    const cells: string[] = [];
    let count = 0;
    let c = contentStart;
    while (c < close) {
      const cellOpen = findTag(text, c, close, CELL_NAMES, false);
      if (cellOpen < 0) break;
      const cellStart = tagEnd(text, cellOpen);
      if (cellStart < 0 || cellStart > close) break;
      const cellClose = findTag(text, cellStart, close, CELL_NAMES, true);
      if (cellClose < 0) break; // no later cell of this row can be closed either
      cells.push(clean(text.slice(cellStart, cellClose)));
      count++;
      if (expandSpans) {
        const span = colspanAt(text, cellOpen, cellStart);
        for (let k = 1; k < span && padBudget > 0; k++, padBudget--) cells.push("");
      }
      const after = tagEnd(text, cellClose);
      c = after < 0 || after > close ? close : after;
    }
    if (count > 0) {
      onRow(cells, count);
      if (onProgress !== undefined && (++rowCount & 1023) === 0) onProgress(close);
    }
    const rowEnd = tagEnd(text, close);
    at = rowEnd < 0 ? end : rowEnd;
  }
}

/** Every table row of an HTML text, as forEachHtmlRow reads them, kept in a list. */
export function scanHtmlTable(text: string, clean: (markup: string) => string, expandSpans: boolean): LaidOutRow[] {
  const rows: LaidOutRow[] = [];
  forEachHtmlRow(text, clean, expandSpans, (cells, count) => rows.push({ cells, count }));
  return rows;
}
