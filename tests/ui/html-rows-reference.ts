// The row reader as it was before its quick ways (one search per tag, every cell cleaned, the
// row's closing tag searched before its cells), kept here as the reference that the reader's rows
// are compared with on mutated texts. Its tag searches are its own, written plainly, so that a
// fault in the reader's searches shows as a difference instead of being shared by both sides.

/** A search whose answer depends on text not yet there. */
const LATER = -2;

const enum Tag {
  Row,
  Cell,
}

/** True when text[at..] spells a name of `tag` (any case) that ends there. */
function nameAt(text: string, at: number, tag: Tag): boolean {
  const name = text.slice(at, at + 2).toLowerCase();
  if (tag === Tag.Row ? name !== "tr" : name !== "td" && name !== "th") return false;
  return !/[A-Za-z0-9_]/.test(text.charAt(at + 2));
}

/** The next `<name` (or `</name`) of `tag` in [from, limit), -1, or LATER while text may follow. */
function findTag(
  text: string,
  from: number,
  limit: number,
  tag: Tag,
  closing: boolean,
  whole: boolean,
): number {
  for (let lt = text.indexOf("<", from); lt >= 0 && lt < limit; lt = text.indexOf("<", lt + 1)) {
    if (closing && text.charAt(lt + 1) !== "/") continue;
    const nameStart = closing ? lt + 2 : lt + 1;
    if (!whole && nameStart + 2 >= text.length) return LATER;
    if (nameAt(text, nameStart, tag)) return lt;
  }
  return !whole && limit >= text.length ? LATER : -1;
}

/**
 * Just past the `>` that ends the tag at `start`, quotes honoured; a quote still open at the next
 * `<` is a typo and the first `>` ends the tag. -1 when none does (LATER while text may follow).
 */
function tagEnd(text: string, start: number, whole = true): number {
  let quote = "";
  let i = start + 1;
  for (; i < text.length; i++) {
    const c = text.charAt(i);
    if (quote !== "") {
      if (c === quote) quote = "";
      else if (c === "<") break;
    } else if (c === '"' || c === "'") quote = c;
    else if (c === ">") return i + 1;
    else if (c === "<") break;
  }
  if (!whole && i >= text.length) return LATER;
  const gt = text.indexOf(">", start + 1);
  if (gt >= 0) return gt + 1;
  return whole ? -1 : LATER;
}

/** The colspan of an opening cell tag's text: 1 when absent, unreadable or 0, at most 1000. */
function colspan(tag: string): number {
  const word = /colspan/i.exec(tag);
  if (word === null) return 1;
  const value = /^[ \t\n\r]*=[ "']*(\d{1,5})/.exec(tag.slice(word.index + 7))?.[1];
  const span = value === undefined ? 0 : Number(value);
  return span < 1 ? 1 : Math.min(span, 1000);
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
        const cellClose = findTag(text, cellStart, close, Tag.Cell, true, true);
        if (cellClose < 0) break; // no later cell of this row can be closed either
        cells.push(this.clean(text.slice(cellStart, cellClose)));
        count++;
        if (this.expandSpans) {
          const span = colspan(text.slice(cellOpen, cellStart));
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
