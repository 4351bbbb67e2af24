// Small texts shared by the price areas (watchlist, ticker strip). Pure, no DOM.
import { formatNumber } from "../shell/helpers";
import type { Quote } from "./provider";

/** True when a quote counts as rising: a change of zero counts as up. */
export function isUp(quote: Quote): boolean {
  return quote.change >= 0;
}

/**
 * A percentage written as French: two decimals after a comma, then a narrow no-break space and
 * "%" ("+0,22 %"), with a plus sign when `plus` holds and the rounded figure is not negative.
 * Not finite gives "—".
 */
export function percentText(pct: number, plus: boolean): string {
  const figure = formatNumber(pct, 2);
  if (!Number.isFinite(pct)) return figure;
  return `${plus && !figure.startsWith("-") ? "+" : ""}${figure}\u202f%`;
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
