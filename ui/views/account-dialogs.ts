// The account and import dialogs of "Comptes & imports": renaming and deleting an account,
// undoing an import. Each dispatches its named edit; the view redraws from the change.
import { buttonHtml, countLabel, errorMessage, escapeHtml, openDialog, showToast } from "../shell/helpers";
import { accountCounts, planImportUndo } from "../store/edits";
import { rowsComingBack } from "../store/position-swap";
import { type Edit, dispatch, getState } from "../store/state";
import { MSG_IMPORT_GONE, nameAccount, removeAccount, revertImport } from "../store/workspace-edits";
import { downloadBackup } from "./settings";

export { MSG_IMPORT_GONE };

/** Dispatches, then closes the dialog and says so; a refusal is shown and the dialog stays open. */
async function commitFromDialog(edit: Edit, dialog: HTMLDialogElement, done: string): Promise<void> {
  try {
    await dispatch(edit);
  } catch (error) {
    showToast(errorMessage(error), "error");
    return;
  }
  dialog.close();
  showToast(done);
}

export function openRenameAccount(accountId: string): void {
  const account = getState().workspace.accounts.find((a) => a.id === accountId);
  if (!account) return;
  const dialog = openDialog(`
<div class="eyebrow">COMPTE</div>
<h2>Renommer ce compte</h2>
<form id="rename-form" novalidate>
  <label class="field"><span>Nom du compte</span>
    <input name="name" required maxlength="80" autocomplete="off" value="${escapeHtml(account.name)}" /></label>
  <div class="button-row"><button type="submit" class="button primary">Renommer</button></div>
</form>`);
  const form = dialog.querySelector<HTMLFormElement>("#rename-form");
  const input = form?.querySelector<HTMLInputElement>('input[name="name"]');
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    void commitFromDialog(nameAccount(accountId, input?.value ?? ""), dialog, "Compte renommé.");
  });
  input?.focus();
}

export function openDeleteAccount(accountId: string): void {
  const { workspace } = getState();
  const account = workspace.accounts.find((a) => a.id === accountId);
  if (!account) return;
  const counts = accountCounts(workspace, accountId);
  const annotated =
    counts.annotated > 0
      ? ` Parmi elles, ${countLabel(counts.annotated, "porte", "portent")} tes notes.`
      : "";
  const dialog = openDialog(`
<div class="eyebrow">SUPPRESSION</div>
<h2>Supprimer « ${escapeHtml(account.name)} » ?</h2>
<p>Ce compte, ${escapeHtml(countLabel(counts.trades, "opération", "opérations"))} et ${escapeHtml(
    countLabel(counts.imports, "import", "imports"),
  )} de son historique seront effacés de cet appareil.${escapeHtml(annotated)}</p>
<div class="notice warning">Exporte d’abord une sauvegarde : c’est le seul moyen de les retrouver ensuite.</div>
<div class="button-row">
  ${buttonHtml("Exporter une sauvegarde d’abord", "backup-before-delete", false, "download")}
  ${buttonHtml("Supprimer le compte", "confirm-delete-account", true)}
</div>`);
  dialog.querySelector("#backup-before-delete")?.addEventListener("click", downloadBackup);
  dialog.querySelector("#confirm-delete-account")?.addEventListener("click", () => {
    void commitFromDialog(removeAccount(accountId), dialog, "Compte supprimé.");
  });
}

export function openUndoImport(importId: string): void {
  const plan = planImportUndo(getState().workspace, importId);
  if (!plan) return;
  const file = typeof plan.record.file === "string" ? plan.record.file : "";
  const lines = [
    `<p>${escapeHtml(
      plan.remove.length + plan.annotated.length === 0
        ? "Aucune opération de cet import n’est à retirer : seul l’import sera effacé de l’historique."
        : `${countLabel(plan.remove.length, "opération ajoutée", "opérations ajoutées")} par cet import ${
            plan.remove.length < 2 ? "sera retirée" : "seront retirées"
          } du journal.`,
    )}</p>`,
  ];
  const back = rowsComingBack(plan.record, plan.remove);
  if (back > 0)
    lines.push(
      `<p>${escapeHtml(back < 2 ? "La transaction que sa position avait remplacée revient telle qu’elle était." : `Les ${countLabel(back, "transaction", "transactions")} que ses positions avaient remplacées reviennent telles qu’elles étaient.`)}</p>`,
    );
  if (plan.shared.length > 0) {
    lines.push(
      `<p>${escapeHtml(
        `${countLabel(plan.shared.length, "opération reste", "opérations restent")} : un autre import ${
          plan.shared.length < 2 ? "l’a" : "les a"
        } aussi apportée${plan.shared.length < 2 ? "" : "s"}.`,
      )}</p>`,
    );
  }
  if (plan.annotated.length > 0) {
    lines.push(
      `<div class="notice warning"><p>${escapeHtml(
        `${countLabel(plan.annotated.length, "opération porte", "opérations portent")} tes notes (note, stratégie, état d’esprit, risque ou tags) : ${
          plan.annotated.length < 2 ? "elle est gardée" : "elles sont gardées"
        } sauf si tu coches la case.`,
      )}</p><label class="check"><input type="checkbox" id="undo-annotated"> ${escapeHtml(
        plan.annotated.length < 2
          ? "Retirer aussi l’opération annotée"
          : `Retirer aussi les ${plan.annotated.length} opérations annotées`,
      )}</label></div>`,
    );
  }
  if (plan.inferred) {
    lines.push(
      '<p class="footnote">Import enregistré avant l’annulation possible : ses opérations sont retrouvées par le nom du fichier et l’heure de lecture.</p>',
    );
  }
  const dialog = openDialog(`
<div class="eyebrow">ANNULER UN IMPORT</div>
<h2>Annuler l’import « ${escapeHtml(file)} » ?</h2>
${lines.join("\n")}
<div class="button-row">${buttonHtml("Annuler cet import", "confirm-undo", true)}</div>`);
  dialog.querySelector("#confirm-undo")?.addEventListener("click", () => {
    const withAnnotated = dialog.querySelector<HTMLInputElement>("#undo-annotated")?.checked === true;
    // Planned again on the workspace of this moment: a change since the dialog opened counts.
    const fresh = planImportUndo(getState().workspace, importId);
    if (!fresh) {
      showToast(MSG_IMPORT_GONE, "error");
      return;
    }
    const removed = fresh.remove.length + (withAnnotated ? fresh.annotated.length : 0);
    void commitFromDialog(
      revertImport(importId, withAnnotated),
      dialog,
      `Import annulé : ${countLabel(removed, "opération retirée", "opérations retirées")}.`,
    );
  });
}
