// The reading of a report's text: HTML or CSV rows, the header rows by title (or by the tables'
// layout when the titles are in another language), the row walk, the warnings and the
// reconciliation with the totals that the report prints.
import { cleanCellText } from "./cell-text";
import { forEachCsvRow } from "./csv";
import { roundHalfAway } from "./values";
import { scanHtmlTable } from "./html";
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
  WARN_MT5,
} from "./messages";
import { type PrintedCheck, reconcile } from "./reconcile";
import { inferHeaders } from "./structure";
import { HeaderScan, RowWalk, type TableSize } from "./walk";

const TR_OPEN = /<tr\b/i;
const HTML_OPEN = /<html\b/i;
const HTML_CLOSE = /<\/html\s*>/i;

function describeTables(largest: TableSize): string {
  if (largest.rows === 0) return "Le fichier ne contient aucun tableau.";
  const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? "s" : ""}`;
  return `Le plus grand tableau du fichier compte ${plural(largest.columns, "colonne")} sur ${plural(largest.rows, "ligne")}, sans colonnes de date, de ticket, de type et de montant reconnues.`;
}

/**
 * Reads a report's text. `onProgress` hears now and then how much of the text the reader has
 * gone through (a position in the text, of `text.length`).
 */
export function parseReport(
  text: string,
  accountId: string,
  fileName: string,
  onProgress?: (done: number, total: number) => void,
): ImportResult {
  if (String(accountId ?? "").trim() === "") throw new ImportFailure(MSG_NO_ACCOUNT);
  if (text.length > MAX_REPORT_CHARS) throw new ImportFailure(MSG_TEXT_TOO_LONG);
  const name = String(fileName ?? "");
  if (name.toLowerCase().endsWith(".log")) throw new ImportFailure(MSG_TECHNICAL_LOG);

  const importedAt = new Date().toISOString();
  const scan = new HeaderScan();
  let walk: RowWalk;
  const html = TR_OPEN.test(text);
  if (html) {
    // The scan does most of the work: it counts for nine tenths of the progress.
    const rows = scanHtmlTable(text, cleanCellText, true, onProgress && ((at) => onProgress(at * 0.9, text.length)));
    rows.forEach((row, index) => scan.note(row.cells, index));
    // Titles in a language the aliases do not know: the tables are recognised by their layout.
    if (!scan.recognised(name)) scan.addInferred(inferHeaders(rows));
    walk = new RowWalk({ accountId, fileName: name, importedAt, headers: scan.headers, mt5: scan.mt5 });
    rows.forEach((row, index) => walk.visit(row.cells, row.count, index));
  } else {
    // Two passes over the text: the first finds the header rows (and whether the file holds
    // an MT5 deals table), the second walks the rows without keeping them all in memory.
    const csv = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
    let index = 0;
    const half = (offset: number) => onProgress && ((at: number) => onProgress(offset + at / 2, csv.length));
    forEachCsvRow(csv, (cells) => scan.note(cells, index++), half(0));
    walk = new RowWalk({ accountId, fileName: name, importedAt, headers: scan.headers, mt5: scan.mt5 });
    index = 0;
    forEachCsvRow(csv, (cells) => walk.visit(cells, cells.length, index++), half(csv.length / 2));
  }

  walk.finish();
  if (walk.trades.length === 0) {
    // Nothing recognised: say what the file holds, so that the trader can tell a wrong file.
    throw new ImportFailure(walk.format === "" ? `${MSG_NO_OPERATION} ${describeTables(walk.largest)}` : MSG_NO_OPERATION);
  }
  const warnings: string[] = [];
  if (!walk.costsSeen) warnings.push(WARN_COSTS);
  if (scan.mt5) warnings.push(WARN_MT5);
  warnings.push(WARN_DATES);
  const checks: PrintedCheck[] = [];
  if (walk.printedNet !== null) {
    checks.push({ kind: "net", printed: walk.printedNet, read: [roundHalfAway(walk.tradingNet, 8)] });
  }
  checks.push(...walk.checks.filter((check) => check.kind === "totals"), ...walk.checks.filter((check) => check.kind === "balance"));
  const truncated = html && HTML_OPEN.test(text) && !HTML_CLOSE.test(text);
  const reconciliation = reconcile(checks, truncated, roundHalfAway(walk.tradingNet, 8));
  return { trades: walk.trades, rejected: walk.rejected, warnings, format: walk.format, reconciliation };
}
