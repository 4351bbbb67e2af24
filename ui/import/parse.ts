// The reading of a report's text: HTML or CSV rows, the header rows by title (or by the tables'
// layout when the titles are in another language), the row walk, the warnings and the
// reconciliation with the totals that the report prints.
import type { Trade } from "../store/workspace";
import { roundHalfAway } from "../readers/rounding";
import { cleanCellText } from "./cell-text";
import { forEachCsvRow } from "./csv";
import { FileNet } from "./file-net";
import type { FileFacts } from "./formats/format";
import { fileFacts } from "./formats/registry";
import { HtmlRowReader, asciiCodes, asciiText, forEachHtmlRow } from "./html";
import {
  type ImportResult,
  ImportFailure,
  MAX_REPORT_CHARS,
  MSG_NO_ACCOUNT,
  MSG_NO_OPERATION,
  MSG_TECHNICAL_LOG,
  MSG_TEXT_TOO_LONG,
  WARN_COSTS,
  WARN_DATES,
} from "./messages";
import { type PrintedCheck, reconcile } from "./reconcile";
import { TableInference } from "./structure";
import { TextWatch } from "./text-watch";
import { HeaderScan, type HeaderSource, RowWalk, type TableSize } from "./walk";

const TR_OPEN = /<tr\b/i;
const HTML_OPEN = /<html\b/i;
const HTML_CLOSE = /<\/html\s*>/i;

function describeTables(largest: TableSize): string {
  if (largest.rows === 0) return "Le fichier ne contient aucun tableau.";
  const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? "s" : ""}`;
  return `Le plus grand tableau du fichier compte ${plural(largest.columns, "colonne")} sur ${plural(largest.rows, "ligne")}, sans colonnes de date, de ticket, de type et de montant reconnues.`;
}

/** Takes the trades as they are read, in place of the result's list. */
export interface TradeSink {
  add(trade: Trade): void;
  /** The trades added so far are void: the reading starts again from the first row. */
  restart(): void;
}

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
      const target = length <= this.buffer.length ? this.buffer : new Uint8Array(Math.max(length, 2 * this.buffer.length));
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
  private readonly name: string;
  private readonly file: FileFacts;
  private readonly importedAt = new Date().toISOString();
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

  private readonly net = new FileNet();
  private readonly kept: Trade[] = [];
  private readonly scan = new HeaderScan();
  private walk: RowWalk;
  /** Titles in a language the aliases do not know: tables learnt from their layout until some title is recognised. */
  private inference: TableInference | null = new TableInference();
  private known = 0;

  constructor(
    private readonly accountId: string,
    fileName: string,
    private readonly onProgress?: (done: number, total: number) => void,
    private readonly sink?: TradeSink,
  ) {
    if (String(accountId ?? "").trim() === "") throw new ImportFailure(MSG_NO_ACCOUNT);
    this.name = String(fileName ?? "");
    this.file = fileFacts(this.name);
    this.technicalLog = this.name.toLowerCase().endsWith(".log");
    this.walk = this.walkWith(this.scan);
  }

  private walkWith(scan: HeaderSource): RowWalk {
    const onTrade = (trade: Trade): void => {
      this.net.add(trade);
      if (this.sink === undefined) this.kept.push(trade);
      else this.sink.add(trade);
    };
    return new RowWalk({ accountId: this.accountId, fileName: this.name, importedAt: this.importedAt, scan, onTrade });
  }

  private rowReader(): HtmlRowReader {
    const { onProgress } = this;
    const progress = onProgress && ((at: number) => onProgress((0.9 * (this.restAt + at)) / this.length, 1));
    return new HtmlRowReader(cleanCellText, true, (cells, count) => this.visit(cells, count, this.index++), progress);
  }

  /** The first pass's visit of one row: header scan, table inference, walk. */
  private readonly visit = (cells: string[], count: number, index: number): void => {
    const { scan } = this;
    scan.note(cells, index);
    if (this.inference !== null) {
      if (scan.headers.size !== this.known) {
        this.known = scan.headers.size;
        if (scan.recognised(this.file)) this.inference = null;
      }
      this.inference?.row(cells, count, index);
    }
    this.walk.visit(cells, count, index);
  };

  /** No second walk can be needed any more: a marked file (an MT5 report) whose tables were all read as such. */
  private settled(): boolean {
    return this.inference === null && this.scan.marked && !this.walk.guessed;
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
    if (this.pieces !== null && this.settled()) this.pieces = null;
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
    const { scan, onProgress } = this;
    // Hands every row of the whole text, with its cell count and index, to `visit`; the progress
    // of a pass goes from `from` to `to` (fractions of the reading).
    const eachRow = (text: string, visit: (cells: string[], count: number, index: number) => void, from: number, to: number): void => {
      let index = 0;
      const progress = onProgress && ((at: number) => onProgress(from + (to - from) * (at / text.length || 0), 1));
      if (this.html) forEachHtmlRow(text, cleanCellText, true, (cells, count) => visit(cells, count, index++), progress);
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
      this.inference = null;
      eachRow(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text, this.visit, 0, 0.9);
    }
    let walk = this.walk;
    let again = walk.guessed && scan.marked;
    if (this.inference !== null && !scan.recognised(this.file)) {
      scan.addInferred(this.inference.finish());
      again = true;
    }
    if (again) {
      // The walk must be done again with what the whole file told: which tables to read, and
      // whether some format marked it (rare: reports in other languages, unusual files).
      const whole: HeaderSource = { headers: scan.headers, marked: scan.marked };
      if (walk.tradeCount > 0) this.sink?.restart();
      this.net.clear();
      this.kept.length = 0;
      walk = this.walkWith(whole);
      this.walk = walk;
      eachRow((this.pieces as string[]).join(""), (cells, count, index) => walk.visit(cells, count, index), 0.9, 1);
    }
    this.pieces = null;

    walk.finish();
    if (walk.tradeCount === 0) {
      // Nothing recognised: say what the file holds, so that the trader can tell a wrong file.
      throw new ImportFailure(walk.format === "" ? `${MSG_NO_OPERATION} ${describeTables(walk.largest)}` : MSG_NO_OPERATION);
    }
    const warnings: string[] = [];
    if (!walk.costsSeen) warnings.push(WARN_COSTS);
    warnings.push(...scan.markWarnings());
    warnings.push(WARN_DATES);
    const checks: PrintedCheck[] = [];
    if (walk.printedNet !== null) {
      checks.push({ kind: "net", printed: walk.printedNet, read: [roundHalfAway(walk.tradingNet, 8)] });
    }
    checks.push(...walk.checks.filter((check) => check.kind === "totals"), ...walk.checks.filter((check) => check.kind === "balance"));
    const truncated = this.html && this.htmlOpen.found && !this.htmlClose.found;
    const reconciliation = reconcile(checks, truncated, roundHalfAway(walk.tradingNet, 8));
    return { trades: this.kept, rejected: walk.rejected, warnings, format: walk.format, reconciliation, net: this.net.value() };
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
