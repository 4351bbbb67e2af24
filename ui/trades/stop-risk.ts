// The planned risk of an operation: the amount the trader typed ("Risque prévu"), else the loss its
// stop stood for, derived from the report's stop: distance to the stop × volume × value of the
// contract, in the account's currency. Pure; the journal and the results read the same figure.
import { contractOf, moveValue } from "./contracts";

export interface StopFacts {
  kind: string;
  symbol: string;
  side: string;
  entry?: number | null;
  lots?: number;
  risk?: unknown;
  stopLoss?: number | null;
}

/** The loss at the stop, or why none can be derived from it. */
export type StopRisk = { amount: number; reason: null } | { amount: null; reason: string };

const NONE = (reason: string): StopRisk => ({ amount: null, reason });

/** The loss that the operation's stop stood for; null when it has no stop. */
export function riskAtStop(trade: StopFacts, currency: string): StopRisk | null {
  const stop = trade.stopLoss;
  if (typeof stop !== "number" || !(stop > 0) || trade.kind !== "close") return null;
  const { entry, lots } = trade;
  if (entry === undefined || entry === null || !(entry > 0) || lots === undefined || !(lots > 0))
    return NONE("Pas de risque dérivé du stop : le prix d’entrée n’est pas connu.");
  const distance = trade.side === "buy" ? entry - stop : trade.side === "sell" ? stop - entry : NaN;
  if (!(distance > 0))
    return NONE("Pas de risque dérivé du stop : il est au prix d’entrée ou du côté du gain (stop suiveur).");
  const contract = contractOf(trade.symbol);
  if (contract === null)
    return NONE(
      `Pas de risque dérivé du stop : ${trade.symbol} n’est pas dans la table des contrats. Saisis le risque prévu.`,
    );
  const perLot = moveValue(contract, distance, stop, currency);
  if (perLot === null)
    return NONE(
      `Pas de risque dérivé du stop : la valeur de ${trade.symbol} en ${currency} n’est pas connue. Saisis le risque prévu.`,
    );
  return { amount: perLot * lots, reason: null };
}

/** The typed amount when there is one, else the loss at the stop; NaN without either. */
export function plannedRisk(trade: StopFacts, currency: string | undefined): number {
  const typed = trade.risk;
  if (typeof typed === "number" && Number.isFinite(typed) && typed > 0) return typed;
  if (currency === undefined || trade.stopLoss === undefined || trade.stopLoss === null) return NaN;
  const amount = riskAtStop(trade, currency)?.amount ?? null;
  return amount !== null && Number.isFinite(amount) && amount > 0 ? amount : NaN;
}

/** Each account's currency, by account id. */
export function currenciesOf(accounts: readonly { id: string; currency?: string }[]): Map<string, string> {
  const currencies = new Map<string, string>();
  for (const account of accounts)
    if (account.currency !== undefined) currencies.set(account.id, account.currency);
  return currencies;
}

/** Closes with a stop among the operations [lo, hi) of a timeline. */
export function stopCount(stops: Uint8Array, closes: Uint8Array, lo: number, hi: number): number {
  let count = 0;
  for (let i = lo; i < hi; i++) count += (stops[i] as number) & (closes[i] as number);
  return count;
}
