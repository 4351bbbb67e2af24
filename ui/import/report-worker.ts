// The reading worker: reads one report file off the page's thread and answers with its progress,
// its trades in packed batches (each batch is one short task for the page to unpack) and its result.
import { ImportFailure } from "./messages";
import { type ReadProgress, readReportHere } from "./read";
import { packTrades, packedTransfer } from "./trade-pack";
import type { WorkerAnswer, WorkerQuestion } from "./worker-protocol";

const BATCH = 500;
/** Progress is told at most this often (ms), so that the page's thread stays free. */
const PROGRESS_EVERY = 50;

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  addEventListener(type: "message", listener: (event: MessageEvent<WorkerQuestion>) => void): void;
};

scope.addEventListener("message", (event) => {
  const { file, accountId } = event.data;
  let told = 0;
  const onProgress = (progress: ReadProgress) => {
    const now = performance.now();
    if (now - told < PROGRESS_EVERY && progress.loaded < progress.total) return;
    told = now;
    scope.postMessage({ kind: "progress", progress });
  };
  readReportHere(file, accountId, onProgress).then(
    (result) => {
      // Parsed to the end: the bar is full while the trades come over.
      scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: file.size, total: file.size } });
      for (let at = 0; at < result.trades.length; at += BATCH) {
        const packed = packTrades(result.trades.slice(at, at + BATCH));
        scope.postMessage({ kind: "trades", trades: packed }, packedTransfer(packed));
      }
      scope.postMessage({ kind: "done", result: { ...result, trades: [] } });
    },
    (error: unknown) => {
      const failure = error instanceof ImportFailure;
      scope.postMessage({ kind: failure ? "failure" : "error", message: error instanceof Error ? error.message : String(error) });
    },
  );
});
