// The words that MetaTrader writes in every language in the type cells of all its tables, and the
// short rows that end a table.
import { CASH_TYPE_WORDS } from "./cash-kind";
import { normalizeHeader } from "./columns";

export const BUY_WORDS: ReadonlySet<string> = new Set(["buy", "achat"]);
export const SELL_WORDS: ReadonlySet<string> = new Set(["sell", "vente"]);
/** Type words of cash movements, in every table (see cash-kind.ts for the kind each names). */
export const CASH_WORDS: ReadonlySet<string> = new Set(CASH_TYPE_WORDS);

/** A type or direction cell compared as a header title is: accents, case and punctuation dropped. */
export const normalizeWord = normalizeHeader;

/**
 * A row of at most two cells ends a table: a title, a spacer, a summary line. Statements also
 * write comment lines under a trade as two cells spanning the whole table; those keep it open.
 */
export function isShortRow(cells: readonly string[], count: number): boolean {
  return cells.length <= 2 && count <= 2;
}
