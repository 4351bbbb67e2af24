// MetaTrader 5's table of closed positions ("Positions", above the orders and the deals): one row
// per position, with its opening and closing times. It gives no operation of its own (the deals
// do): its rows tell which position each exit deal closes (see ../positions.ts).
//
//   Time, Position, Symbol, Type, [hidden], Volume, Price, S / L, T / P, Time, Price, Commission,
//   Swap, Profit   (newer terminals write a hidden cell after the type, wider than one column)
import type { HeaderMap } from "../columns";
import { type SampleRow, filledWith, isAmount, isDate, isDigits, tradeRows } from "../table-sample";
import { parseAmount } from "../../readers/amount";
import { parseReportDate } from "../../readers/date";
import { BUY_WORDS, SELL_WORDS, normalizeWord } from "../words";
import type { ReportFormat, RowOutcome, Section } from "./format";
import { levelAt } from "./metatrader-row";

function readRow(cells: readonly string[], ticket: string, section: Section, out: RowOutcome): void {
  const h = section.map;
  const side = h.side ?? 0;
  // Cells after the type sit further right by the columns of the hidden cell's span.
  const shift = Math.max(0, cells.length - section.width);
  const at = (position: number | undefined): string =>
    position === undefined ? "" : (cells[position > side ? position + shift : position] ?? "");
  const word = normalizeWord(at(h.side));
  const type = BUY_WORDS.has(word) ? "buy" : SELL_WORDS.has(word) ? "sell" : null;
  // The closing time is the column before the closing price, the second "Price".
  const closing = h.exitPrice ?? section.prices[1];
  const closedAt = closing === undefined ? null : parseReportDate(at(closing - 1));
  const lots = parseAmount(at(h.lots));
  if (type === null || closedAt === null || lots === null) return;
  const level = (position: number | undefined) =>
    levelAt(cells, position === undefined ? undefined : position > side ? position + shift : position);
  out.notePosition({
    id: ticket,
    symbol: at(h.symbol).trim(),
    side: type,
    closedAt,
    lots,
    stopLoss: level(h.stopLoss ?? 6),
    takeProfit: level(h.takeProfit ?? 7),
  });
}

/** The layout of its rows, each as wide as the title or wider by the hidden cell's span. */
function layout(rows: readonly SampleRow[], width: number): HeaderMap | null {
  if (width !== 14) return null;
  const trades = tradeRows(rows, 3);
  if (trades === null) return null;
  const shift = (trades[0]?.cells.length ?? width) - width;
  if (trades.some((row) => row.cells.length - width !== shift)) return null;
  if (
    !filledWith(trades, 0, isDate) ||
    !filledWith(trades, 1, isDigits) ||
    !filledWith(trades, 8 + shift, isDate)
  )
    return null;
  for (const j of [4, 5, 9, 10, 11, 12]) if (!filledWith(trades, j + shift, isAmount)) return null;
  return {
    time: 0,
    ticket: 1,
    symbol: 2,
    side: 3,
    lots: 4,
    price: 5,
    stopLoss: 6,
    takeProfit: 7,
    exitPrice: 9,
    commission: 10,
    swap: 11,
    profit: 12,
  };
}

/** Profit and commission but no direction (the deals), no closing-time title (MT4's closed
 * transactions) and no opening-time title (the orders); a table of open positions has no
 * commission. */
function namesPositions(map: HeaderMap): boolean {
  return (
    map.profit !== undefined &&
    map.commission !== undefined &&
    map.time !== undefined &&
    map.direction === undefined &&
    map.closedAt === undefined &&
    map.openedAt === undefined
  );
}

export const mt5PositionsTable: ReportFormat = {
  // Not a format that a result is read in: its table gives no operation.
  label: "",
  titles: {},
  names: (map, file) => !file.csvName && namesPositions(map),
  // Its titles with a position, a type, a volume, S / L and T / P are MetaTrader 5's alone: the
  // report is told from its first table, which comes before the orders and the deals (so that
  // the reading need not keep the text of those tables for a second walk).
  marks: (map) =>
    namesPositions(map) &&
    map.ticket !== undefined &&
    map.side !== undefined &&
    map.lots !== undefined &&
    map.stopLoss !== undefined &&
    map.takeProfit !== undefined,
  givesWay: false,
  layout,
  idWord: "position",
  readRow: (cells, _line, ticket, section, out) => readRow(cells, ticket, section, out),
  printed: { netLabels: [], totalsWithCash: false, runningBalance: false },
};
