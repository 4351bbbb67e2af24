// "Sauvegarde & données": backup download, restore from a backup file, where the data lives.
import {
  buttonHtml,
  countLabel,
  downloadFile,
  errorMessage,
  escapeHtml,
  iconSvg,
  openDialog,
  showToast,
} from "../shell/helpers";
import type { View } from "../shell/view";
import { MSG_BACKUP_JSON, showFailureToast } from "../shell/failure-text";
import { BACKUP_MAX_BYTES, backupFileName, backupText } from "../store/backup";
import { dispatch, getState } from "../store/state";
import { type Workspace, validateWorkspace } from "../store/workspace";
import { restoreBackup } from "../store/workspace-edits";
import { mountStoredCandles } from "../candles/stored-panel";

export const MSG_BACKUP_TOO_LARGE = "Sauvegarde trop volumineuse (250 Mo maximum).";

/** Offers the current workspace as "qel-desk-{UTC date}.json". */
export function downloadBackup(): void {
  downloadFile(backupFileName(), backupText(getState().workspace), "application/json");
}

export function renderSettings(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  const { accounts, trades } = getState().workspace;
  body.innerHTML = `
<div class="two-columns">
  <section class="panel">
    <div class="panel-head"><h2>Sauvegarder mon espace</h2>${iconSvg("download")}</div>
    <p>Comptes, opérations, notes et historique des imports dans un fichier JSON. Conserve-le dans un emplacement privé.</p>
    <div class="button-row">${buttonHtml("Exporter ma sauvegarde", "backup", true, "download")}</div>
    <p class="footnote">${escapeHtml(countLabel(accounts.length, "compte", "comptes"))} · ${escapeHtml(countLabel(trades.length, "opération", "opérations"))}. Les rapports d’origine ne sont pas stockés.</p>
  </section>
  <section class="panel">
    <div class="panel-head"><h2>Restaurer une sauvegarde</h2>${iconSvg("upload")}</div>
    <p>Vérifie son contenu avant de remplacer les données de cet appareil. Une sauvegarde des données actuelles est proposée avant la restauration.</p>
    <div class="button-row">
      <input type="file" id="restore-file" class="file-input" accept=".json,application/json" />
      <label for="restore-file" class="button">${iconSvg("upload")}Choisir une sauvegarde</label>
    </div>
  </section>
</div>
<section class="panel">
  <div class="panel-head"><h2>Où sont mes données ?</h2></div>
  <div class="result-lines">
    <div><span>Rapports et notes</span><strong>Base locale de cette application</strong></div>
    <div><span>Synchronisation cloud du journal</span><strong>Non activée</strong></div>
    <div><span>Identifiants MetaTrader</span><strong>Non demandés</strong></div>
  </div>
  <p>Le Reze DAD utilise ton compte KESTRAMOVILA. Les données que tu importes ici restent sur cet appareil. Une suppression des données de l’application ou un changement d’appareil nécessite ta sauvegarde pour retrouver le journal.</p>
</section>
<section class="panel" id="candle-store"></section>`;
  const candles = body.querySelector<HTMLElement>("#candle-store");
  if (candles) mountStoredCandles(candles);
  body.querySelector("#backup")?.addEventListener("click", downloadBackup);
  const input = body.querySelector<HTMLInputElement>("#restore-file");
  input?.addEventListener("change", () => {
    const file = input.files?.[0];
    if (file) void startRestore(file);
  });
}

/** "Sauvegarde & données" in the page body; its counts follow every change of the workspace. */
export const settingsView: View = {
  mount: (el) => renderSettings(el),
  update: ({ before, after }) => {
    if (before.workspace !== after.workspace) renderSettings();
  },
};

/** Reads, parses and checks a backup file; throws with the message to show. */
export async function readBackupFile(file: Blob): Promise<Workspace> {
  if (file.size > BACKUP_MAX_BYTES) throw new Error(MSG_BACKUP_TOO_LARGE);
  const text = await file.text();
  const value: unknown = JSON.parse(text);
  return validateWorkspace(value);
}

async function startRestore(file: Blob): Promise<void> {
  let restored: Workspace;
  try {
    restored = await readBackupFile(file);
  } catch (error) {
    showFailureToast(error, MSG_BACKUP_JSON);
    return;
  }
  const dialog = openDialog(`
<h2>Restaurer cet espace ?</h2>
<p>${escapeHtml(countLabel(restored.accounts.length, "compte", "comptes"))} et ${escapeHtml(countLabel(restored.trades.length, "opération", "opérations"))} sont présents dans la sauvegarde. Les données actuelles de cet appareil seront remplacées.</p>
<div class="button-row">
  ${buttonHtml("Sauvegarder l’espace actuel", "before-restore")}
  ${buttonHtml("Restaurer cette sauvegarde", "confirm-restore", true)}
</div>`);
  dialog.querySelector("#before-restore")?.addEventListener("click", downloadBackup);
  dialog.querySelector("#confirm-restore")?.addEventListener("click", () => {
    void (async () => {
      try {
        await dispatch(restoreBackup(restored));
      } catch (error) {
        showToast(errorMessage(error), "error");
        return;
      }
      dialog.close();
      showToast("Sauvegarde restaurée.");
    })();
  });
}
