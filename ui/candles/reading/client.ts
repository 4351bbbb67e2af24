// Reading candle files from the page: in a worker, so that a large history leaves the page
// responsive; where no worker can start, on the page.
import { readOutcome } from "./outcome";
import type { FileOutcome, ReadAnswer } from "./protocol";

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./worker.ts", import.meta.url), { type: "module", name: "candle-reader" });
  } catch {
    return null;
  }
}

async function readHere(files: readonly File[]): Promise<FileOutcome[]> {
  const outcomes: FileOutcome[] = [];
  for (const file of files) outcomes.push(await readOutcome(file));
  return outcomes;
}

/** The outcome of each file, in the order given. */
export function readCandleFiles(files: readonly File[]): Promise<FileOutcome[]> {
  if (files.length === 0) return Promise.resolve([]);
  const worker = startWorker();
  if (worker === null) return readHere(files);
  return new Promise<FileOutcome[]>((resolve) => {
    const outcomes: FileOutcome[] = new Array(files.length);
    let left = files.length;
    let spoken = false;
    const end = (result: Promise<FileOutcome[]> | FileOutcome[]) => {
      worker.terminate();
      resolve(result);
    };
    worker.addEventListener("message", (event: MessageEvent<ReadAnswer>) => {
      spoken = true;
      const answer = event.data;
      if (answer.kind !== "outcome") return;
      outcomes[answer.index] = answer.outcome;
      if (--left === 0) end(outcomes);
    });
    // A worker whose script never ran (refused, missing) leaves the reading to the page; one that
    // failed midway refuses the files it had not answered.
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      if (!spoken) return end(readHere(files));
      end(
        files.map(
          (file, i) =>
            outcomes[i] ?? {
              kind: "refused",
              name: file.name,
              message: `« ${file.name} » n’a pas pu être lu.`,
            },
        ),
      );
    });
    worker.postMessage({ files });
  });
}
