// Report reader: turns a MetaTrader 4/5 account-history report (HTML or CSV) or the journal's
// CSV template into trades for one account, with the refused rows, the warnings and the
// reconciliation with the report's own totals. Pure: no DOM, no storage; the journal decides what
// to do with the result. The parts live beside it: decoding, cell text, CSV and HTML rows, column
// recognition, values, the row walk, the reading of a file in a worker.
import { cleanCellText } from "./cell-text";
import { scanHtmlTable } from "./html";

export * from "./messages";
export { parseAmount } from "./amount";
export { cleanCellText };
export { decodeReportBytes } from "./decode";
export { forEachCsvRow, parseCsvRows } from "./csv";
export { type Column, type HeaderMap, headerAliases, mapHeader, normalizeHeader } from "./columns";
export { parseReportDate, roundHalfAway } from "./values";
export { type Reconciliation, reconciliationText } from "./reconcile";
export { parseReport } from "./parse";
export { type ReadOptions, type ReadProgress, type ReportFile, readReportFile } from "./worker-client";

export function parseHtmlRows(text: string): string[][] {
  return scanHtmlTable(text, cleanCellText, false).map((row) => row.cells);
}
