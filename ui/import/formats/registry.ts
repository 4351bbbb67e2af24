// The formats the reader knows, in the order a header row is offered to them, and what the
// reader's generic parts derive from them: the alias table, the header mapping, the labels of a
// printed net. A new format is a descriptor file beside this one and a line in REPORT_FORMATS.
import { type AliasTable, type HeaderMap, HeaderMapper, SHARED_TITLES, aliasTable } from "../columns";
import { csvClosings } from "./csv-closings";
import type { FileFacts, ReportFormat } from "./format";
import { mt4Closed } from "./mt4-closed";
import { mt5Deals } from "./mt5-deals";
import { mt5Orders } from "./mt5-orders";
import { mt5PositionsTable } from "./mt5-positions-table";

export const REPORT_FORMATS: readonly ReportFormat[] = [
  mt5Deals,
  mt4Closed,
  csvClosings,
  mt5PositionsTable,
  mt5Orders,
];

/** Logical column → accepted normalised titles: the shared titles and every format's own. */
export const headerAliases: AliasTable = aliasTable([
  SHARED_TITLES,
  ...REPORT_FORMATS.map((format) => format.titles),
]);

const mapper = new HeaderMapper(headerAliases);

/** For each logical column, the position of the first cell of the row that names it. */
export function mapHeader(row: readonly string[]): HeaderMap {
  return mapper.map(row);
}

/** The labels (normalised) of a summary line that prints a file's net, in any format. */
export const NET_LABELS: ReadonlySet<string> = new Set(
  REPORT_FORMATS.flatMap((format) => format.printed.netLabels),
);

/** The first format that names a header's table, or null. */
export function formatNaming(map: HeaderMap, file: FileFacts): ReportFormat | null {
  for (const format of REPORT_FORMATS) if (format.names(map, file)) return format;
  return null;
}

/** The facts of a file that formats judge headers by. */
export function fileFacts(fileName: string): FileFacts {
  return { csvName: fileName.toLowerCase().endsWith(".csv") };
}
