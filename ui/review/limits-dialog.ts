// The limits of one account, as a funded-account programme sets them: daily loss, maximum
// drawdown (static or trailing), profit target, minimum number of trading days. All optional.
import { errorMessage, escapeHtml, openDialog, showToast } from "../shell/helpers";
import { parseAmount } from "../readers/amount";
import { type AccountLimits, limitsOf } from "../store/review-record";
import { setAccountLimits } from "../store/review-edits";
import { dispatch, getState } from "../store/state";

const LABELS = {
  dailyLoss: "Perte journalière maximale",
  maxDrawdown: "Repli maximal",
  profitTarget: "Objectif de profit",
  minTradingDays: "Jours de trading minimum",
} as const;

export function msgBadLimit(label: string): string {
  return `« ${label} » doit être un montant supérieur à 0, ou rester vide.`;
}
export const MSG_BAD_DAYS =
  "« Jours de trading minimum » doit être un nombre entier de jours, ou rester vide.";

/** An optional amount above 0 as typed in French or with a point; empty gives null. */
export function readLimit(text: string, label: string): number | null {
  if (text.trim() === "") return null;
  const value = parseAmount(text);
  if (value === null || !Number.isFinite(value) || value <= 0) throw new Error(msgBadLimit(label));
  return value;
}

export function readDays(text: string): number | null {
  const t = text.trim();
  if (t === "") return null;
  if (!/^\d{1,4}$/.test(t) || Number(t) < 1) throw new Error(MSG_BAD_DAYS);
  return Number(t);
}

/** The limits typed in the form; throws the message of the first unreadable field. */
export function readLimitsForm(fields: Record<keyof typeof LABELS | "drawdownMode", string>): AccountLimits {
  return {
    dailyLoss: readLimit(fields.dailyLoss, LABELS.dailyLoss),
    maxDrawdown: readLimit(fields.maxDrawdown, LABELS.maxDrawdown),
    drawdownMode: fields.drawdownMode === "trailing" ? "trailing" : "static",
    profitTarget: readLimit(fields.profitTarget, LABELS.profitTarget),
    minTradingDays: readDays(fields.minTradingDays),
  };
}

function shown(value: number | null): string {
  return value === null ? "" : String(value).replace(".", ",");
}

export function openAccountLimits(accountId: string): void {
  const account = getState().workspace.accounts.find((a) => a.id === accountId);
  if (!account) return;
  const limits = limitsOf(account);
  const c = escapeHtml(account.currency);
  const amount = (name: keyof typeof LABELS, placeholder: string, value: number | null, hint: string) =>
    `<label class="field"><span>${LABELS[name]} (${c}) · facultatif</span>
    <input name="${name}" data-amount inputmode="decimal" autocomplete="off" placeholder="${placeholder}" value="${escapeHtml(shown(value))}">
    <small class="muted">${hint}</small></label>`;
  const trailing = limits?.drawdownMode === "trailing";
  const dialog = openDialog(`
<div class="eyebrow">LIMITES DU COMPTE</div>
<h2>${escapeHtml(account.name)}</h2>
<p>Les règles de ton programme de financement, en montants du compte. Mes résultats montre où tu en es et marque les jours qui en ont atteint une.</p>
<form id="limits-form" novalidate>
  ${amount("dailyLoss", "Ex. 500", limits?.dailyLoss ?? null, "Perte réalisée d’une journée à ne pas atteindre, mesurée au plus bas de la journée.")}
  <div class="form-grid">
  ${amount("maxDrawdown", "Ex. 1000", limits?.maxDrawdown ?? null, "Perte depuis le départ, ou depuis le plus haut atteint.")}
  <label class="field"><span>Mesure du repli</span>
    <select name="drawdownMode"><option value="static"${trailing ? "" : " selected"}>Depuis le départ</option><option value="trailing"${trailing ? " selected" : ""}>Depuis le plus haut (suiveur)</option></select></label>
  </div>
  <div class="form-grid">
  ${amount("profitTarget", "Ex. 1000", limits?.profitTarget ?? null, "Résultat réalisé à atteindre.")}
  <label class="field"><span>${LABELS.minTradingDays} · facultatif</span>
    <input name="minTradingDays" inputmode="numeric" autocomplete="off" placeholder="Ex. 4" value="${escapeHtml(shown(limits?.minTradingDays ?? null))}">
    <small class="muted">Jours avec au moins une opération.</small></label>
  </div>
  <div class="button-row"><button type="submit" class="button primary">Enregistrer les limites</button></div>
</form>
<p class="footnote">Seuls les résultats réalisés importés sont connus : une perte latente revenue avant la clôture n’apparaît pas.</p>`);
  const form = dialog.querySelector<HTMLFormElement>("#limits-form");
  const mode = form?.elements.namedItem("drawdownMode") as HTMLSelectElement | null;
  if (mode) mode.value = trailing ? "trailing" : "static";
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    const value = (name: string) =>
      (form.elements.namedItem(name) as HTMLInputElement | HTMLSelectElement).value;
    let next: AccountLimits;
    try {
      next = readLimitsForm({
        dailyLoss: value("dailyLoss"),
        maxDrawdown: value("maxDrawdown"),
        drawdownMode: value("drawdownMode"),
        profitTarget: value("profitTarget"),
        minTradingDays: value("minTradingDays"),
      });
    } catch (error) {
      showToast(errorMessage(error), "error");
      return;
    }
    dispatch(setAccountLimits(accountId, next)).then(
      () => {
        dialog.close();
        showToast("Limites du compte enregistrées.");
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
  form?.querySelector<HTMLInputElement>('input[name="dailyLoss"]')?.focus();
}
