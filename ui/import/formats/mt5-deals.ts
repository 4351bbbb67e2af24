// MetaTrader 5's deals table ("Transactions"): one row per deal, entries and exits told by the
// direction column, a running balance on each row. Its header marks the file as an MT5 report,
// whose other tables (orders, positions) are then left unread.
//
// Layout, for titles in another language:
//   Time, Deal, Symbol, Type, Direction, Volume, Price, Order, [costs…], Swap, Profit, Balance,
//   Comment   (costs: Commission | Commission, Fee | Cost, Commission, Fee)
import type { HeaderMap } from "../columns";
import { type SampleRow, filledWith, isAmount, isDate, isDigits, tradeRows } from "../table-sample";
import { normalizeWord } from "../words";
import type { ReportFormat } from "./format";
import { amountAt, cellAt, readTradeRow, type TradeRowRules } from "./metatrader-row";

export const FORMAT_DEALS = "MT5 · transactions";
export const WARN_MT5 =
  "MT5 : le journal compte les transactions de sortie, y compris les sorties partielles. Les frais d’entrée sont comptabilisés séparément ; les positions ne sont pas reconstituées.";

// "in/out" is a netting account's reversal: it closes the position and opens the opposite one
// in one deal; "out by" closes a position by an opposite one. Both realise a result: exits.
const DIRECTION_WORDS: ReadonlySet<string> = new Set(["in", "out", "inout", "outby", "entree", "sortie"]);
const ENTRY_DIRECTIONS: ReadonlySet<string> = new Set(["in", "entree"]);

const isDirectionWord = (cell: string): boolean => DIRECTION_WORDS.has(normalizeWord(cell));

const rules: TradeRowRules = {
  kind(cells, section, line, out) {
    const written = cellAt(cells, section.map.direction).trim();
    const word = normalizeWord(written);
    if (!DIRECTION_WORDS.has(word)) {
      out.refuse(`Ligne ${line} : direction MT5 non prise en charge (${written === "" ? "absente" : written}).`);
      return null;
    }
    return ENTRY_DIRECTIONS.has(word) ? "entry" : "close";
  },
  // A deal has one price, its own: the exit's for an exit.
  entryPrice: () => null,
  exitPrice: (cells, section) => amountAt(cells, section.map.exitPrice) ?? amountAt(cells, section.map.price),
  // An exit ("out", "out by", or the closing half of "in/out") closes a position of the other side.
  closesOpposite: true,
};

function layout(rows: readonly SampleRow[], width: number): HeaderMap | null {
  const trades = tradeRows(rows, 3);
  if (trades === null) return null;
  if (!filledWith(trades, 0, isDate) || !filledWith(trades, 1, isDigits)) return null;
  if (!filledWith(trades, 4, isDirectionWord)) return null;
  if (!filledWith(trades, 5, isAmount) || !filledWith(trades, 6, isAmount)) return null;
  // From the end: Comment, Balance, Profit, Swap; the costs sit between Order and Swap.
  const profit = width - 3;
  const swap = width - 4;
  const costs = swap - 8;
  if (costs < 1 || costs > 3) return null;
  for (const j of [swap, profit, profit + 1]) if (!filledWith(trades, j, isAmount)) return null;
  const map: HeaderMap = { time: 0, ticket: 1, symbol: 2, side: 3, direction: 4, lots: 5, price: 6, swap, profit, balance: profit + 1 };
  if (costs === 1) map.commission = 8;
  else if (costs === 2) Object.assign(map, { commission: 8, fee: 9 });
  else Object.assign(map, { commission: 9, fee: 10 });
  return map;
}

export const mt5Deals: ReportFormat = {
  label: FORMAT_DEALS,
  titles: {
    direction: ["direction", "entry", "entree"],
    balance: ["balance", "solde"],
  },
  names: (map) => map.profit !== undefined && map.direction !== undefined,
  marks: (map) => map.direction !== undefined && map.profit !== undefined && map.ticket !== undefined && map.side !== undefined,
  markWarning: WARN_MT5,
  givesWay: false,
  layout,
  idWord: "deal",
  readRow: (cells, line, ticket, section, out) => readTradeRow(rules, cells, line, ticket, section, out),
  printed: {
    netLabels: ["totalnetprofit", "profitnettotal", "beneficenettotal", "resultatnettotal"],
    totalsWithCash: true,
    runningBalance: true,
  },
};
