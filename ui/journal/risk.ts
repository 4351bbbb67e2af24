// The planned risk of an operation ("Risque prévu"): an optional amount in account money, typed in
// the trade detail or saved from the position size calculator. R-multiples divide a close's net
// by it.
import { parseAmount } from "../readers/amount";
import { escapeHtml } from "../shell/helpers";

export const MSG_BAD_RISK = "Le risque prévu doit être un montant positif, ou rester vide.";

/** The typed amount: null when empty; throws MSG_BAD_RISK for anything but an amount above 0. */
export function readRisk(text: string): number | null {
  if (text.trim() === "") return null;
  const value = parseAmount(text);
  if (value === null || !Number.isFinite(value) || value <= 0) throw new Error(MSG_BAD_RISK);
  return value;
}

/** The detail dialog's field, holding the stored amount. */
export function riskFieldHtml(risk: number | null | undefined, currency: string): string {
  const value = typeof risk === "number" ? String(risk) : "";
  return `<label class="field"><span>Risque prévu (${escapeHtml(currency)}) · facultatif</span>
    <input name="risk" inputmode="decimal" autocomplete="off" placeholder="Ex. 50" value="${escapeHtml(value)}">
    <small class="muted">Ce que tu acceptais de perdre au stop. Sert aux multiples de R dans Mes résultats.</small></label>`;
}
