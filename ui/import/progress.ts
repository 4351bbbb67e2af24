// The import area's reading state: a progress bar of the bytes read (then parsed) of the file's
// size and "Annuler", while a report is read off the page's thread. The state outlives a redraw
// of the journal: the redrawn import area shows the reading still under way.
import { escapeHtml, formatNumber } from "../shell/helpers";
import type { ImportResult } from "./messages";
import { type ReadProgress, type ReportFile, readReportFile } from "./report";

interface Reading {
  controller: AbortController;
  progress: ReadProgress;
}

let reading: Reading | null = null;

const megabytes = (bytes: number) => formatNumber(bytes / 1_000_000, 1);

/** The bar runs over both phases: reading fills its first half, parsing its second. */
function barValue(progress: ReadProgress): number {
  return progress.phase === "read" ? progress.loaded / 2 : (progress.total + progress.loaded) / 2;
}

function progressText(progress: ReadProgress): string {
  const phase = progress.phase === "read" ? "Lecture du rapport" : "Analyse du rapport";
  return `${phase} : ${megabytes(progress.loaded)} Mo sur ${megabytes(progress.total)} Mo`;
}

/** The progress area of the import strip: hidden unless a report is being read. */
export function importProgressHtml(): string {
  const progress = reading?.progress;
  return `<div class="import-progress" id="import-progress"${reading ? "" : " hidden"}>
  <progress id="import-progress-bar" max="${Math.max(progress?.total ?? 1, 1)}" value="${progress ? barValue(progress) : 0}" aria-label="Progression de la lecture"></progress>
  <span id="import-progress-text" class="muted">${progress ? escapeHtml(progressText(progress)) : ""}</span>
  <button type="button" class="button compact" id="import-cancel">Annuler</button>
</div>`;
}

function show(progress: ReadProgress | null): void {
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

/** Wires "Annuler" of the import area drawn last. */
export function bindImportProgress(): void {
  document.getElementById("import-cancel")?.addEventListener("click", () => reading?.controller.abort());
}

/** True while a report is being read. */
export function isReadingReport(): boolean {
  return reading !== null;
}

/**
 * Reads a report file with the import area's progress and "Annuler". Cancelling rejects with an
 * AbortError (see isAbort); only one reading runs at a time.
 */
export function readReportWithProgress(file: ReportFile, accountId: string): Promise<ImportResult> {
  reading?.controller.abort();
  const current: Reading = { controller: new AbortController(), progress: { phase: "read", loaded: 0, total: file.size } };
  reading = current;
  show(current.progress);
  const onProgress = (progress: ReadProgress) => {
    if (reading !== current) return;
    current.progress = progress;
    show(progress);
  };
  const done = () => {
    if (reading !== current) return;
    reading = null;
    show(null);
  };
  return readReportFile(file, accountId, { onProgress, signal: current.controller.signal }).then(
    (result) => {
      done();
      return result;
    },
    (error: unknown) => {
      done();
      throw error;
    },
  );
}

export { isAbort } from "./worker-client";
