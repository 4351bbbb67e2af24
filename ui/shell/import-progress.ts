// The import area's progress bar: the bytes read (then parsed) of the file's size, and "Annuler".
// A widget: it draws a progress and hands "Annuler" to whoever reads the file.
import { escapeHtml, formatNumber } from "./helpers";

/** How far a report's reading has come: its bytes read, then its text parsed. */
export interface ReadingProgress {
  phase: "read" | "parse";
  loaded: number;
  total: number;
}

const megabytes = (bytes: number) => formatNumber(bytes / 1_000_000, 1);

/** The bar runs over both phases: reading fills its first half, parsing its second. */
function barValue(progress: ReadingProgress): number {
  return progress.phase === "read" ? progress.loaded / 2 : (progress.total + progress.loaded) / 2;
}

function progressText(progress: ReadingProgress): string {
  const phase = progress.phase === "read" ? "Lecture du rapport" : "Analyse du rapport";
  return `${phase} : ${megabytes(progress.loaded)} Mo sur ${megabytes(progress.total)} Mo`;
}

/** The progress area: hidden unless a report is being read. */
export function importProgressHtml(progress: ReadingProgress | null): string {
  return `<div class="import-progress" id="import-progress"${progress ? "" : " hidden"}>
  <progress id="import-progress-bar" max="${Math.max(progress?.total ?? 1, 1)}" value="${progress ? barValue(progress) : 0}" aria-label="Progression de la lecture"></progress>
  <span id="import-progress-text" class="muted">${progress ? escapeHtml(progressText(progress)) : ""}</span>
  <button type="button" class="button compact" id="import-cancel">Annuler</button>
</div>`;
}

/** Shows a progress on the drawn area (none: hides it). */
export function showImportProgress(progress: ReadingProgress | null): void {
  const area = document.getElementById("import-progress");
  if (!area) return;
  area.hidden = progress === null;
  if (progress === null) return;
  const bar = document.getElementById("import-progress-bar") as HTMLProgressElement | null;
  if (bar) {
    bar.max = Math.max(progress.total, 1);
    bar.value = barValue(progress);
  }
  const text = document.getElementById("import-progress-text");
  if (text) text.textContent = progressText(progress);
}

/** Wires "Annuler" of the drawn area. */
export function bindImportProgress(cancel: () => void): void {
  document.getElementById("import-cancel")?.addEventListener("click", cancel);
}
