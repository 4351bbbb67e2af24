// The French names of the account limits, shared by the dialog, the results and the day page.
import type { BreachKind } from "./limits";

export const BREACH_NAMES: Record<BreachKind, string> = {
  daily: "limite de perte journalière",
  drawdown: "limite de repli maximal",
};

/** "Limite de perte journalière atteinte", or both limits, agreeing in number. */
export function breachSentence(breaches: readonly BreachKind[]): string {
  const names = breaches.map((b) => BREACH_NAMES[b]).join(" et ");
  const text = `${names} ${breaches.length > 1 ? "atteintes" : "atteinte"}`;
  return text.charAt(0).toUpperCase() + text.slice(1);
}
