// The reading of a report's text: HTML or CSV rows, the header rows by title (or by the tables'
// layout when the titles are in another language), the row walk, the warnings and the
// reconciliation with the totals that the report prints.
import type { Trade } from "../store/workspace";
import { cleanCellText } from "./cell-text";
import { forEachCsvRow } from "./csv";
import { roundHalfAway } from "./values";
import { FileNet } from "./file-net";
import { forEachHtmlRow } from "./html";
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
import { TableInference } from "./structure";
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
  if (String(accountId ?? "").trim() === "") throw new ImportFailure(MSG_NO_ACCOUNT);
  if (text.length > MAX_REPORT_CHARS) throw new ImportFailure(MSG_TEXT_TOO_LONG);
  const name = String(fileName ?? "");
  if (name.toLowerCase().endsWith(".log")) throw new ImportFailure(MSG_TECHNICAL_LOG);

  const importedAt = new Date().toISOString();
  const html = TR_OPEN.test(text);
  // A CSV text may still start with its byte-order mark.
  const body = !html && text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  // Hands every row, with its cell count and index, to `visit`; the progress of a pass goes from
  // `from` to `to` (fractions of the reading).
  const eachRow = (visit: (cells: string[], count: number, index: number) => void, from: number, to: number): void => {
    let index = 0;
    const progress = onProgress && ((at: number) => onProgress(from + (to - from) * (at / body.length || 0), 1));
    if (html) forEachHtmlRow(body, cleanCellText, true, (cells, count) => visit(cells, count, index++), progress);
    else forEachCsvRow(body, (cells) => visit(cells, cells.length, index++), progress);
  };
  const net = new FileNet();
  const kept: Trade[] = [];
  const onTrade = (trade: Trade): void => {
    net.add(trade);
    if (sink === undefined) kept.push(trade);
    else sink.add(trade);
  };
  const walkWith = (scan: HeaderSource) => new RowWalk({ accountId, fileName: name, importedAt, scan, onTrade });

  // One pass finds the header rows and walks the rows under them, without keeping the rows.
  const scan = new HeaderScan();
  let walk = walkWith(scan);
  // Titles in a language the aliases do not know: the tables are learnt from their layout, on
  // the same pass, until some title is recognised.
  let inference: TableInference | null = html ? new TableInference() : null;
  let known = 0;
  eachRow((cells, count, index) => {
    scan.note(cells, index);
    if (inference !== null) {
      if (scan.headers.size !== known) {
        known = scan.headers.size;
        if (scan.recognised(name)) inference = null;
      }
      inference?.row(cells, count, index);
    }
    walk.visit(cells, count, index);
  }, 0, 0.9);
  let again = walk.guessed && scan.mt5;
  if (inference !== null && !scan.recognised(name)) {
    scan.addInferred(inference.finish());
    again = true;
  }
  if (again) {
    // The walk must be done again with what the whole file told: which tables to read, and
    // whether it is an MT5 report (rare: reports in other languages, unusual files).
    const whole: HeaderSource = { headers: scan.headers, mt5: scan.mt5 };
    if (walk.tradeCount > 0) sink?.restart();
    net.clear();
    kept.length = 0;
    walk = walkWith(whole);
    eachRow((cells, count, index) => walk.visit(cells, count, index), 0.9, 1);
  }

  walk.finish();
  if (walk.tradeCount === 0) {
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
  return { trades: kept, rejected: walk.rejected, warnings, format: walk.format, reconciliation, net: net.value() };
}
