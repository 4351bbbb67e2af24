// The kind of a cash row, read from what the report writes: MT5 names it in the deal's type
// ("balance", "credit", "correction", "interest"…), MT4 writes every one as "balance" and says
// what it is in the comment ("Deposit", "Withdrawal", "Financing", "ADJUSTMENT"…). A balance row
// whose comment names nothing known is a deposit or a withdrawal by its sign, as MetaTrader's own
// "Deposit/Withdrawal" total counts it.
import { parseAmount } from "../readers/amount";
import { parseReportDate } from "../readers/date";
import type { CashKind } from "../trades/cash-kind";

/** Type words of cash rows that name their kind; null: a balance row, told by comment or sign. */
const TYPE_KINDS: ReadonlyMap<string, CashKind | null> = new Map<string, CashKind | null>([
  ["balance", null],
  ["solde", null],
  ["deposit", "deposit"],
  ["depot", "deposit"],
  ["withdrawal", "withdrawal"],
  ["retrait", "withdrawal"],
  ["credit", "credit"],
  ["bonus", "credit"],
  ["correction", "correction"],
  ["interest", "interest"],
  ["dividend", "dividend"],
]);

/** Type words of the cash rows that no kind above names (MT5's charges, commissions and taxes). */
const OTHER_CASH_TYPES: readonly string[] = ["charge", "commission", "tax"];

/** Words of a comment, by the start of a word (accents and case dropped), first match wins. */
const COMMENT_KINDS: readonly [RegExp, CashKind][] = [
  [/\b(withdraw|retrait|retiro|auszahlung)/, "withdrawal"],
  [/\b(deposit|depot|deposito|einzahlung)/, "deposit"],
  [/\b(financing|financement|rollover)/, "financing"],
  [/\b(interest|interet|interes)/, "interest"],
  [/\b(dividend)/, "dividend"],
  [/\b(credit|bonus)/, "credit"],
  [/\b(adjustment|ajustement|correction|compensation)/, "correction"],
];

/** The type words that make a row a cash movement. */
export const CASH_TYPE_WORDS: readonly string[] = [...TYPE_KINDS.keys(), ...OTHER_CASH_TYPES];

function commentOf(cells: readonly string[], sideColumn: number | undefined): string {
  const words: string[] = [];
  for (let i = 0; i < cells.length; i++) {
    if (i === sideColumn) continue;
    const cell = (cells[i] ?? "").trim();
    if (cell === "" || parseAmount(cell) !== null || parseReportDate(cell) !== null) continue;
    words.push(cell);
  }
  return words.join(" ");
}

/**
 * The kind of a cash row of type `typeWord` (normalised), from its cells (the comment is every
 * text cell other than the type) and its net; undefined when the report does not tell.
 */
export function cashKindOf(
  typeWord: string,
  cells: readonly string[],
  sideColumn: number | undefined,
  net: number,
): CashKind | undefined {
  const named = TYPE_KINDS.get(typeWord);
  if (named) return named;
  if (named === undefined) return undefined;
  const comment = commentOf(cells, sideColumn)
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
  for (const [pattern, kind] of COMMENT_KINDS) if (pattern.test(comment)) return kind;
  if (net > 0) return "deposit";
  if (net < 0) return "withdrawal";
  return undefined;
}
