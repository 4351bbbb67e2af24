// The journal's CSV export: semicolon-separated, every value quoted, values that a spreadsheet
// would run as a formula defused with a leading apostrophe, CR LF between lines, UTF-8 with BOM.
import type { Trade } from "../store/workspace";

export const JOURNAL_CSV_NAME = "qel-journal.csv";
export const JOURNAL_CSV_TYPE = "text/csv;charset=utf-8";

const COLUMNS = [
  "ticket",
  "closedAt",
  "symbol",
  "side",
  "kind",
  "lots",
  "profit",
  "commission",
  "swap",
  "fee",
  "net",
  "strategy",
  "note",
] as const satisfies readonly (keyof Trade)[];

function csvValue(value: unknown): string {
  // String() of a number is its shortest round-trip form, with exponents below 1e-6 and from 1e21.
  let text = value === null || value === undefined ? "" : String(value);
  const first = text.charAt(0);
  if (first === "=" || first === "+" || first === "@" || first === "-") text = "'" + text;
  return '"' + text.replaceAll('"', '""') + '"';
}

/** The whole file text, byte-order mark included. */
export function journalCsvText(trades: readonly Trade[]): string {
  const lines = [COLUMNS.join(";")];
  for (const trade of trades) lines.push(COLUMNS.map((column) => csvValue(trade[column])).join(";"));
  return "\ufeff" + lines.join("\r\n");
}
