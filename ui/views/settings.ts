// "Sauvegarde & données": backup download, restore from a backup file, where the data lives.
import {
  buttonHtml,
  countLabel,
  errorMessage,
  escapeHtml,
  iconSvg,
  openDialog,
  showToast,
} from "../shell/helpers";
import type { View } from "../shell/view";
import { MSG_BACKUP_JSON, showFailureToast } from "../shell/failure-text";
import type { BackupContent } from "../media/backup-archive";
import {
  applyRestore,
  downloadBackup as downloadFullBackup,
  readBackupFile,
  restoreSummary,
} from "../media/backup-flow";
import { fillMediaUsage, mediaUsageLineHtml } from "../media/usage";
import { getState } from "../store/state";
import { mountStoredCandles } from "../candles/stored-panel";
import { bindReadingClockPanel, readingClockPanelHtml } from "./reading-clock-panel";

export { MSG_BACKUP_TOO_LARGE } from "../store/backup";
export { readBackupFile };

/** Offers the journal and its screenshots as "qel-desk-{UTC date}.zip". */
export function downloadBackup(): void {
  downloadFullBackup().catch((error: unknown) => showToast(errorMessage(error), "error"));
}

export function renderSettings(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  const { accounts, trades } = getState().workspace;
  body.innerHTML = `
<div class="two-columns">
  <section class="panel">
    <div class="panel-head"><h2>Sauvegarder mon espace</h2>${iconSvg("download")}</div>
    <p>Comptes, opérations, notes, captures d’écran et historique des imports dans un seul fichier (archive zip). Conserve-le dans un emplacement privé.</p>
    <div class="button-row">${buttonHtml("Exporter ma sauvegarde", "backup", true, "download")}</div>
    <p class="footnote">${escapeHtml(countLabel(accounts.length, "compte", "comptes"))} · ${escapeHtml(countLabel(trades.length, "opération", "opérations"))}. Les rapports d’origine ne sont pas stockés.</p>
  </section>
  <section class="panel">
    <div class="panel-head"><h2>Restaurer une sauvegarde</h2>${iconSvg("upload")}</div>
    <p>Vérifie son contenu avant de remplacer les données de cet appareil. Une sauvegarde des données actuelles est proposée avant la restauration.</p>
    <div class="button-row">
      <input type="file" id="restore-file" class="file-input" accept=".zip,.json,application/zip,application/json" />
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
    ${mediaUsageLineHtml()}
  </div>
  <p>Le Reze DAD utilise ton compte KESTRAMOVILA. Les données que tu importes ici restent sur cet appareil. Une suppression des données de l’application ou un changement d’appareil nécessite ta sauvegarde pour retrouver le journal.</p>
</section>
<section class="panel" id="candle-store"></section>
${readingClockPanelHtml()}`;
  fillMediaUsage(body);
  const candles = body.querySelector<HTMLElement>("#candle-store");
  if (candles) mountStoredCandles(candles);
  bindReadingClockPanel(body);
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
    if (before.workspace !== after.workspace || before.view.readingClock !== after.view.readingClock)
      renderSettings();
  },
};

async function startRestore(file: Blob): Promise<void> {
  let restored: BackupContent;
  try {
    restored = await readBackupFile(file);
  } catch (error) {
    showFailureToast(error, MSG_BACKUP_JSON);
    return;
  }
  const dialog = openDialog(`
<h2>Restaurer cet espace ?</h2>
<p>${escapeHtml(restoreSummary(restored))} Les données actuelles de cet appareil seront remplacées.</p>
<div class="button-row">
  ${buttonHtml("Sauvegarder l’espace actuel", "before-restore")}
  ${buttonHtml("Restaurer cette sauvegarde", "confirm-restore", true)}
</div>`);
  dialog.querySelector("#before-restore")?.addEventListener("click", downloadBackup);
  dialog.querySelector("#confirm-restore")?.addEventListener("click", () => {
    void (async () => {
      try {
        await applyRestore(restored);
      } catch (error) {
        showToast(errorMessage(error), "error");
        return;
      }
      dialog.close();
      showToast("Sauvegarde restaurée.");
    })();
  });
}
