// A CSV file of closings with a plain time column (no close-time title): read as closed positions,
// only when the file's name says CSV, since a time column alone tells little.
import { closedPositionRules } from "./closed-positions";
import type { ReportFormat } from "./format";
import { readTradeRow } from "./metatrader-row";

export const FORMAT_CLOSED = "CSV · clôtures";

export const csvClosings: ReportFormat = {
  label: FORMAT_CLOSED,
  titles: {},
  names: (map, file) => map.profit !== undefined && map.time !== undefined && file.csvName,
  givesWay: true,
  idWord: "position",
  readRow: (cells, line, ticket, section, out) =>
    readTradeRow(closedPositionRules, cells, line, ticket, section, out),
  printed: { netLabels: [], totalsWithCash: false, runningBalance: false },
};
