// Report reader: turns a MetaTrader 4/5 account-history report (HTML or CSV) or the journal's
// CSV template into trades for one account, with the refused rows, the warnings and the
// reconciliation with the report's own totals. Pure: no DOM, no storage; the journal decides what
// to do with the result. The parts live beside it: decoding, cell text, CSV and HTML rows, the
// text's reading (parse.ts), what its rows hold (report-content.ts: column recognition, the row
// walk, the reconciliation), the formats (formats/, one descriptor each), the reading driver
// (reading.ts) and the reading of a file in workers. Amounts and dates are read by ui/readers/.
import { cleanCellText } from "./cell-text";
import { scanHtmlTable } from "./html";

export * from "./messages";
export { parseAmount } from "../readers/amount";
export { parseReportDate } from "../readers/date";
export { roundHalfAway } from "../readers/rounding";
export { cleanCellText };
export { decodeReportBytes } from "./decode";
export { forEachCsvRow, parseCsvRows } from "./csv";
export { type Column, type HeaderMap, normalizeHeader } from "./columns";
export { headerAliases, mapHeader } from "./formats/registry";
export { FORMAT_DEALS, WARN_MT5 } from "./formats/mt5-deals";
export { FORMAT_MT4 } from "./formats/mt4-closed";
export { FORMAT_CLOSED } from "./formats/csv-closings";
export { type Reconciliation, agreedText, reconciliationText } from "./reconcile";
export { parseReport } from "./parse";
export { type ReadOptions, type ReadProgress, type ReportFile, readReportFile } from "./worker-client";

export function parseHtmlRows(text: string): string[][] {
  return scanHtmlTable(text, cleanCellText, false).map((row) => row.cells);
}
