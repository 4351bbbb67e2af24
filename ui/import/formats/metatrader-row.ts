// The reading of a data row that MetaTrader's tables (and the CSV files built like them) share:
// the type word, the time, the volume, the amounts, the symbol and the net. What differs from
// one table to another (the direction of a deal, where the prices sit) is the format's rules.
import type { Trade } from "../../store/workspace";
import { parseAmount } from "../../readers/amount";
import { parseReportDate } from "../../readers/date";
import { roundHalfAway } from "../../readers/rounding";
import { cashKindOf } from "../cash-kind";
import { MSG_SUM_NOT_FINITE } from "../messages";
import type { DealLink } from "../positions";
import { BUY_WORDS, CASH_WORDS, SELL_WORDS, normalizeWord } from "../words";
import type { RowOutcome, Section } from "./format";

export interface TradeRowRules {
  /**
   * The kind of a row that trades (not a cash movement), or null once the row is refused through
   * `out` (this runs before the row's times and amounts are checked); without it, a close.
   */
  kind?(cells: readonly string[], section: Section, line: number, out: RowOutcome): "entry" | "close" | null;
  /** The entry price of a row of that kind, or null. */
  entryPrice(cells: readonly string[], section: Section, kind: Trade["kind"]): number | null;
  /** The exit price, or null. */
  exitPrice(cells: readonly string[], section: Section): number | null;
  /**
   * A close's type word is that of the deal that closed it, so the position it closes is of the
   * other side (a sell deal closes a buy position).
   */
  readonly closesOpposite?: boolean;
  /** A deal of a position (not a cash row): how it moves its position, `type` its own side. */
  link?(cells: readonly string[], section: Section, type: "buy" | "sell"): DealLink;
}

export function cellAt(cells: readonly string[], position: number | undefined): string {
  return position === undefined ? "" : (cells[position] ?? "");
}

/** The amount of a cell, or null (an absent column gives null too). */
export function amountAt(cells: readonly string[], position: number | undefined): number | null {
  return parseAmount(cellAt(cells, position));
}

/** A stop or target level: null where the cell is absent, blank, unreadable or 0 (none set). */
export function levelAt(cells: readonly string[], position: number | undefined): number | null {
  if (position === undefined) return null;
  const value = parseAmount(cells[position] ?? "");
  return value !== null && Number.isFinite(value) && value > 0 ? value : null;
}

/** A cost cell's amount: 0 without the column, and for a cash row's blank cell (statements leave them blank). */
function costAt(cells: readonly string[], position: number | undefined, cash: boolean): number | null {
  if (position === undefined) return 0;
  const written = cells[position] ?? "";
  if (cash && written.trim() === "") return 0;
  return parseAmount(written);
}

/** Reads one data row of a MetaTrader table by the format's `rules`. */
export function readTradeRow(
  rules: TradeRowRules,
  cells: readonly string[],
  line: number,
  ticket: string,
  section: Section,
  out: RowOutcome,
): void {
  // Each column by its own name: a column looked up by a computed name costs much more per row.
  const h = section.map;
  const sideWord = normalizeWord(cellAt(cells, h.side));
  const side: "buy" | "sell" | "" = BUY_WORDS.has(sideWord) ? "buy" : SELL_WORDS.has(sideWord) ? "sell" : "";
  const cash = CASH_WORDS.has(sideWord);
  if (side === "" && !cash) return;

  let kind: Trade["kind"] = cash ? "cash" : "close";
  if (!cash && rules.kind !== undefined) {
    const traded = rules.kind(cells, section, line, out);
    if (traded === null) return;
    kind = traded;
  }

  const closedCell = cellAt(cells, h.closedAt).trim();
  let dateCell = closedCell !== "" ? closedCell : cellAt(cells, h.time);
  // A cash row of a closed-positions statement only carries the time of its opening column.
  if (cash && dateCell.trim() === "") dateCell = cellAt(cells, h.openedAt);
  const date = parseReportDate(dateCell);
  const profit = parseAmount(cellAt(cells, h.profit));
  const lots = cash ? 0 : parseAmount(cellAt(cells, h.lots));
  const commission = costAt(cells, h.commission, cash);
  const swap = costAt(cells, h.swap, cash);
  const fee = costAt(cells, h.fee, cash);
  if (
    date === null ||
    profit === null ||
    lots === null ||
    lots < 0 ||
    (lots === 0 && !cash) ||
    commission === null ||
    swap === null ||
    fee === null
  ) {
    out.refuse(`Ligne ${line} · ticket ${ticket} : date, volume ou montant absent / invalide.`);
    return;
  }

  const entry = rules.entryPrice(cells, section, kind);
  const exit = rules.exitPrice(cells, section);

  const symbol = cellAt(cells, h.symbol).trim();
  if (!cash && symbol === "") {
    out.refuse(`Ligne ${line} : symbole absent.`);
    return;
  }
  const traded = kind === "close" && rules.closesOpposite === true ? (side === "buy" ? "sell" : "buy") : side;

  const sum = profit + commission + swap + fee;
  if (!Number.isFinite(sum)) {
    // Each amount is a finite number but their sum is not (1e308 + 1e308): no net to store.
    out.refuse(`Ligne ${line} · ticket ${ticket} : ${MSG_SUM_NOT_FINITE}`);
    return;
  }
  const trade: Trade = {
    id: section.idPrefix + ticket,
    accountId: out.accountId,
    ticket,
    symbol: cash ? "Mouvement de fonds" : symbol,
    side: traded,
    kind,
    closedAt: date,
    openedAt: parseReportDate(cellAt(cells, h.openedAt)),
    lots,
    entry,
    exit,
    profit,
    commission,
    swap,
    fee,
    net: roundHalfAway(sum, 8),
    source: out.fileName,
    importedAt: out.importedAt,
    note: "",
    strategy: "",
    emotion: "",
    risk: null,
  };
  if (cash) {
    const cashKind = cashKindOf(sideWord, cells, h.side, trade.net);
    if (cashKind !== undefined) trade.cashKind = cashKind;
  }
  if (kind === "close") {
    // After the usual keys, and only where the report sets one (older records have neither).
    const stop = levelAt(cells, h.stopLoss);
    const target = levelAt(cells, h.takeProfit);
    if (stop !== null) trade.stopLoss = stop;
    if (target !== null) trade.takeProfit = target;
  }
  if (rules.link !== undefined && side !== "") out.takeDeal(trade, cells, rules.link(cells, section, side));
  else out.take(trade, cells);
}
