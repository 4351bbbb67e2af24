// The reading worker: reads one report file off the page's thread and answers with its progress,
// its trades in packed batches (each batch is one short task for the page to unpack) and its
// result. The trades are packed as they are read, so that the worker never holds them as objects,
// and sent once the file is read: the page's work and its garbage collection then do not compete
// with the reading for the processor.
import { ImportFailure } from "./messages";
import type { TradeSink } from "./parse";
import { type ReadProgress, readReportHere } from "./read";
import { type PackedTrades, TradePacker, packedTransfer } from "./trade-pack";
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
  const packer = new TradePacker(BATCH);
  let batches: PackedTrades[] = [];
  const sink: TradeSink = {
    add(trade) {
      packer.add(trade);
      if (packer.full) batches.push(packer.take());
    },
    restart() {
      packer.take();
      batches = [];
    },
  };
  readReportHere(file, accountId, onProgress, undefined, sink).then(
    (result) => {
      if (packer.count > 0) batches.push(packer.take());
      // Parsed to the end: the bar is full while the trades come over.
      scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: file.size, total: file.size } });
      for (const packed of batches) scope.postMessage({ kind: "trades", trades: packed }, packedTransfer(packed));
      batches = [];
      scope.postMessage({ kind: "done", result });
    },
    (error: unknown) => {
      const failure = error instanceof ImportFailure;
      scope.postMessage({ kind: failure ? "failure" : "error", message: error instanceof Error ? error.message : String(error) });
    },
  );
});
