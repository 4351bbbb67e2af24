// Reading a report file off the page's thread: the file goes to a worker, which reads and parses
// it and answers with its progress, its trades in batches and its result, so that the page stays
// responsive whatever the file's size. Where no worker can start (no Worker, or its script cannot
// be loaded), the same reading runs on the page.
import type { Trade } from "../store/workspace";
import { type ImportResult, ImportFailure } from "./messages";
import { type ReadProgress, type ReportFile, abortError, readReportHere } from "./read";
import { unpackTrades } from "./trade-pack";
import type { WorkerAnswer, WorkerQuestion } from "./worker-protocol";

export type { ReadProgress, ReportFile };

export interface ReadOptions {
  /** Hears the bytes read, then parsed, of the file's size. */
  onProgress?: (progress: ReadProgress) => void;
  /** Aborting stops the reading: the worker is ended and the promise rejects with an AbortError. */
  signal?: AbortSignal;
}

export const MSG_READ_FAILED = "La lecture du rapport a échoué. Réessaie ou exporte une période plus courte.";


/** True for the rejection of a reading stopped by its signal. */
export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./report-worker.ts", import.meta.url), { type: "module", name: "report-reader" });
  } catch {
    return null;
  }
}

function readOnPage(file: ReportFile, accountId: string, options: ReadOptions): Promise<ImportResult> {
  const { signal, onProgress } = options;
  return readReportHere(file, accountId, onProgress, signal).then((result) => {
    if (signal?.aborted) throw abortError();
    return result;
  });
}

/**
 * Reads a report file for `accountId` into an import result, in a worker when one can start.
 * Failures of the import reject with an ImportFailure carrying its French message.
 */
export function readReportFile(file: ReportFile, accountId: string, options: ReadOptions = {}): Promise<ImportResult> {
  const { signal, onProgress } = options;
  if (signal?.aborted) return Promise.reject(abortError());
  // Only a real file can be handed to a worker; a file-like object is read here.
  const worker = typeof File !== "undefined" && file instanceof File ? startWorker() : null;
  if (worker === null) return readOnPage(file, accountId, options);

  return new Promise<ImportResult>((resolve, reject) => {
    const trades: Trade[] = [];
    let heard = false;
    const finish = () => {
      worker.terminate();
      signal?.removeEventListener("abort", onAbort);
    };
    const onAbort = () => {
      finish();
      reject(abortError());
    };
    signal?.addEventListener("abort", onAbort, { once: true });
    worker.addEventListener("message", (event: MessageEvent<WorkerAnswer>) => {
      heard = true;
      const answer = event.data;
      if (answer.kind === "progress") {
        onProgress?.(answer.progress);
      } else if (answer.kind === "trades") {
        unpackTrades(answer.trades, trades);
      } else if (answer.kind === "done") {
        finish();
        resolve({ ...answer.result, trades });
      } else {
        finish();
        if (answer.kind === "error") console.error("report reader:", answer.message);
        reject(answer.kind === "failure" ? new ImportFailure(answer.message) : new ImportFailure(MSG_READ_FAILED));
      }
    });
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      console.error("report reader worker:", event.message);
      finish();
      // A worker that never spoke could not start (its script was refused): read on the page.
      if (!heard) readOnPage(file, accountId, options).then(resolve, reject);
      else reject(new ImportFailure(MSG_READ_FAILED));
    });
    const question: WorkerQuestion = { file: file as File, accountId };
    worker.postMessage(question);
  });
}
