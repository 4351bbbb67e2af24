// "Demander une copie": a request to copy a signal at a fixed 1 % risk. A request is never an
// execution; it is sent once per submission, never retried, and shown as filed only when the
// hub answered without failure.
import { errorMessage, escapeHtml, formatMoney, formatNumber, nounFor, showToast } from "../shell/helpers";
import { failureHtml, showFailureToast } from "../shell/failure-text";
import { loadHubRecord } from "../shell/hub-record";
import { copyRequestBody, copySizing, type CopySizing } from "./copy-request";
import { badgeHtml, isNumber, textOf } from "./format";
import { vip } from "./state";

export const COPY_TRADE_PATH = "/api/vaza/copy-trade";

const euros = (value: unknown) => formatMoney(value, "EUR");

function line(label: string, value: string, mono = false): string {
  return `<div><span>${escapeHtml(label)}</span><strong${mono ? ' class="mono"' : ""}>${escapeHtml(value)}</strong></div>`;
}

function previewHtml(sizing: CopySizing): string {
  return `<p class="eyebrow">DIMENSIONNEMENT PROPOSÉ</p>
    <div class="lot-value">${escapeHtml(formatNumber(sizing.lots))}<small>${nounFor(sizing.lots, "lot", "lots")}</small></div>
    <div class="result-lines">
      ${line("Risque (1 % du capital)", euros(sizing.risk))}
      ${line("Capital de référence", sizing.capital > 0 ? euros(sizing.capital) : "—")}
    </div>
    <p class="footnote">Même règle que le site : 1 % du capital en risque, 0,01 lot par tranche de 1 000 €. Spécifications broker et slippage non inclus.</p>`;
}

export function filedHtml(answer: Record<string, unknown>, sizing: CopySizing): string {
  const statut = textOf(answer.statut);
  const heading =
    statut === "EN_FILE_SITE" ? "Déposée dans la file desk canonique" : "Déposée dans la file locale du hub";
  const lots = isNumber(answer.lots) ? answer.lots : sizing.lots;
  const risk = isNumber(answer.risque_eur) ? answer.risque_eur : sizing.risk;
  return `<p class="eyebrow">DEMANDE ENREGISTRÉE</p>
    <h2>${heading}</h2>
    <div class="result-lines">
      ${line("Statut", statut || "EN_FILE")}
      ${line("Ordre", textOf(answer.order_id) || "—", true)}
      ${line("Volume proposé", `${formatNumber(lots)} ${nounFor(lots, "lot", "lots")} · risque ${euros(risk)}`)}
      ${line("File", textOf(answer.queue) || "—", true)}
    </div>
    <div class="notice">${escapeHtml(textOf(answer.note))}</div>
    <p class="footnote">Aucune exécution automatique : le desk confirme chaque demande. Retrouve le suivi dans « Mes copies » (quand la DB site est accessible).</p>`;
}

function refusedHtml(message: string): string {
  return `<p class="eyebrow">DEMANDE NON ENREGISTRÉE</p>
    <div class="notice error"><strong>Le hub n'a pas pu déposer la demande.</strong>
      <p>${failureHtml(message)}</p>
      <p class="footnote">Aucun succès n'est simulé : réessaie quand le hub est joignable, ou fais la demande depuis le site VIP.</p></div>`;
}

function fieldValue(form: HTMLFormElement, name: string): string {
  const control = form.elements.namedItem(name);
  return control instanceof HTMLInputElement || control instanceof HTMLSelectElement ? control.value : "";
}

export function showRequest(content: HTMLElement): void {
  const option = (value: string, label: string) =>
    `<option value="${value}"${vip.form.sens === value ? " selected" : ""}>${label}</option>`;
  content.innerHTML = `<div class="two-columns">
    <form id="vip-copy-form" class="panel" novalidate>
      <div class="panel-head"><h2>Demander une copie</h2>${badgeHtml("neutral", "Risque fixe 1 %")}</div>
      <div class="form-grid">
        <div class="field"><label for="vip-copy-symbole">Instrument</label>
          <input id="vip-copy-symbole" name="symbole" type="text" maxlength="20" autocomplete="off" placeholder="Ex. NAS100, XAUUSD" value="${escapeHtml(vip.form.symbole)}">
          <small>Le symbole exact du signal à copier.</small></div>
        <div class="field"><label for="vip-copy-sens">Sens</label>
          <select id="vip-copy-sens" name="sens">${option("buy", "Achat")}${option("sell", "Vente")}</select></div>
        <div class="field"><label for="vip-copy-capital">Capital de référence (EUR)</label>
          <input id="vip-copy-capital" name="capital" type="text" data-amount inputmode="decimal" autocomplete="off" value="${escapeHtml(vip.form.capital)}">
          <small>Sert à dimensionner la copie à 1 % de risque.</small></div>
        <div class="field"><label for="vip-copy-trade-id">Référence du signal · facultatif</label>
          <input id="vip-copy-trade-id" name="trade_id" type="text" maxlength="80" autocomplete="off" placeholder="Ex. vardo-123">
          <small>Identifiant du signal si tu copies une publication précise.</small></div>
      </div>
      <div class="button-row"><button type="submit" class="button primary" id="vip-copy-submit"${vip.submitting ? " disabled" : ""}>Envoyer ma demande</button></div>
      <p class="footnote">Une demande n'est JAMAIS une exécution : elle est déposée dans la file du desk, qui confirme la préparation puis l'exécution. Statut suivi dans « Mes copies ».</p>
    </form>
    <section id="vip-copy-result" class="result-panel" aria-live="polite"></section>
  </div>`;

  const form = content.querySelector<HTMLFormElement>("#vip-copy-form");
  const result = content.querySelector<HTMLElement>("#vip-copy-result");
  if (!form || !result) return;
  const preview = () => {
    vip.form = {
      symbole: fieldValue(form, "symbole"),
      sens: fieldValue(form, "sens"),
      capital: fieldValue(form, "capital"),
    };
    result.innerHTML = previewHtml(copySizing(vip.form.capital));
  };
  form.addEventListener("input", preview);
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    void submit(form, result);
  });
  preview();
}

async function submit(form: HTMLFormElement, result: HTMLElement): Promise<void> {
  if (vip.submitting) return;
  const sizing = copySizing(fieldValue(form, "capital"));
  if (!(sizing.capital >= 1)) {
    showToast("Renseigne un capital de référence valide (minimum 1 €).", "error");
    return;
  }
  const body = copyRequestBody(
    {
      symbole: fieldValue(form, "symbole"),
      sens: fieldValue(form, "sens"),
      tradeId: fieldValue(form, "trade_id"),
    },
    sizing,
    vip.memberId,
  );
  vip.submitting = true;
  setSubmitDisabled(true);
  try {
    const record = await loadHubRecord(COPY_TRADE_PATH, { refused: "Le hub a refusé la demande.", body });
    // The panel is written only while it is still shown; the toast tells the outcome anyway.
    if (result.isConnected) result.innerHTML = filedHtml(record, sizing);
    showToast("Demande de copie enregistrée dans la file du desk.");
  } catch (error) {
    const message = errorMessage(error);
    if (result.isConnected) result.innerHTML = refusedHtml(message);
    showFailureToast(message);
  } finally {
    vip.submitting = false;
    setSubmitDisabled(false);
  }
}

/** The submit button shown now (the tab may have been drawn again meanwhile). */
function setSubmitDisabled(disabled: boolean): void {
  const button = document.getElementById("vip-copy-submit");
  if (button instanceof HTMLButtonElement) button.disabled = disabled;
}
