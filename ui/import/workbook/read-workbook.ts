// The reading of a report kept as an Open XML workbook (MetaTrader 5's Excel export): the archive
// judged whole, then its first sheet laid out as the HTML form's rows (a merged range is a cell
// spanning columns: its text first, empty positions after) and handed to the same row logic as
// an HTML report, so that both forms of one report give the same operations and reconciliation.
// This module carries the zip library: it is loaded only where a workbook is read.
import {
  type ImportResult,
  ImportFailure,
  MAX_REPORT_CHARS,
  MSG_NO_ACCOUNT,
  MSG_TEXT_TOO_LONG,
} from "../messages";
import { ReportContent, type TradeSink } from "../report-content";
import { refusal } from "./messages";
import {
  type MergedRange,
  firstSheetId,
  forEachSheetRow,
  readMergedRanges,
  readRelationships,
  readSharedStrings,
} from "./sheet-xml";
import { type ZipEntry, unpackEntry, zipEntries } from "./zip-archive";

/** A part's text: UTF-16 when its byte-order mark (or its first character) says so, else UTF-8. */
export function partText(bytes: Uint8Array): string {
  const [first, second] = bytes;
  let encoding = "utf-8";
  if ((first === 0xff && second === 0xfe) || (first === 0x3c && second === 0)) encoding = "utf-16le";
  else if ((first === 0xfe && second === 0xff) || (first === 0 && second === 0x3c)) encoding = "utf-16be";
  return new TextDecoder(encoding).decode(bytes);
}

function folderOf(part: string): string {
  return part.slice(0, part.lastIndexOf("/") + 1);
}

function relationshipsOf(part: string): string {
  const folder = folderOf(part);
  return `${folder}_rels/${part.slice(folder.length)}.rels`;
}

/** The parts of a workbook that hold a report: its first sheet and its shared strings. */
interface ReportParts {
  sheet: ZipEntry;
  sharedStrings: ZipEntry | null;
}

function reportParts(
  entries: Map<string, ZipEntry>,
  text: (entry: ZipEntry) => string,
  fileName: string,
): ReportParts {
  const entry = (part: string) => entries.get(part) ?? null;
  const relationships = (part: string) => {
    const rels = entry(relationshipsOf(part));
    return rels === null ? [] : readRelationships(text(rels), folderOf(part));
  };
  const office = relationships("").find((relationship) => relationship.type === "officeDocument");
  const workbookPart = office?.part ?? "xl/workbook.xml";
  const workbook = entry(workbookPart);
  if (workbook === null) throw new ImportFailure(refusal.notReport(fileName));
  const links = relationships(workbookPart);
  const firstId = firstSheetId(text(workbook));
  const sheetLink =
    links.find((link) => link.id === firstId && link.type === "worksheet") ??
    links.find((link) => link.type === "worksheet");
  const sheet = entry(sheetLink?.part ?? "xl/worksheets/sheet1.xml");
  if (sheet === null) throw new ImportFailure(refusal.notReport(fileName));
  const strings = links.find((link) => link.type === "sharedStrings");
  return { sheet, sharedStrings: entry(strings?.part ?? "xl/sharedStrings.xml") };
}

/**
 * Positions a sheet's rows may hold beyond their written cells (gaps before a cell, the columns a
 * merged range spans), at least: MetaTrader's sheets need a few per row; past the sheet's length
 * (as the HTML reader's padding), a crafted sheet asking for 16 384 on each row is refused.
 */
const MIN_EXTRA_POSITIONS = 4096;

/** Rows between two words of progress. */
const ROWS_PER_PROGRESS = 1024;

/** A row as an HTML table's row is read: cell texts by column position, and the cells written. */
export interface LaidOutRow {
  cells: string[];
  count: number;
}

/**
 * Hands a sheet's rows to `onRow` as an HTML table's would be read. A merged range is one cell
 * of its top row spanning its columns: the positions it covers after its first hold nothing and
 * are not counted, as a spanning HTML cell's; the rows below keep their own cells (MetaTrader
 * merges within a row only). A row of styled empty cells is a spacer, one empty cell.
 */
export function forEachLaidOutRow(
  xml: string,
  shared: readonly string[],
  fileName: string,
  onRow: (row: LaidOutRow) => void,
  onProgress?: (share: number) => void,
): void {
  const byRow = new Map<number, MergedRange[]>();
  for (const range of readMergedRanges(xml)) {
    const list = byRow.get(range.top);
    if (list === undefined) byRow.set(range.top, [range]);
    else list.push(range);
  }
  let budget = Math.max(xml.length, MIN_EXTRA_POSITIONS);
  const pad = (texts: string[], length: number) => {
    budget -= Math.max(0, length - texts.length);
    if (budget < 0)
      throw new ImportFailure(
        refusal.noReport(fileName, "Ses lignes sont bien plus larges que celles d’un rapport."),
      );
    while (texts.length < length) texts.push("");
  };
  let rowCount = 0;
  forEachSheetRow(xml, shared, (row, cells, at) => {
    if (onProgress !== undefined && ++rowCount % ROWS_PER_PROGRESS === 0) onProgress(at / xml.length);
    const texts: string[] = [];
    const written = new Set<number>();
    for (const cell of cells) {
      pad(texts, cell.column);
      texts[cell.column] = cell.text;
      written.add(cell.column);
    }
    let covered = 0;
    for (const range of byRow.get(row) ?? []) {
      pad(texts, range.right + 1);
      for (let column = range.left + 1; column <= range.right; column++) {
        texts[column] = "";
        if (written.has(column)) covered++;
      }
    }
    if (texts.every((text) => text === "")) onRow({ cells: [""], count: 1 });
    else if (written.size > covered) onRow({ cells: texts, count: written.size - covered });
  });
}

/** Rows of a sheet's head at most: MetaTrader writes a title and four label/value lines. */
const MAX_HEAD_ROWS = 16;

/**
 * The head of a sheet as the text of an HTML report's head reads: its rows before the first
 * table (a row of more than a label and its value), cells apart, a line each.
 */
export class SheetHead {
  private readonly lines: string[] = [];
  private done = false;

  note(row: LaidOutRow): void {
    if (this.done) return;
    const texts = row.cells.filter((text) => text !== "");
    if (texts.length > 2 || this.lines.length >= MAX_HEAD_ROWS) this.done = true;
    else if (texts.length > 0) this.lines.push(texts.join(" "));
  }

  get text(): string {
    return this.lines.join("\n");
  }
}

/**
 * Reads a workbook's bytes into an import result for `accountId`. `onProgress` hears how much of
 * the reading is done (`done` of `total`); with a `sink`, the trades go to it as they are read.
 */
export function readWorkbook(
  bytes: Uint8Array,
  fileName: string,
  accountId: string,
  onProgress?: (done: number, total: number) => void,
  sink?: TradeSink,
): ImportResult {
  if (String(accountId ?? "").trim() === "") throw new ImportFailure(MSG_NO_ACCOUNT);
  const entries = zipEntries(bytes, fileName);
  const text = (entry: ZipEntry) => {
    if (entry.size > 2 * MAX_REPORT_CHARS + 2) throw new ImportFailure(MSG_TEXT_TOO_LONG);
    const part = partText(unpackEntry(bytes, entry, fileName));
    if (part.length > MAX_REPORT_CHARS) throw new ImportFailure(MSG_TEXT_TOO_LONG);
    return part;
  };
  const parts = reportParts(entries, text, fileName);
  const shared = parts.sharedStrings === null ? [] : readSharedStrings(text(parts.sharedStrings));
  onProgress?.(0.2, 1);
  const sheet = text(parts.sheet);
  const content = new ReportContent(accountId, fileName, sink);
  // Walked as the HTML text is: once, and once more from the first row when the whole tells so.
  const within = (from: number, to: number) =>
    onProgress && ((share: number) => onProgress(from + (to - from) * share, 1));
  let index = 0;
  const head = new SheetHead();
  forEachLaidOutRow(
    sheet,
    shared,
    fileName,
    (row) => {
      head.note(row);
      content.visit(row.cells, row.count, index++);
    },
    within(0.2, 0.9),
  );
  onProgress?.(0.9, 1);
  if (content.startAgain()) {
    index = 0;
    forEachLaidOutRow(
      sheet,
      shared,
      fileName,
      (row) => content.visitAgain(row.cells, row.count, index++),
      within(0.9, 1),
    );
  }
  onProgress?.(1, 1);
  try {
    return { ...content.result(false), head: head.text };
  } catch (error) {
    if (error instanceof ImportFailure) throw new ImportFailure(refusal.noReport(fileName, error.message));
    throw error;
  }
}
