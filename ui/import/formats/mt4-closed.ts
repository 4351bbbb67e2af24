// MetaTrader 4's closed transactions (and any table with a close-time column): one row per closed
// position. The same tables are what an MT5 report's other tables look like, so they give way in
// a file that the MT5 deals marked.
//
// Layout, for titles in another language:
//   Ticket, Open Time, Type, Size, Item, Price, S/L, T/P, Close Time, Price, Commission, Taxes,
//   Swap, Profit
import type { HeaderMap } from "../columns";
import { type SampleRow, filledWith, isAmount, isDate, isDigits, tradeRows } from "../table-sample";
import { closedPositionRules } from "./closed-positions";
import type { ReportFormat } from "./format";
import { readTradeRow } from "./metatrader-row";

export const FORMAT_MT4 = "MT4 / positions clôturées";

function layout(rows: readonly SampleRow[], width: number): HeaderMap | null {
  if (width !== 14) return null;
  const trades = tradeRows(rows, 2);
  if (trades === null) return null;
  if (!filledWith(trades, 0, isDigits) || !filledWith(trades, 1, isDate)) return null;
  if (!filledWith(trades, 8, isDate)) return null;
  for (const j of [3, 5, 9, 10, 11, 12, 13]) if (!filledWith(trades, j, isAmount)) return null;
  return {
    ticket: 0,
    openedAt: 1,
    side: 2,
    lots: 3,
    symbol: 4,
    entryPrice: 5,
    stopLoss: 6,
    takeProfit: 7,
    closedAt: 8,
    exitPrice: 9,
    commission: 10,
    fee: 11,
    swap: 12,
    profit: 13,
  };
}

export const mt4Closed: ReportFormat = {
  label: FORMAT_MT4,
  titles: {
    closedAt: ["closetime", "closingtime", "datecloture", "heuredefermeture", "heurefermeture", "closedat"],
    openedAt: ["opentime", "openingtime", "dateouverture", "heureouverture", "heuredouverture"],
    entryPrice: ["entryprice", "openprice", "prixentree"],
    exitPrice: ["exitprice", "closeprice", "prixsortie"],
  },
  names: (map) => map.profit !== undefined && map.closedAt !== undefined,
  givesWay: true,
  layout,
  idWord: "position",
  readRow: (cells, line, ticket, section, out) =>
    readTradeRow(closedPositionRules, cells, line, ticket, section, out),
  printed: {
    // "Closed Trade P/L" in the summary, "Closed P/L" under the closed transactions, "Total Net
    // Profit" in the details; and the French titles of that last one.
    netLabels: [
      "closedtradepl",
      "closedpl",
      "totalnetprofit",
      "profitnettotal",
      "beneficenettotal",
      "resultatnettotal",
    ],
    totalsWithCash: false,
    runningBalance: false,
  },
};
