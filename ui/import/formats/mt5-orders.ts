// MetaTrader 5's orders table (between the positions and the deals): one row per order, with the
// stop and target it was placed with. It gives no operation: a position rebuilt from the deals
// (netting, close-by) takes the levels of the order that opened it (see ../positions.ts).
//
//   Open Time, Order, Symbol, Type, Volume ("1.00 / 1.00"), Price, S / L, T / P, Time, State,
//   Comment
import type { HeaderMap } from "../columns";
import { type SampleRow, filledWith, isDate, isDigits, tradeRows } from "../table-sample";
import type { ReportFormat } from "./format";
import { levelAt } from "./metatrader-row";

/** "1.00 / 1.00": the volume asked and the volume filled. */
const FILLED_VOLUME = /^\s*\d+(?:[.,]\d+)?\s*\/\s*\d+(?:[.,]\d+)?\s*$/;

function layout(rows: readonly SampleRow[], width: number): HeaderMap | null {
  if (width !== 11) return null;
  const trades = tradeRows(rows, 3);
  if (trades === null) return null;
  if (!filledWith(trades, 0, isDate) || !filledWith(trades, 1, isDigits)) return null;
  if (!filledWith(trades, 4, (cell) => FILLED_VOLUME.test(cell)) || !filledWith(trades, 8, isDate))
    return null;
  return {
    openedAt: 0,
    ticket: 1,
    symbol: 2,
    side: 3,
    lots: 4,
    price: 5,
    stopLoss: 6,
    takeProfit: 7,
    time: 8,
  };
}

export const mt5Orders: ReportFormat = {
  // Not a format that a result is read in: its table gives no operation.
  label: "",
  titles: {},
  // An opening time, a plain time and a stop, but no result: no other table reads like that.
  names: (map, file) =>
    !file.csvName &&
    map.stopLoss !== undefined &&
    map.openedAt !== undefined &&
    map.time !== undefined &&
    map.profit === undefined &&
    map.closedAt === undefined &&
    map.direction === undefined,
  givesWay: false,
  layout,
  idWord: "order",
  readRow(cells, _line, ticket, section, out) {
    const stopLoss = levelAt(cells, section.map.stopLoss);
    const takeProfit = levelAt(cells, section.map.takeProfit);
    if (stopLoss !== null || takeProfit !== null) out.noteOrder(ticket, { stopLoss, takeProfit });
  },
  printed: { netLabels: [], totalsWithCash: false, runningBalance: false },
};
