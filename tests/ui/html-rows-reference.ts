// The row reader as it was before its quick ways (one search per tag, every cell cleaned, the
// row's closing tag searched before its cells): kept here as the reference that the reader's
// rows are compared with on mutated texts.

const LT = 60; // <
const GT = 62; // >

function lower(code: number): number {
  return code >= 65 && code <= 90 ? code + 32 : code;
}

/** A word character: a tag name ends where one of these does not follow (as \b would say). */
function isNameChar(code: number): boolean {
  return (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57) || code === 95;
}

/** The tags the scanner looks for: a row ("tr"), or a cell ("td" or "th"). */
const enum Tag {
  Row,
  Cell,
}

/**
 * True when text[at..] spells the name of a `tag` in any case and the name ends there. (A code
 * with bit 5 set equals a lower-case letter's code exactly when it is that letter in either case;
 * past the text's end the code is NaN, which equals nothing.)
 */
function tagNameAt(text: string, at: number, tag: Tag): boolean {
  if ((text.charCodeAt(at) | 32) !== 116) return false; // t
  const second = text.charCodeAt(at + 1) | 32;
  if (tag === Tag.Row ? second !== 114 : second !== 100 && second !== 104) return false; // r, d, h
  const next = text.charCodeAt(at + 2);
  return next !== next || !isNameChar(next);
}

/** A search whose answer depends on text not yet there (the text read so far ends too soon). */
const LATER = -2;

/** A row's closing tag: one search in place of a look at every cell's closing tag before it. */
const ROW_CLOSE = /<\/[tT][rR](?![A-Za-z0-9_])/g;

/**
 * Finds the next tag `<name` (or `</name` when closing) of a `tag` at or after `from` and before
 * `limit`. Returns its position or -1; when the text is not `whole` (more may follow), LATER
 * where the answer depends on what follows.
 */
function findTag(text: string, from: number, limit: number, tag: Tag, closing: boolean, whole: boolean): number {
  if (tag === Tag.Row && closing && from < limit) {
    ROW_CLOSE.lastIndex = from;
    const found = ROW_CLOSE.test(text);
    const lt = found ? ROW_CLOSE.lastIndex - 4 : -1;
    // The name must be followed by a character to be sure that it ends there.
    if (found && !whole && lt + 4 >= text.length) return LATER;
    if (found && lt < limit) return lt;
    return !whole && limit >= text.length ? LATER : -1;
  }
  // A closing tag is a "<" followed by "/", which skips the opening tags in between (looked for
  // as one character, the quicker search).
  let at = from;
  while (at < limit) {
    const lt = text.indexOf("<", at);
    if (lt < 0 || lt >= limit) break;
    at = lt + 1;
    if (closing && text.charCodeAt(at) !== 47) continue;
    const nameStart = closing ? lt + 2 : lt + 1;
    // The name and the character after it (tags here have names of two letters) must be there.
    if (!whole && nameStart + 2 >= text.length) return LATER;
    if (tagNameAt(text, nameStart, tag)) return lt;
  }
  return !whole && limit >= text.length ? LATER : -1;
}

/**
 * True when the last tag that tagEnd ended holds no "c" in either case, so no colspan (told on
 * the way, which spares a second look at the tag's characters).
 */
let endedWithoutC = false;

/**
 * Position just after the `>` that ends the tag starting at `start`, honouring quoted attribute
 * values; -1 when the tag never ends (LATER when the text is not `whole` and that is not known
 * yet). A quote left open before the next `<` is taken as a typo and the first `>` ends the tag,
 * so a broken attribute cannot swallow the rest of the file.
 */
function tagEnd(text: string, start: number, whole = true): number {
  let quote = 0;
  let i = start + 1;
  let sawC = false;
  for (; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if ((c | 32) === 99) sawC = true;
    if (quote !== 0) {
      if (c === quote) quote = 0;
      else if (c === LT) break;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === GT) {
      endedWithoutC = !sawC;
      return i + 1;
    } else if (c === LT) {
      break;
    }
  }
  endedWithoutC = false;
  if (!whole && i >= text.length) return LATER;
  const gt = text.indexOf(">", start + 1);
  if (gt >= 0) return gt + 1;
  return whole ? -1 : LATER;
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


/**
 * Reads the table rows of an HTML text, handing each to `onRow` as it is read, so that a large
 * file is walked without keeping its rows. The text may come in parts: `scan` reads the rows
 * that the text so far settles and says where the first unsettled row starts; the caller hands
 * the text from there on, with more after it, to the next call. The rows, their cells and the
 * padding are those that one call over the whole text gives.
 *
 * Cell contents pass through `clean`. Rows without any cell are skipped. With `expandSpans`, a
 * cell spanning several columns is followed by empty texts for the columns it covers, so that
 * cells line up with their header; the padding has a total budget (the text's length, at least
 * 4096) that keeps memory proportional to the input even for hostile colspan values.
 */
export class ReferenceRowReader {
  /** Padding cells used so far, of the budget. */
  private padUsed = 0;
  private rowCount = 0;
  /** The scan met an end that no more text can change: what follows is not read. */
  private stopped = false;

  constructor(
    private readonly clean: (markup: string) => string,
    private readonly expandSpans: boolean,
    private readonly onRow: (cells: string[], count: number) => void,
    /** Hears now and then the position reached in the text of the call. */
    private readonly onProgress?: (position: number) => void,
  ) {}

  /**
   * Reads the rows of `text`. `before` is the length of the text handed over before this one
   * (the budget counts the whole text); `whole` says that no text follows. Returns the position
   * of the first row that more text could change (text.length when all is read).
   */
  scan(text: string, before: number, whole: boolean): number {
    const end = text.length;
    if (this.stopped) return end;
    // Until the text is whole, its length so far bounds the budget from below: a row that needs
    // more waits for more text.
    const budget = Math.max(4096, before + end);
    let at = 0;
    while (at < end) {
      const open = findTag(text, at, end, Tag.Row, false, whole);
      if (open === LATER) return at;
      if (open < 0) break;
      const contentStart = tagEnd(text, open, whole);
      if (contentStart === LATER) return open;
      if (contentStart < 0) break;
      const close = findTag(text, contentStart, end, Tag.Row, true, whole);
      if (close === LATER) return open;
      if (close < 0) break; // no row can be closed any more
      // Known before the cells are read: every search inside the row ends before it.
      const rowEnd = tagEnd(text, close, whole);
      if (rowEnd === LATER) return open;
      const cells: string[] = [];
      let count = 0;
      let padUsed = this.padUsed;
      let c = contentStart;
      while (c < close) {
        const cellOpen = findTag(text, c, close, Tag.Cell, false, true);
        if (cellOpen < 0) break;
        const cellStart = tagEnd(text, cellOpen);
        if (cellStart < 0 || cellStart > close) break;
        const noSpan = endedWithoutC;
        const cellClose = findTag(text, cellStart, close, Tag.Cell, true, true);
        if (cellClose < 0) break; // no later cell of this row can be closed either
        cells.push(this.clean(text.slice(cellStart, cellClose)));
        count++;
        if (this.expandSpans) {
          const span = noSpan ? 1 : colspanAt(text, cellOpen, cellStart);
          let k = 1;
          for (; k < span && padUsed < budget; k++, padUsed++) cells.push("");
          // The budget ran out here: the whole text's budget may be larger.
          if (k < span && !whole) return open;
        }
        const after = tagEnd(text, cellClose);
        c = after < 0 || after > close ? close : after;
      }
      this.padUsed = padUsed;
      if (count > 0) {
        this.onRow(cells, count);
        if (this.onProgress !== undefined && (++this.rowCount & 1023) === 0) this.onProgress(close);
      }
      at = rowEnd < 0 ? end : rowEnd;
    }
    if (at < end) this.stopped = true;
    return end;
  }
}

