// Small texts shared by the price areas (watchlist, ticker strip). Pure, no DOM.
import type { Quote } from "./provider";

/** True when a quote counts as rising: a change of zero counts as up. */
export function isUp(quote: Quote): boolean {
  return quote.change >= 0;
}

/** A percentage with a decimal point and two decimals, with a plus sign when `plus` holds. */
export function percentText(pct: number, plus: boolean): string {
  if (!Number.isFinite(pct)) return "—";
  const fixed = pct.toFixed(2);
  return `${plus && !fixed.startsWith("-") ? "+" : ""}${fixed}%`;
}

/**
 * The first sentence of a provider error, with its full stop (added when missing); a dot inside a
 * word or number ("v2.1") does not end the sentence. No error gives "Aucun provider branché.".
 */
export function firstSentence(error: string | null | undefined): string {
  const text = (error ?? "").trim();
  if (text === "") return "Aucun provider branché.";
  const end = /\.(\s|$)/.exec(text);
  return end ? text.slice(0, end.index + 1) : `${text}.`;
}
