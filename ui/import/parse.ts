// The reading of a report's text: HTML or CSV, its rows read as the text comes and handed to the
// report's content (report-content.ts: header scan, table inference, walk, result), the text
// kept while a second walk may need it.
import { cleanCellText } from "./cell-text";
import { forEachCsvRow } from "./csv";
import { HtmlRowReader, asciiCodes, asciiText, forEachHtmlRow } from "./html";
import {
  type ImportResult,
  ImportFailure,
  MAX_REPORT_CHARS,
  MSG_NO_ACCOUNT,
  MSG_TECHNICAL_LOG,
  MSG_TEXT_TOO_LONG,
} from "./messages";
import { ReportContent, type TradeSink } from "./report-content";
import { TextWatch } from "./text-watch";

const TR_OPEN = /<tr\b/i;
const HTML_OPEN = /<html\b/i;
const HTML_CLOSE = /<\/html\s*>/i;

/** Length up to which the text left over by a scan has its bytes found again for the next piece. */
const CODES_CARRY = 65536;

/**
 * The bytes of a text left over and of the piece after it, one after the other, in a buffer kept
 * from piece to piece (a new buffer of a chunk's size for every piece costs more than the copy).
 */
class CodesJoin {
  private buffer = new Uint8Array(0);

  join(first: Uint8Array | null, second: Uint8Array): Uint8Array | null {
    if (first === null) return null;
    const length = first.length + second.length;
    if (first.buffer === this.buffer.buffer && length <= this.buffer.length) {
      // What is left over is the end of the last join: moved to the front.
      this.buffer.copyWithin(0, first.byteOffset, first.byteOffset + first.length);
    } else {
      const target =
        length <= this.buffer.length ? this.buffer : new Uint8Array(Math.max(length, 2 * this.buffer.length));
      target.set(first);
      this.buffer = target;
    }
    this.buffer.set(second, first.length);
    return this.buffer.subarray(0, length);
  }
}

// `\b` after a tag name, where the next character must be there to tell.
const TR_OPEN_SURE = /<tr(?=[^A-Za-z0-9_])/i;
const TR_PREFIX = /^<(?:t(?:r)?)?$/i;
const HTML_OPEN_SURE = /<html(?=[^A-Za-z0-9_])/i;
const HTML_OPEN_PREFIX = /^<(?:h(?:t(?:m(?:l)?)?)?)?$/i;
const HTML_CLOSE_PREFIX = /^<(?:\/(?:h(?:t(?:m(?:l\s*)?)?)?)?)?$/i;

/**
 * Reads a report's text as it comes, piece after piece (`add`), then gives the result (`end`).
 * The rows of an HTML report are walked as soon as the text holds them, so that the reading can
 * go along with the file's; the text read is dropped once it is known that no second walk can be
 * needed (an MT5 deals table met first, titles recognised). A CSV text, and a report that must
 * be known whole first, are read at the end as one text.
 *
 * `onProgress` hears now and then how much of the reading done at the end is done (`done` of
 * `total`). With a `sink`, the trades go to it as they are read and the result's list stays empty.
 */
export class ReportReader {
  /** A file that is refused whatever it holds: its text is only measured. */
  private readonly technicalLog: boolean;
  /** The text so far, while it may have to be read again; null once it cannot. */
  private pieces: string[] | null = [];
  private length = 0;
  /** HTML (a "<tr" met), or not yet known. */
  private html = false;
  private readonly trOpen = new TextWatch(TR_OPEN_SURE, TR_OPEN, TR_PREFIX);
  private readonly htmlOpen = new TextWatch(HTML_OPEN_SURE, HTML_OPEN, HTML_OPEN_PREFIX);
  private readonly htmlClose = new TextWatch(HTML_CLOSE, HTML_CLOSE, HTML_CLOSE_PREFIX);
  /** HTML: the text from the first row not yet read, its place in the whole text, and its reader. */
  private rest: string | null = "";
  /**
   * The characters of `rest` as bytes, where they are known to be ASCII; else null. A `rest` of
   * null is held by these bytes alone (pieces given as bytes, without their text).
   */
  private restCodes: Uint8Array | null = null;
  private readonly codesJoin = new CodesJoin();
  private restAt = 0;
  /** Length of `rest` when its rows last waited for more text. */
  private waited = 0;
  private rows: HtmlRowReader | null = null;
  private index = 0;
  /** What the rows hold: trades, refusals, the printed totals. */
  private readonly report: ReportContent;

  constructor(
    accountId: string,
    fileName: string,
    private readonly onProgress?: (done: number, total: number) => void,
    sink?: TradeSink,
  ) {
    if (String(accountId ?? "").trim() === "") throw new ImportFailure(MSG_NO_ACCOUNT);
    const name = String(fileName ?? "");
    this.technicalLog = name.toLowerCase().endsWith(".log");
    this.report = new ReportContent(accountId, name, sink);
  }

  private rowReader(): HtmlRowReader {
    const { onProgress, report } = this;
    const progress = onProgress && ((at: number) => onProgress((0.9 * (this.restAt + at)) / this.length, 1));
    return new HtmlRowReader(
      cleanCellText,
      true,
      (cells, count) => report.visit(cells, count, this.index++),
      progress,
    );
  }

  /**
   * More of the text. `codes`, when given, holds its characters as bytes (an ASCII chunk of a
   * UTF-8 file): the rows are then read from them, which is quicker.
   */
  add(piece: string, codes: Uint8Array | null = null): void {
    this.length += piece.length;
    if (this.length > MAX_REPORT_CHARS) throw new ImportFailure(MSG_TEXT_TOO_LONG);
    if (this.technicalLog || piece === "") return;
    this.htmlOpen.add(piece);
    this.htmlClose.add(piece);
    this.pieces?.push(piece);
    // Rows left over from pieces given as bytes: their text, to go on with this piece's.
    if (this.rest === null) this.rest = asciiText(this.restCodes as Uint8Array);
    if (!this.html) {
      this.trOpen.add(piece);
      if (!this.trOpen.found) return;
      this.html = true;
      this.rows = this.rowReader();
      this.rest = this.pieces === null ? piece : this.pieces.join("");
      this.restCodes = this.rest === piece ? codes : null;
    } else if (this.rest === "") {
      this.rest = piece;
      this.restCodes = codes;
    } else {
      this.restCodes = codes === null ? null : this.codesAfterRest(codes);
      this.rest = this.rest + piece;
    }
    this.readRowsWhenDue();
  }

  /**
   * A piece can be given as its bytes alone (`addBytes`) instead of its text: the report is HTML,
   * its text need not be kept for a second walk, and the marks looked for in every piece are
   * found but the closing one.
   */
  get takesBytes(): boolean {
    return this.html && this.pieces === null && this.htmlOpen.found && !this.technicalLog;
  }

  /**
   * More of the text, given as ASCII bytes (byte i is character i) without the text, where
   * `takesBytes`: the rows are read from the bytes, and only their cells are made into text.
   */
  addBytes(codes: Uint8Array): void {
    if (!this.takesBytes) {
      this.add(asciiText(codes), codes);
      return;
    }
    this.length += codes.length;
    if (this.length > MAX_REPORT_CHARS) throw new ImportFailure(MSG_TEXT_TOO_LONG);
    if (codes.length === 0) return;
    this.htmlClose.addBytes(codes, "</h");
    if (this.restLength === 0) {
      this.rest = null;
      this.restCodes = codes;
    } else {
      const joined = this.codesAfterRest(codes);
      if (joined !== null) {
        this.restCodes = joined;
        this.rest = null;
      } else {
        // A long row, or one with other characters, is left over: read on as text.
        this.rest = (this.rest ?? asciiText(this.restCodes as Uint8Array)) + asciiText(codes);
        this.restCodes = null;
      }
    }
    this.readRowsWhenDue();
  }

  /** The length of what is left over, as text or as bytes. */
  private get restLength(): number {
    return this.rest === null ? (this.restCodes as Uint8Array).length : this.rest.length;
  }

  /**
   * The bytes of what is left over followed by `codes`, or null where what is left over is long
   * (a row waiting for much more text is read on as text) or not ASCII. What is left over is
   * usually part of a row.
   */
  private codesAfterRest(codes: Uint8Array): Uint8Array | null {
    if (this.restLength > CODES_CARRY) return null;
    return this.codesJoin.join(this.restCodes ?? asciiCodes(this.rest as string), codes);
  }

  /**
   * Reads the rows of what is left over. Rows that wait for more text are tried again once the
   * text after them has doubled, so that a row that never ends costs a linear time.
   */
  private readRowsWhenDue(): void {
    if (this.restLength < 2 * this.waited) return;
    this.readRows(false);
  }

  private readRows(whole: boolean): void {
    const rows = this.rows as HtmlRowReader;
    const stop = rows.scan(this.rest, this.restAt, whole, this.restCodes);
    this.restAt += stop;
    if (this.rest !== null && stop > 0) this.rest = this.rest.slice(stop);
    if (this.restCodes !== null && stop > 0) this.restCodes = this.restCodes.subarray(stop);
    this.waited = this.restLength;
    if (this.pieces !== null && this.report.settled) this.pieces = null;
  }

  /** The share of the reading already done as the text came (what `end` still does is the rest). */
  get doneShare(): number {
    return this.html && this.length > 0 ? (0.9 * this.restAt) / this.length : 0;
  }

  /** The text is whole: the result. */
  end(): ImportResult {
    if (this.technicalLog) throw new ImportFailure(MSG_TECHNICAL_LOG);
    this.htmlOpen.end();
    this.htmlClose.end();
    this.trOpen.end();
    const { report, onProgress } = this;
    // Hands every row of the whole text, with its cell count and index, to `visit`; the progress
    // of a pass goes from `from` to `to` (fractions of the reading).
    const eachRow = (
      text: string,
      visit: (cells: string[], count: number, index: number) => void,
      from: number,
      to: number,
    ): void => {
      let index = 0;
      const progress =
        onProgress && ((at: number) => onProgress(from + (to - from) * (at / text.length || 0), 1));
      if (this.html)
        forEachHtmlRow(text, cleanCellText, true, (cells, count) => visit(cells, count, index++), progress);
      else forEachCsvRow(text, (cells) => visit(cells, cells.length, index++), progress);
    };
    if (!this.html && this.trOpen.found) {
      // The mark was told by the last characters: the whole text is HTML.
      this.html = true;
      this.rest = (this.pieces as string[]).join("");
      this.restCodes = null;
      this.rows = this.rowReader();
    }
    if (this.html) {
      this.readRows(true);
      this.rest = "";
      this.restCodes = null;
    } else {
      // CSV: one pass over the whole text, which may still start with its byte-order mark.
      const text = (this.pieces as string[]).join("");
      report.withoutLayouts();
      eachRow(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text, report.visit, 0, 0.9);
    }
    if (report.startAgain()) eachRow((this.pieces as string[]).join(""), report.visitAgain, 0.9, 1);
    this.pieces = null;
    return report.result(this.html && this.htmlOpen.found && !this.htmlClose.found);
  }
}

/**
 * Reads a report's text. `onProgress` hears now and then how much of the reading is done
 * (`done` of `total`). With a `sink`, the trades go to it as they are read and the result's list
 * stays empty.
 */
export function parseReport(
  text: string,
  accountId: string,
  fileName: string,
  onProgress?: (done: number, total: number) => void,
  sink?: TradeSink,
): ImportResult {
  const reader = new ReportReader(accountId, fileName, onProgress, sink);
  reader.add(text);
  return reader.end();
}
