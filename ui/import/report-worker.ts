// The parsing worker: decodes and parses one report off the page's thread as the file worker
// hands its bytes over, and answers the page with its progress, its trades in packed batches (each
// batch is one short task for the page to unpack) and its result. The trades are packed as they are read, so that the worker
// never holds them as objects, and sent once the file is read: the page's work and its garbage
// collection then do not compete with the reading for the processor.
import { ImportFailure } from "./messages";
import type { TradeSink } from "./report-content";
import { ReportReading } from "./reading";
import { type PackedTrades, TradePacker, packedTransfer } from "./trade-pack";
import {
  type ChunkMessage,
  type ChunkTaken,
  type WorkerAnswer,
  type WorkerQuestion,
  progressTeller,
} from "./worker-protocol";

/**
 * Trades per batch: each batch is one short task for the page to unpack (a few ms), and each
 * costs the worker the allocation of its typed arrays (a fraction of a millisecond).
 */
const BATCH = 2000;

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  addEventListener(type: "message", listener: (event: MessageEvent<WorkerQuestion>) => void): void;
};

/** A reading under way, with the trades packed so far. */
interface Underway {
  reading: ReportReading;
  size: number;
  packer: TradePacker;
  batches: PackedTrades[];
}

/** The reading under way; null before the start and once it has answered. */
let underway: Underway | null = null;

function fail(error: unknown): void {
  underway = null;
  const failure = error instanceof ImportFailure;
  scope.postMessage({
    kind: failure ? "failure" : "error",
    message: error instanceof Error ? error.message : String(error),
  });
}

function start(fileName: string, size: number, accountId: string): void {
  const onProgress = progressTeller((answer) => scope.postMessage(answer));
  const packer = new TradePacker(BATCH);
  const sink: TradeSink = {
    add(trade) {
      packer.add(trade);
      if (packer.full && underway !== null) underway.batches.push(packer.take());
    },
    restart() {
      packer.take();
      if (underway !== null) underway.batches = [];
    },
  };
  underway = {
    reading: new ReportReading(fileName, size, accountId, onProgress, sink),
    size,
    packer,
    batches: [],
  };
}

async function end(current: Underway): Promise<void> {
  const { size, packer } = current;
  const result = await current.reading.end();
  if (packer.count > 0) current.batches.push(packer.take());
  // Parsed to the end: the bar is full while the trades come over.
  scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: size, total: size } });
  for (const packed of current.batches)
    scope.postMessage({ kind: "trades", trades: packed }, packedTransfer(packed));
  current.batches = [];
  underway = null;
  scope.postMessage({ kind: "done", result });
}

scope.addEventListener("message", (event) => {
  const { fileName, size, accountId, port } = event.data;
  try {
    start(fileName, size, accountId);
  } catch (error) {
    fail(error);
    return;
  }
  port.onmessage = (message: MessageEvent<ChunkMessage>) => {
    const chunk = message.data;
    if (underway === null) return; // the reading failed: the rest of the file is dropped
    try {
      if (chunk.kind === "bytes") {
        underway.reading.push(chunk.bytes);
        port.postMessage({ kind: "taken" } satisfies ChunkTaken);
      } else {
        end(underway).catch(fail);
        port.close();
      }
    } catch (error) {
      fail(error);
    }
  };
});

scope.postMessage({ kind: "ready" });
