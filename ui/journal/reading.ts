// The report being read for the import area, off the page's thread, with its progress and
// "Annuler". The reading outlives a redraw of the journal: the redrawn import area shows it still
// under way.
import type { ImportResult } from "../import/messages";
import { type ReadProgress, type ReportFile, readReportFile } from "../import/report";
import {
  bindImportProgress as bindProgressWidget,
  importProgressHtml as progressWidgetHtml,
  showImportProgress,
} from "../shell/import-progress";

export { isAbort } from "../import/worker-client";

interface Reading {
  controller: AbortController;
  progress: ReadProgress;
}

let reading: Reading | null = null;

/** The progress area of the import strip for the reading under way, if any. */
export function importProgressHtml(): string {
  return progressWidgetHtml(reading?.progress ?? null);
}

/** Wires "Annuler" of the import area drawn last. */
export function bindImportProgress(): void {
  bindProgressWidget(() => reading?.controller.abort());
}

/** True while a report is being read. */
export function isReadingReport(): boolean {
  return reading !== null;
}

/**
 * Reads a report file with the import area's progress and "Annuler". Cancelling rejects with an
 * AbortError (see isAbort); only one reading runs at a time. `positionDeals`: see ReadOptions.
 */
export function readReportWithProgress(
  file: ReportFile,
  accountId: string,
  positionDeals = true,
): Promise<ImportResult> {
  reading?.controller.abort();
  const current: Reading = {
    controller: new AbortController(),
    progress: { phase: "read", loaded: 0, total: file.size },
  };
  reading = current;
  showImportProgress(current.progress);
  const onProgress = (progress: ReadProgress) => {
    if (reading !== current) return;
    current.progress = progress;
    showImportProgress(progress);
  };
  const done = () => {
    if (reading !== current) return;
    reading = null;
    showImportProgress(null);
  };
  return readReportFile(file, accountId, {
    onProgress,
    signal: current.controller.signal,
    positionDeals,
  }).then(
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
