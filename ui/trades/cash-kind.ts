// The kind of a cash movement as the report names it, and how the journal writes it. A movement
// read before kinds were kept (or whose kind the report does not tell) keeps the generic name.
import type { Trade } from "../store/workspace";

export const CASH_KINDS = [
  "deposit",
  "withdrawal",
  "financing",
  "interest",
  "dividend",
  "credit",
  "correction",
] as const;
export type CashKind = (typeof CASH_KINDS)[number];

export const CASH_MOVEMENT = "Mouvement de fonds";

const LABELS: Readonly<Record<CashKind, string>> = {
  deposit: "Dépôt",
  withdrawal: "Retrait",
  financing: "Financement",
  interest: "Intérêts",
  dividend: "Dividende",
  credit: "Crédit",
  correction: "Correction",
};

export function isCashKind(value: unknown): value is CashKind {
  return typeof value === "string" && Object.hasOwn(LABELS, value);
}

/** The French name of a cash kind; an unknown or absent one is a plain movement of funds. */
export function cashKindLabel(kind: string | undefined): string {
  return isCashKind(kind) ? LABELS[kind] : CASH_MOVEMENT;
}

/** What the journal shows in an operation's instrument cell: the kind of a cash row, else its symbol. */
export function shownInstrument(trade: Pick<Trade, "kind" | "symbol" | "cashKind">): string {
  return trade.kind === "cash" ? cashKindLabel(trade.cashKind) : trade.symbol;
}
