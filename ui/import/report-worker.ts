// The parsing worker: decodes and parses one report off the page's thread as the file worker
// hands its bytes over, and answers the page with its progress, its trades in packed batches (each
// batch is one short task for the page to unpack) and its result. Each batch leaves as soon as it
// is packed: the worker never holds the file's trades, as objects or packed, so that its heap stays
// small (an engine collects a worker's heap late, WebKit's later than V8, and a read's peak is the
// sum of the page's and the workers' heaps). A walk done again voids what was sent.
import { giveBack } from "./give-back";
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

/** A reading under way, with the batch of trades being packed. */
interface Underway {
  reading: ReportReading;
  size: number;
  packer: TradePacker;
  /** The chunk pushed last: once the next is in, the reading holds nothing of it (what it keeps
   * of a chunk, a row cut by the chunk's end, it copies when the next comes). */
  previous: Uint8Array | null;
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

function start(fileName: string, size: number, accountId: string, positionDeals: boolean): void {
  const onProgress = progressTeller((answer) => scope.postMessage(answer));
  const packer = new TradePacker(BATCH);
  const sink: TradeSink = {
    add(trade) {
      packer.add(trade);
      if (packer.full) send(packer.take());
    },
    restart() {
      packer.take();
      scope.postMessage({ kind: "restart" });
    },
    positionDeals,
  };
  underway = {
    reading: new ReportReading(fileName, size, accountId, onProgress, sink),
    size,
    packer,
    previous: null,
  };
}

/** Frees the chunk pushed before `next` (the reading has moved on from it), unless the reading
 * keeps the bytes themselves (a workbook, read whole at the end). */
function release(current: Underway, next: Uint8Array | null): void {
  const { previous } = current;
  current.previous = next;
  if (previous !== null && !current.reading.keepsBytes) giveBack(previous);
}

function send(packed: PackedTrades): void {
  scope.postMessage({ kind: "trades", trades: packed }, packedTransfer(packed));
}

async function end(current: Underway): Promise<void> {
  const { size, packer } = current;
  const result = await current.reading.end();
  release(current, null);
  // Parsed to the end: the bar is full while the last trades come over.
  scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: size, total: size } });
  if (packer.count > 0) send(packer.take());
  underway = null;
  scope.postMessage({ kind: "done", result });
}

scope.addEventListener("message", (event) => {
  const { fileName, size, accountId, positionDeals, port } = event.data;
  try {
    start(fileName, size, accountId, positionDeals !== false);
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
        release(underway, chunk.bytes);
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
