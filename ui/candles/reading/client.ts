// Reading candle files from the page: in a worker, so that a large history leaves the page
// responsive and its bars stay out of the page's memory; where no worker can start, on the page.
import { announceCandlesChanged, type SavedSeries } from "../database";
import { HeldFiles } from "./held-files";
import type { FileOutcome, ReadAnswer, SaveChoice } from "./protocol";

/** The outcome of each file, and the way to keep the confirmed ones; `close` lets the bars go. */
export interface CandleReading {
  outcomes: readonly FileOutcome[];
  save(choices: readonly SaveChoice[]): Promise<SavedSeries[]>;
  close(): void;
}

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./candle-worker.ts", import.meta.url), {
      type: "module",
      name: "candle-reader",
    });
  } catch {
    return null;
  }
}

async function readHere(files: readonly File[]): Promise<CandleReading> {
  const held = new HeldFiles();
  const outcomes: FileOutcome[] = [];
  for (const [index, file] of files.entries()) outcomes.push(await held.read(index, file));
  return { outcomes, save: (choices) => held.save(choices), close: () => held.clear() };
}

const MSG_WORKER_LOST = (name: string) => `« ${name} » n’a pas pu être lu.`;
const MSG_SAVE_LOST = "L’enregistrement de l’historique a été interrompu ; réessaie.";

/** Reads the files, in the order given. */
export function readCandleFiles(files: readonly File[]): Promise<CandleReading> {
  const worker = files.length > 0 ? startWorker() : null;
  if (worker === null) return readHere(files);
  return new Promise<CandleReading>((resolve) => {
    const outcomes: FileOutcome[] = new Array(files.length);
    let left = files.length;
    let spoken = false;
    let ended = false;
    let saving: { resolve(saved: SavedSeries[]): void; reject(error: Error): void } | null = null;
    const end = () => {
      ended = true;
      worker.terminate();
      saving?.reject(new Error(MSG_SAVE_LOST));
      saving = null;
    };
    const reading: CandleReading = {
      outcomes,
      save(choices) {
        if (ended) return Promise.reject(new Error(MSG_SAVE_LOST));
        return new Promise<SavedSeries[]>((ok, fail) => {
          saving = { resolve: ok, reject: fail };
          worker.postMessage({ kind: "save", choices });
        });
      },
      close: end,
    };
    worker.addEventListener("message", (event: MessageEvent<ReadAnswer>) => {
      spoken = true;
      const answer = event.data;
      if (answer.kind === "outcome") {
        outcomes[answer.index] = answer.outcome;
        if (--left === 0) resolve(reading);
      } else if (answer.kind === "saved" || answer.kind === "not-saved") {
        const pending = saving;
        saving = null;
        if (answer.kind === "saved") {
          // The worker has no window to tell: the page tells its own lists.
          announceCandlesChanged();
          pending?.resolve(answer.saved);
        } else pending?.reject(new Error(answer.message));
      }
    });
    // A worker whose script never ran (refused, missing) leaves the reading to the page; one that
    // failed midway refuses the files it had not answered.
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      const wasReading = left > 0;
      end();
      if (!spoken) {
        resolve(readHere(files));
        return;
      }
      if (!wasReading) return;
      for (const [i, file] of files.entries()) {
        outcomes[i] ??= { kind: "refused", name: file.name, message: MSG_WORKER_LOST(file.name) };
      }
      resolve(reading);
    });
    worker.postMessage({ kind: "read", files });
  });
}
