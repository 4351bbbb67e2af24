// "Comptes & imports": the accounts that reports are imported into, the active one, and the
// history of imports.
import {
  buttonHtml,
  emptyStateHtml,
  errorMessage,
  escapeHtml,
  nounFor,
  formatNumber,
  iconSvg,
  linkButtonHtml,
  openDialog,
  setPageActions,
  showToast,
} from "../shell/helpers";
import type { View } from "../shell/view";
import { ACCOUNT_TYPES, type Account, type AccountType, CURRENCIES, type Currency } from "../store/workspace";
import { dispatch, getState } from "../store/state";
import { addAccount, selectAccount as selectAccountEdit } from "../store/workspace-edits";
import { newUuid } from "../store/uuid";
import { openDeleteAccount, openRenameAccount, openUndoImport } from "./account-dialogs";
import { openAccountLimits } from "../review/limits-dialog";
import { openServerClock } from "./server-clock-dialog";
import { importSummaryButtonHtml, openImportSummary } from "./import-summary-dialog";
import { bindClockField, clockFieldHtml, readClockField, serverClockLabel } from "../shell/clock-field";

const TYPE_BADGES: Record<AccountType, { text: string; cls: string }> = {
  real: { text: "Compte réel", cls: "gold" },
  demo: { text: "Démo", cls: "neutral" },
  prop: { text: "Prop firm", cls: "neutral" },
};

const TYPE_LABELS: Record<AccountType, string> = { real: "Réel", demo: "Démo", prop: "Prop firm" };

function closeCounts(): Map<string, number> {
  const counts = new Map<string, number>();
  for (const trade of getState().workspace.trades) {
    if (trade.kind === "close") counts.set(trade.accountId, (counts.get(trade.accountId) ?? 0) + 1);
  }
  return counts;
}

function accountCardHtml(account: Account, selected: boolean, count: number): string {
  const badge = TYPE_BADGES[account.type] ?? TYPE_BADGES.demo;
  const broker = account.broker === "" ? "Courtier non renseigné" : account.broker;
  return `
<article class="panel account-card${selected ? " selected" : ""}">
  <div class="panel-head">${iconSvg("wallet")}<span class="badge ${badge.cls}">${badge.text}</span></div>
  <h3>${escapeHtml(account.name)}</h3>
  <p>${escapeHtml(broker)} · ${escapeHtml(account.currency)}</p>
  <p class="muted account-clock">Heure du serveur : ${escapeHtml(serverClockLabel(account.serverClock ?? ""))}</p>
  <div class="account-count">${formatNumber(count, 0)}</div>
  <small>${nounFor(count, "clôture importée", "clôtures importées")}</small>
  <div class="button-row">
    <button type="button" class="button compact" data-account="${escapeHtml(account.id)}">${
      selected ? "Compte sélectionné" : "Utiliser ce compte"
    }</button>
    <button type="button" class="button compact" data-rename="${escapeHtml(account.id)}">Renommer</button>
    <button type="button" class="button compact" data-limits="${escapeHtml(account.id)}">Limites</button>
    <button type="button" class="button compact" data-server-clock="${escapeHtml(account.id)}">Heure du serveur</button>
    <button type="button" class="button compact" data-delete-account="${escapeHtml(account.id)}">Supprimer</button>
  </div>
</article>`;
}

/** "2026-01-05 09:30 UTC" for "2026-01-05T09:30:12.345Z". */
export function importTimeLabel(at: unknown): string {
  return `${String(at ?? "")
    .slice(0, 16)
    .replace("T", " ")} UTC`;
}

/** A stored count in French ("2 215"); anything else shown as it was stored. */
function count(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? formatNumber(value, 0) : String(value ?? "");
}

function importHistoryHtml(): string {
  const { imports, accounts } = getState().workspace;
  const head = '<div class="panel-head"><h2>Historique des imports</h2></div>';
  if (imports.length === 0) {
    return `<section class="panel">${head}${emptyStateHtml(
      "Aucun rapport importé",
      "Les fichiers ajoutés dans le journal apparaîtront ici.",
      linkButtonHtml("journal", "Importer un rapport"),
    )}</section>`;
  }
  const names = new Map(accounts.map((account) => [account.id, account.name]));
  let rows = "";
  for (let i = imports.length - 1; i >= 0; i--) {
    // Import records are kept as they were stored; read them defensively.
    const record = (imports[i] ?? {}) as unknown as Record<string, unknown>;
    const accountId = typeof record.accountId === "string" ? record.accountId : "";
    const undo =
      typeof record.id === "string"
        ? `<button type="button" class="button compact" data-undo="${escapeHtml(record.id)}">Annuler l’import</button>`
        : "";
    rows +=
      `<tr><td>${escapeHtml(record.file)}</td><td>${escapeHtml(names.get(accountId) ?? "")}</td>` +
      `<td class="nowrap">${escapeHtml(importTimeLabel(record.at))}</td>` +
      `<td class="numeric">${escapeHtml(count(record.added))}</td>` +
      `<td class="numeric">${escapeHtml(count(record.duplicates))} / ${escapeHtml(count(record.conflicts))}</td>` +
      `<td class="numeric">${escapeHtml(count(record.rejected))}</td><td>${importSummaryButtonHtml(record)}${undo}</td></tr>`;
  }
  return `<section class="panel">${head}<div class="table-wrap"><table class="imports-table">
<thead><tr><th>Rapport</th><th>Compte</th><th>Date</th><th class="numeric">Ajoutées</th><th class="numeric">Doublons / conflits</th><th class="numeric">Exclues</th><th><span class="visually-hidden">Action</span></th></tr></thead>
<tbody>${rows}</tbody></table></div></section>`;
}

export function renderAccounts(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  setPageActions(buttonHtml("Ajouter un compte", "add-account", true, "wallet"));
  document.getElementById("add-account")?.addEventListener("click", openAddAccount);

  const { accounts, selectedAccount } = getState().workspace;
  if (accounts.length === 0) {
    body.innerHTML = emptyStateHtml(
      "Tes comptes, bien séparés",
      "Crée un espace par compte et par devise. Aucun identifiant de connexion MetaTrader n’est demandé.",
      buttonHtml("Ajouter mon premier compte", "first-account", true),
    );
    body.querySelector("#first-account")?.addEventListener("click", openAddAccount);
    return;
  }
  const counts = closeCounts();
  body.innerHTML =
    `<div class="account-grid">${accounts
      .map((account) => accountCardHtml(account, account.id === selectedAccount, counts.get(account.id) ?? 0))
      .join("")}</div>` + importHistoryHtml();
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-account]")) {
    button.addEventListener("click", () => void selectAccount(button.dataset.account ?? ""));
  }
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-rename]")) {
    button.addEventListener("click", () => openRenameAccount(button.dataset.rename ?? ""));
  }
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-limits]")) {
    button.addEventListener("click", () => openAccountLimits(button.dataset.limits ?? ""));
  }
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-server-clock]")) {
    button.addEventListener("click", () => openServerClock(button.dataset.serverClock ?? ""));
  }
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-delete-account]")) {
    button.addEventListener("click", () => openDeleteAccount(button.dataset.deleteAccount ?? ""));
  }
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-undo]")) {
    button.addEventListener("click", () => openUndoImport(button.dataset.undo ?? ""));
  }
  for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-summary]")) {
    button.addEventListener("click", () => openImportSummary(button.dataset.summary ?? ""));
  }
}

/** "Comptes & imports" in the page body, drawn again after every change of the workspace. */
export const accountsView: View = {
  mount: (el) => renderAccounts(el),
  update: ({ before, after }) => {
    if (before.workspace !== after.workspace) renderAccounts();
  },
};

async function selectAccount(id: string): Promise<void> {
  try {
    await dispatch(selectAccountEdit(id));
  } catch (error) {
    showToast(errorMessage(error), "error");
    return;
  }
  showToast("Compte sélectionné.");
}

function optionsHtml(values: readonly { value: string; label: string }[]): string {
  return values
    .map((option) => `<option value="${escapeHtml(option.value)}">${escapeHtml(option.label)}</option>`)
    .join("");
}

export function openAddAccount(): void {
  const dialog = openDialog(`
<div class="eyebrow">NOUVEL ESPACE DE SUIVI</div>
<h2>Ajouter un compte</h2>
<p>Choisis un nom qui te permet de le reconnaître, sans mot de passe ni numéro de connexion.</p>
<form id="account-form" novalidate>
  <label class="field"><span>Nom du compte</span>
    <input name="name" required maxlength="80" placeholder="Ex. Compte principal" autocomplete="off" /></label>
  <label class="field"><span>Courtier · facultatif</span>
    <input name="broker" maxlength="80" placeholder="Nom du courtier" autocomplete="off" /></label>
  <div class="form-grid">
    <label class="field"><span>Devise du rapport</span>
      <select name="currency">${optionsHtml(CURRENCIES.map((c) => ({ value: c, label: c })))}</select></label>
    <label class="field"><span>Type de compte</span>
      <select name="type">${optionsHtml(ACCOUNT_TYPES.map((t) => ({ value: t, label: TYPE_LABELS[t] })))}</select></label>
  </div>
  ${clockFieldHtml("account-clock", "")}
  <div class="button-row"><button type="submit" class="button primary">Créer cet espace</button></div>
</form>`);
  const form = dialog.querySelector<HTMLFormElement>("#account-form");
  bindClockField(dialog, "account-clock");
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    void submitAccount(form, dialog);
  });
  form?.querySelector<HTMLInputElement>('input[name="name"]')?.focus();
}

async function submitAccount(form: HTMLFormElement, dialog: HTMLDialogElement): Promise<void> {
  const data = new FormData(form);
  const name = String(data.get("name") ?? "").trim();
  if (name === "") return;
  const currency = String(data.get("currency") ?? "");
  const type = String(data.get("type") ?? "");
  let serverClock: string;
  try {
    serverClock = readClockField(form, "account-clock");
  } catch (error) {
    showToast(errorMessage(error), "error");
    return;
  }
  const account: Account = {
    id: newUuid(),
    name: name.slice(0, 80),
    broker: String(data.get("broker") ?? "")
      .trim()
      .slice(0, 80),
    currency: ((CURRENCIES as readonly string[]).includes(currency) ? currency : "USD") as Currency,
    type: ((ACCOUNT_TYPES as readonly string[]).includes(type) ? type : "real") as AccountType,
    initialBalance: null,
    ...(serverClock === "" ? {} : { serverClock }),
  };
  try {
    await dispatch(addAccount(account));
  } catch (error) {
    showToast(errorMessage(error), "error");
    return;
  }
  dialog.close();
  showToast("Compte ajouté. Tu peux importer son historique.");
}
