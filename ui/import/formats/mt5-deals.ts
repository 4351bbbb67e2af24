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
import type { GroupedDeals } from "../positions";
import { amountAt, cellAt, readTradeRow, type TradeRowRules } from "./metatrader-row";

export const FORMAT_DEALS = "MT5 · transactions";
// Said where positions cannot be rebuilt (hedging without the report's table of positions): each
// exit deal stays one close, carrying the side of the position it closes.
export const WARN_MT5 =
  "MT5 : le journal compte les transactions de sortie, y compris les sorties partielles. Les frais d’entrée sont comptabilisés séparément ; les positions ne sont pas reconstituées.";

const count = (n: number, one: string, many: string): string => `${n} ${n > 1 ? many : one}`;

/** What the review says of the positions made from the deals. */
export function groupingWarnings(grouped: GroupedDeals): string[] {
  const told =
    grouped.mode === "hedge" ? " (compte Hedge)" : grouped.mode === "netting" ? " (compte Netting)" : "";
  if (grouped.grouping === "deals") {
    const warnings = [WARN_MT5];
    if (grouped.closed > 0)
      warnings.push(
        `${count(grouped.closed, "position fermée par une position opposée (close by) reconstituée", "positions fermées par des positions opposées (close by) reconstituées")} d’après les commentaires des transactions.`,
      );
    return warnings;
  }
  const how =
    grouped.grouping === "positions"
      ? `d’après le tableau des positions du rapport${told}`
      : `reconstituées par symbole dans l’ordre des transactions (compte ${grouped.mode === "netting" ? "Netting" : "en netting"})`;
  const parts =
    grouped.partial > 0 ? `, dont ${count(grouped.partial, "fermée", "fermées")} en plusieurs fois` : "";
  const warnings = [
    `MT5 : une opération par position, ${how} : ${count(grouped.closed, "position clôturée", "positions clôturées")}${parts}.`,
  ];
  if (grouped.open > 0) {
    warnings.push(
      `${count(grouped.open, "position encore ouverte", "positions encore ouvertes")} à la fin du rapport : ${grouped.open > 1 ? "leurs transactions restent" : "ses transactions restent"} telles quelles, sans compter comme clôture.`,
    );
  }
  if (grouped.unmatched > 0) {
    warnings.push(
      `${count(grouped.unmatched, "transaction de sortie n’a pu être rattachée", "transactions de sortie n’ont pu être rattachées")} à une position : ${grouped.unmatched > 1 ? "chacune compte" : "elle compte"} comme une clôture.`,
    );
  }
  return warnings;
}

/** "#A by #B" in a close-by's comment: the two positions. */
const CLOSE_BY = /#(\d+)\D+#(\d+)/;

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
      out.refuse(
        `Ligne ${line} : direction MT5 non prise en charge (${written === "" ? "absente" : written}).`,
      );
      return null;
    }
    return ENTRY_DIRECTIONS.has(word) ? "entry" : "close";
  },
  // A deal has one price, its own: the exit's for an exit.
  entryPrice: () => null,
  exitPrice: (cells, section) => amountAt(cells, section.map.exitPrice) ?? amountAt(cells, section.map.price),
  // An exit ("out", "out by", or the closing half of "in/out") closes a position of the other side.
  closesOpposite: true,
  link(cells, section, type) {
    const word = normalizeWord(cellAt(cells, section.map.direction));
    const direction = ENTRY_DIRECTIONS.has(word)
      ? "in"
      : word === "inout"
        ? "inout"
        : word === "outby"
          ? "outby"
          : "out";
    // The comment is the last column where no title names it.
    const order = cellAt(cells, section.order).trim();
    const by =
      direction === "outby" ? CLOSE_BY.exec(cellAt(cells, section.comment ?? section.width - 1)) : null;
    return { direction, type, order, closeBy: by === null ? [] : [by[1] as string, by[2] as string] };
  },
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
  const map: HeaderMap = {
    time: 0,
    ticket: 1,
    symbol: 2,
    side: 3,
    direction: 4,
    lots: 5,
    price: 6,
    swap,
    profit,
    balance: profit + 1,
  };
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
  marks: (map) =>
    map.direction !== undefined &&
    map.profit !== undefined &&
    map.ticket !== undefined &&
    map.side !== undefined,
  givesWay: false,
  layout,
  idWord: "deal",
  groupingWarnings,
  readRow: (cells, line, ticket, section, out) => readTradeRow(rules, cells, line, ticket, section, out),
  printed: {
    netLabels: ["totalnetprofit", "profitnettotal", "beneficenettotal", "resultatnettotal"],
    totalsWithCash: true,
    runningBalance: true,
  },
};
