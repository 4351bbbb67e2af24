// The row reading of a table of closed positions, one row per round trip with its opening and
// closing prices: MetaTrader 4's statements and the CSV files written like them.
import type { TradeRowRules } from "./metatrader-row";
import { amountAt } from "./metatrader-row";

/** Each price by its own title, else by the order of the "Price" columns: opening, then closing. */
export const closedPositionRules: TradeRowRules = {
  entryPrice: (cells, section, kind) =>
    kind === "close" ? (amountAt(cells, section.map.entryPrice) ?? amountAt(cells, section.prices[0])) : null,
  exitPrice: (cells, section) => amountAt(cells, section.map.exitPrice) ?? amountAt(cells, section.prices[1]),
};
