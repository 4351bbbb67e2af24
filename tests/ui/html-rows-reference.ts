// The row reader as it was before its quick ways (one search per tag, every cell cleaned, the
// row's closing tag searched before its cells), built on the reader's own tag searches: kept
// here as the reference that the reader's rows are compared with on mutated texts.
import { LATER, Tag, colspanAt, findTag, lastTagWithoutC, tagEnd } from "../../ui/import/html";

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
        const noSpan = lastTagWithoutC();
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

