// A small forward-only scanner for the HTML tables that MetaTrader writes. It never backtracks:
// every search moves forward through the text, and a search that fails once stops the scan,
// so the whole read stays linear in the size of the input, whatever the markup looks like.
import { cleanCellText } from "./cell-text";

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
  return (
    (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57) || code === 95
  );
}

/** The tags the scanner looks for: a row ("tr"), or a cell ("td" or "th"). */
export const enum Tag {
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

/** Characters of a row that the quick way reads at most (MetaTrader's rows hold a few hundred). */
const QUICK_ROW_LENGTH = 16384;

/**
 * The position of the first "<" at or after `from`, or -1. Tags mostly follow one another within
 * a few characters (a line's end between rows): those are looked at one by one, which in a
 * long text costs much less than a call of the search.
 */
function nextLt(text: string, from: number): number {
  const near = Math.min(text.length, from + 8);
  for (let i = from; i < near; i++) if (text.charCodeAt(i) === LT) return i;
  return near < text.length ? text.indexOf("<", near) : -1;
}

/** A search whose answer depends on text not yet there (the text read so far ends too soon). */
export const LATER = -2;

/** A row read the quick way up to the end of the text given. */
const OUT_OF_TEXT = -3;

/** A row's closing tag: one search in place of a look at every cell's closing tag before it. */
const ROW_CLOSE = /<\/[tT][rR](?![A-Za-z0-9_])/g;

/**
 * Finds the next tag `<name` (or `</name` when closing) of a `tag` at or after `from` and before
 * `limit`. Returns its position or -1; when the text is not `whole` (more may follow), LATER
 * where the answer depends on what follows.
 */
export function findTag(
  text: string,
  from: number,
  limit: number,
  tag: Tag,
  closing: boolean,
  whole: boolean,
): number {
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
    const lt = nextLt(text, at);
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

/** Whether the last tag that tagEnd ended holds no "c" (for a reader built on these searches). */
export function lastTagWithoutC(): boolean {
  return endedWithoutC;
}

/**
 * Position just after the `>` that ends the tag starting at `start`, honouring quoted attribute
 * values; -1 when the tag never ends (LATER when the text is not `whole` and that is not known
 * yet). A quote left open before the next `<` is taken as a typo and the first `>` ends the tag,
 * so a broken attribute cannot swallow the rest of the file.
 */
export function tagEnd(text: string, start: number, whole = true): number {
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

/**
 * tagEnd for a tag free of "<" that ends before the text does: the same position, or -1 where
 * the tag holds a "<" or runs to the text's end (tagEnd would then look further).
 */
function quickTagEnd(text: string, start: number): number {
  let quote = 0;
  let sawC = false;
  for (let i = start + 1; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === LT) return -1;
    if ((c | 32) === 99) sawC = true;
    if (quote !== 0) {
      if (c === quote) quote = 0;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === GT) {
      endedWithoutC = !sawC;
      return i + 1;
    }
  }
  return -1;
}

// The same searches on the text's character codes, where the caller has them as bytes (an ASCII
// chunk of a UTF-8 file: byte i is character i). A byte array is read several times faster than
// the text's characters, and the scanner meets nearly every character of a report.

/** nextLt over `codes`, up to `end`; -1 when none is there. */
function nextLtIn(codes: Uint8Array, from: number, end: number): number {
  for (let i = from; i < end; i++) if (codes[i] === LT) return i;
  return -1;
}

/** tagNameAt over `codes`; the name and the character after it must be below codes.length. */
function tagNameIn(codes: Uint8Array, at: number, tag: Tag): boolean {
  if (((codes[at] as number) | 32) !== 116) return false; // t
  const second = (codes[at + 1] as number) | 32;
  if (tag === Tag.Row ? second !== 114 : second !== 100 && second !== 104) return false; // r, d, h
  return !isNameChar(codes[at + 2] as number);
}

/**
 * quickTagEnd over `codes`, but LATER where the tag runs to the end of the bytes (-1 still where
 * it holds a "<").
 */
function quickTagEndIn(codes: Uint8Array, start: number): number {
  let quote = 0;
  let sawC = false;
  const length = codes.length;
  for (let i = start + 1; i < length; i++) {
    const c = codes[i] as number;
    if (c === LT) return -1;
    if ((c | 32) === 99) sawC = true;
    if (quote !== 0) {
      if (c === quote) quote = 0;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === GT) {
      endedWithoutC = !sawC;
      return i + 1;
    }
  }
  return LATER;
}

const fromCodes = String.fromCharCode;

/**
 * The text of codes[from..to), ASCII bytes. Short texts (most cells) are made by one call with
 * their characters as arguments, quicker than any call over a part of the array.
 */
function textIn(codes: Uint8Array, from: number, to: number): string {
  const c = codes;
  const a = from;
  switch (to - from) {
    case 0:
      return "";
    case 1:
      return fromCodes(c[a]!);
    case 2:
      return fromCodes(c[a]!, c[a + 1]!);
    case 3:
      return fromCodes(c[a]!, c[a + 1]!, c[a + 2]!);
    case 4:
      return fromCodes(c[a]!, c[a + 1]!, c[a + 2]!, c[a + 3]!);
    case 5:
      return fromCodes(c[a]!, c[a + 1]!, c[a + 2]!, c[a + 3]!, c[a + 4]!);
    case 6:
      return fromCodes(c[a]!, c[a + 1]!, c[a + 2]!, c[a + 3]!, c[a + 4]!, c[a + 5]!);
    case 7:
      return fromCodes(c[a]!, c[a + 1]!, c[a + 2]!, c[a + 3]!, c[a + 4]!, c[a + 5]!, c[a + 6]!);
    case 8:
      return fromCodes(c[a]!, c[a + 1]!, c[a + 2]!, c[a + 3]!, c[a + 4]!, c[a + 5]!, c[a + 6]!, c[a + 7]!);
    case 9:
      return fromCodes(
        c[a]!,
        c[a + 1]!,
        c[a + 2]!,
        c[a + 3]!,
        c[a + 4]!,
        c[a + 5]!,
        c[a + 6]!,
        c[a + 7]!,
        c[a + 8]!,
      );
    case 10:
      return fromCodes(
        c[a]!,
        c[a + 1]!,
        c[a + 2]!,
        c[a + 3]!,
        c[a + 4]!,
        c[a + 5]!,
        c[a + 6]!,
        c[a + 7]!,
        c[a + 8]!,
        c[a + 9]!,
      );
    case 11:
      return fromCodes(
        c[a]!,
        c[a + 1]!,
        c[a + 2]!,
        c[a + 3]!,
        c[a + 4]!,
        c[a + 5]!,
        c[a + 6]!,
        c[a + 7]!,
        c[a + 8]!,
        c[a + 9]!,
        c[a + 10]!,
      );
    case 12:
      return fromCodes(
        c[a]!,
        c[a + 1]!,
        c[a + 2]!,
        c[a + 3]!,
        c[a + 4]!,
        c[a + 5]!,
        c[a + 6]!,
        c[a + 7]!,
        c[a + 8]!,
        c[a + 9]!,
        c[a + 10]!,
        c[a + 11]!,
      );
    default:
      return fromCodes.apply(null, codes.subarray(from, to) as unknown as number[]);
  }
}

const ASCII_TEXT = new TextDecoder();

/** The text of ASCII bytes (the same as the UTF-8 text of those bytes). */
export function asciiText(codes: Uint8Array): string {
  return ASCII_TEXT.decode(codes);
}

/** The characters of an ASCII text as bytes, or null when some character is not ASCII. */
export function asciiCodes(text: string): Uint8Array | null {
  const codes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 128) return null;
    codes[i] = c;
  }
  return codes;
}

/**
 * The first row's opening tag at or after `from` found in `codes`, or -1 where the search must be
 * left to findTag (none there, or one too near the end to tell its name).
 */
function rowOpenIn(codes: Uint8Array, from: number): number {
  const length = codes.length;
  let at = from;
  for (;;) {
    const lt = nextLtIn(codes, at, length);
    if (lt < 0 || lt + 3 >= length) return -1;
    if (tagNameIn(codes, lt + 1, Tag.Row)) return lt;
    at = lt + 1;
  }
}

/** The colspan of the opening cell tag text[from..to) (1 when absent or unreadable, at most 1000). */
export function colspanAt(text: string, from: number, to: number): number {
  return colspanOf((k) => text.charCodeAt(k), from, to);
}

/** colspanAt over the text's characters as bytes. */
function colspanIn(codes: Uint8Array, from: number, to: number): number {
  return colspanOf((k) => codes[k] as number, from, to);
}

/** The colspan of the opening cell tag whose characters `code` gives from `from` to `to`. */
function colspanOf(code: (at: number) => number, from: number, to: number): number {
  let i = -1;
  for (let k = from; k + 7 <= to; k++) {
    if ((code(k) | 32) === 99 && matchesLower(code, k, "colspan")) {
      i = k + 7;
      break;
    }
  }
  if (i < 0) return 1;
  const spaceOrQuote = (c: number, quotes: boolean) =>
    c === 32 || (quotes ? c === 34 || c === 39 : c === 9 || c === 10 || c === 13);
  while (i < to && spaceOrQuote(code(i), false)) i++;
  if (i >= to || code(i) !== 61) return 1; // =
  i++;
  while (i < to && spaceOrQuote(code(i), true)) i++;
  let value = 0;
  let digits = 0;
  while (i < to && digits < 5) {
    const c = code(i);
    if (c < 48 || c > 57) break;
    value = value * 10 + (c - 48);
    digits++;
    i++;
  }
  if (digits === 0 || value < 1) return 1;
  return Math.min(value, 1000);
}

/** True when the characters from `at` spell `word` (lower-case ASCII) in any case. */
function matchesLower(code: (at: number) => number, at: number, word: string): boolean {
  for (let k = 0; k < word.length; k++) {
    if (lower(code(at + k)) !== word.charCodeAt(k)) return false;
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
export class HtmlRowReader {
  /** Padding cells used so far, of the budget. */
  private padUsed = 0;
  private rowCount = 0;
  /** The scan met an end that no more text can change: what follows is not read. */
  private stopped = false;
  /** `clean` leaves a plain text (printable ASCII, single inner spaces, no "&" or "<") as it is. */
  private readonly plainIsClean: boolean;

  constructor(
    private readonly clean: (markup: string) => string,
    private readonly expandSpans: boolean,
    private readonly onRow: (cells: string[], count: number) => void,
    /** Hears now and then the position reached in the text of the call. */
    private readonly onProgress?: (position: number) => void,
  ) {
    this.plainIsClean = clean === cleanCellText;
  }

  /** The cells of the row that quickRow read (padding included), their count, the padding used. */
  private quickCells: string[] = [];
  private quickCount = 0;
  private quickPad = 0;

  /**
   * Reads the cells of a row whose content starts at `from`, when the row is written the common
   * way: cells one after the other, each `<td …>` (or th) with a tag free of "<", then text
   * without any tag, then its closing tag free of "<", and then the row's closing tag. Every "<"
   * of the row is then met on the way, so the first row closing tag met is the one that the
   * general way searches first, and the cells are those it reads. Returns the position of the
   * row's closing tag, LATER where the padding waits for more text as the general way does, or
   * -1 when the row is written otherwise, is long, or ends too near the end of the text to tell,
   * for the general way to read.
   */
  private quickRow(text: string, from: number, budget: number, whole: boolean): number {
    const length = text.length;
    const cells: string[] = [];
    let count = 0;
    let padUsed = this.padUsed;
    let c = from;
    for (;;) {
      // A long row is left to the general way, which makes no cell of a row never closed; so is
      // a row whose spans already laid out many cells (a hostile colspan would be padded twice).
      if (c - from > QUICK_ROW_LENGTH || cells.length > QUICK_ROW_LENGTH) return -1;
      const lt = nextLt(text, c);
      // The tag's name and the character after it must be there.
      if (lt < 0 || lt + 4 >= length) return -1;
      const second = text.charCodeAt(lt + 1);
      if (second === 47) {
        if (!tagNameAt(text, lt + 2, Tag.Row)) return -1;
        this.quickCells = cells;
        this.quickCount = count;
        this.quickPad = padUsed;
        return lt;
      }
      if (!tagNameAt(text, lt + 1, Tag.Cell)) return -1;
      const cellStart = quickTagEnd(text, lt);
      if (cellStart < 0) return -1;
      const noSpan = endedWithoutC;
      let close = cellStart;
      let plain = this.plainIsClean;
      let space = true;
      for (; close < length; close++) {
        const code = text.charCodeAt(close);
        if (code === LT) break;
        if (code === 32) {
          if (space) plain = false;
          space = true;
        } else {
          if (code < 33 || code > 126 || code === 38) plain = false;
          space = false;
        }
      }
      if (space && close > cellStart) plain = false;
      if (close + 4 >= length || text.charCodeAt(close + 1) !== 47 || !tagNameAt(text, close + 2, Tag.Cell))
        return -1;
      const markup = text.slice(cellStart, close);
      cells.push(plain ? markup : this.clean(markup));
      count++;
      if (this.expandSpans) {
        const span = noSpan ? 1 : colspanAt(text, lt, cellStart);
        let k = 1;
        for (; k < span && padUsed < budget; k++, padUsed++) cells.push("");
        if (k < span && !whole) return LATER;
      }
      c = quickTagEnd(text, close);
      if (c < 0) return -1;
    }
  }

  /**
   * quickRow over `codes`, the text's characters as bytes; cells are cut from `text`, or made from
   * the bytes where there is no text.
   */
  private quickRowIn(
    codes: Uint8Array,
    text: string | null,
    from: number,
    budget: number,
    whole: boolean,
  ): number {
    const length = codes.length;
    const cells: string[] = [];
    let count = 0;
    let padUsed = this.padUsed;
    let c = from;
    for (;;) {
      // A long row is left to the general way, which makes no cell of a row never closed; so is
      // a row whose spans already laid out many cells (a hostile colspan would be padded twice).
      if (c - from > QUICK_ROW_LENGTH || cells.length > QUICK_ROW_LENGTH) return -1;
      const lt = nextLtIn(codes, c, length);
      // The tag's name and the character after it must be there.
      if (lt < 0 || lt + 4 >= length) return OUT_OF_TEXT;
      const second = codes[lt + 1] as number;
      if (second === 47) {
        if (!tagNameIn(codes, lt + 2, Tag.Row)) return -1;
        this.quickCells = cells;
        this.quickCount = count;
        this.quickPad = padUsed;
        return lt;
      }
      if (!tagNameIn(codes, lt + 1, Tag.Cell)) return -1;
      const cellStart = quickTagEndIn(codes, lt);
      if (cellStart < 0) return cellStart === LATER ? OUT_OF_TEXT : -1;
      const noSpan = endedWithoutC;
      let close = cellStart;
      let plain = this.plainIsClean;
      let space = true;
      for (; close < length; close++) {
        const code = codes[close] as number;
        if (code === LT) break;
        if (code === 32) {
          if (space) plain = false;
          space = true;
        } else {
          if (code < 33 || code > 126 || code === 38) plain = false;
          space = false;
        }
      }
      if (space && close > cellStart) plain = false;
      if (close + 4 >= length) return OUT_OF_TEXT;
      if (codes[close + 1] !== 47 || !tagNameIn(codes, close + 2, Tag.Cell)) return -1;
      const markup = text === null ? textIn(codes, cellStart, close) : text.slice(cellStart, close);
      cells.push(plain ? markup : this.clean(markup));
      count++;
      if (this.expandSpans) {
        const span = noSpan ? 1 : colspanIn(codes, lt, cellStart);
        let k = 1;
        for (; k < span && padUsed < budget; k++, padUsed++) cells.push("");
        if (k < span && !whole) return LATER;
      }
      c = quickTagEndIn(codes, close);
      if (c < 0) return c === LATER ? OUT_OF_TEXT : -1;
    }
  }

  /**
   * Reads the rows of `text`. `before` is the length of the text handed over before this one
   * (the budget counts the whole text); `whole` says that no text follows. Returns the position
   * of the first row that more text could change (text.length when all is read). `codes`, when
   * given, holds the text's characters as bytes (codes[i] is text.charCodeAt(i)), which the quick
   * way reads instead of the text; the text may then be left out (null) and is made from them
   * only where a row needs it.
   */
  scan(given: string | null, before: number, whole: boolean, codes: Uint8Array | null = null): number {
    let text = given;
    const end = codes !== null ? codes.length : (text as string).length;
    if (this.stopped) return end;
    // Until the text is whole, its length so far bounds the budget from below: a row that needs
    // more waits for more text.
    const budget = Math.max(4096, before + end);
    // The cells are cut from the text, which the caller often joins from two: reading one of its
    // characters makes the engine flatten it once, rather than at every cut (when all else is
    // read from `codes`, nothing else would).
    if (codes !== null && text !== null && end > 0) text.charCodeAt(0);
    // Given only the bytes, the text is made where a row is not read the quick way.
    const full = (): string => (text ??= asciiText(codes as Uint8Array));
    let at = 0;
    while (at < end) {
      let open = codes === null ? -1 : rowOpenIn(codes, at);
      // Bytes without a row that can be told to open: more text decides (as findTag would say).
      if (open < 0 && codes !== null && !whole) return at;
      if (open < 0) open = findTag(full(), at, end, Tag.Row, false, whole);
      if (open === LATER) return at;
      if (open < 0) break;
      let contentStart = codes === null ? -1 : quickTagEndIn(codes, open);
      if (contentStart === LATER && !whole) return open;
      if (contentStart < 0) contentStart = tagEnd(full(), open, whole);
      if (contentStart === LATER) return open;
      if (contentStart < 0) break;
      // The quick way first; the row read again the general way where it meets anything else.
      const quick =
        codes === null
          ? this.quickRow(full(), contentStart, budget, whole)
          : this.quickRowIn(codes, text, contentStart, budget, whole);
      if (quick === LATER || (quick === OUT_OF_TEXT && !whole)) return open;
      let close: number;
      let cells: string[];
      let count: number;
      let padUsed: number;
      if (quick >= 0) {
        close = quick;
        cells = this.quickCells;
        count = this.quickCount;
        padUsed = this.quickPad;
      } else {
        const text = full();
        close = findTag(text, contentStart, end, Tag.Row, true, whole);
        if (close === LATER) return open;
        if (close < 0) break; // no row can be closed any more
        cells = [];
        count = 0;
        padUsed = this.padUsed;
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
      }
      let rowEnd = codes === null ? -1 : quickTagEndIn(codes, close);
      if (rowEnd === LATER && !whole) return open;
      if (rowEnd < 0) rowEnd = tagEnd(full(), close, whole);
      if (rowEnd === LATER) return open;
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

/**
 * Reads every table row of a whole HTML text (see HtmlRowReader), handing each to `onRow`.
 * `onProgress` hears now and then the position reached in the text.
 */
export function forEachHtmlRow(
  text: string,
  clean: (markup: string) => string,
  expandSpans: boolean,
  onRow: (cells: string[], count: number) => void,
  onProgress?: (position: number) => void,
): void {
  new HtmlRowReader(clean, expandSpans, onRow, onProgress).scan(text, 0, true);
}

/** Every table row of an HTML text, as forEachHtmlRow reads them, kept in a list. */
export function scanHtmlTable(
  text: string,
  clean: (markup: string) => string,
  expandSpans: boolean,
): LaidOutRow[] {
  const rows: LaidOutRow[] = [];
  forEachHtmlRow(text, clean, expandSpans, (cells, count) => rows.push({ cells, count }));
  return rows;
}
