// The planned risk of an operation ("Risque prévu"): an optional amount in account money, typed in
// the trade detail or saved from the position size calculator; without one, the loss at the
// report's stop stands for it. R-multiples divide a close's net by it.
import { parseAmount } from "../readers/amount";
import { escapeHtml, formatMoney } from "../shell/helpers";
import type { StopRisk } from "../trades/stop-risk";

export const MSG_BAD_RISK = "Le risque prévu doit être un montant positif, ou rester vide.";

/** The typed amount: null when empty; throws MSG_BAD_RISK for anything but an amount above 0. */
export function readRisk(text: string): number | null {
  if (text.trim() === "") return null;
  const value = parseAmount(text);
  if (value === null || !Number.isFinite(value) || value <= 0) throw new Error(MSG_BAD_RISK);
  return value;
}

/** What the field says of the stop: the risk derived from it, or why there is none. */
function stopNote(typed: boolean, atStop: StopRisk | null, currency: string): string {
  if (atStop === null) return "";
  if (atStop.amount === null) return `<br>${escapeHtml(atStop.reason)}`;
  const amount = escapeHtml(formatMoney(atStop.amount, currency));
  return typed
    ? `<br>Au stop du rapport, le risque serait de ${amount} : ton montant saisi le remplace. Vide le champ pour revenir au risque dérivé du stop.`
    : `<br>Dérivé du stop : ${amount} (écart au stop × volume × taille du contrat). Saisis un montant pour le remplacer.`;
}

/** The detail dialog's field, holding the stored amount; `atStop`, the loss at the report's stop. */
export function riskFieldHtml(
  risk: number | null | undefined,
  currency: string,
  atStop: StopRisk | null = null,
): string {
  const typed = typeof risk === "number";
  const value = typed ? String(risk) : "";
  const placeholder =
    !typed && atStop?.amount != null ? String(Math.round(atStop.amount * 100) / 100) : "Ex. 50";
  return `<label class="field"><span>Risque prévu (${escapeHtml(currency)}) · facultatif</span>
    <input name="risk" data-amount inputmode="decimal" autocomplete="off" placeholder="${escapeHtml(placeholder)}" value="${escapeHtml(value)}">
    <small class="muted">Ce que tu acceptais de perdre au stop. Sert aux multiples de R dans Mes résultats.${stopNote(typed, atStop, currency)}</small></label>`;
}
