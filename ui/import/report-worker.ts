// The reading worker: reads one report file off the page's thread and answers with its progress,
// its trades in packed batches as they are read (each batch is one short task for the page to
// unpack, done while the worker reads on) and its result.
import { ImportFailure } from "./messages";
import type { TradeSink } from "./parse";
import { type ReadProgress, readReportHere } from "./read";
import { TradePacker, packedTransfer } from "./trade-pack";
import type { WorkerAnswer, WorkerQuestion } from "./worker-protocol";

const BATCH = 500;
/** Progress is told at most this often (ms), so that the page's thread stays free. */
const PROGRESS_EVERY = 50;

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  addEventListener(type: "message", listener: (event: MessageEvent<WorkerQuestion>) => void): void;
};

function send(packer: TradePacker): void {
  const packed = packer.take();
  scope.postMessage({ kind: "trades", trades: packed }, packedTransfer(packed));
}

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
  const sink: TradeSink = {
    add(trade) {
      packer.add(trade);
      if (packer.full) send(packer);
    },
    restart() {
      packer.take();
      scope.postMessage({ kind: "restart" });
    },
  };
  readReportHere(file, accountId, onProgress, undefined, sink).then(
    (result) => {
      if (packer.count > 0) send(packer);
      // Parsed to the end: the bar is full.
      scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: file.size, total: file.size } });
      scope.postMessage({ kind: "done", result });
    },
    (error: unknown) => {
      const failure = error instanceof ImportFailure;
      scope.postMessage({ kind: failure ? "failure" : "error", message: error instanceof Error ? error.message : String(error) });
    },
  );
});
