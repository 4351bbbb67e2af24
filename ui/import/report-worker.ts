// The parsing worker: decodes and parses one report off the page's thread as the file worker
// hands its bytes over, and answers the page with its progress, its trades in packed batches (each
// batch is one short task for the page to unpack) and its result. The trades are packed as they are read, so that the worker
// never holds them as objects, and sent once the file is read: the page's work and its garbage
// collection then do not compete with the reading for the processor.
import { ImportFailure } from "./messages";
import { ReportReader, type TradeSink } from "./parse";
import { ReportDecoder } from "./read";
import { type PackedTrades, TradePacker, packedTransfer } from "./trade-pack";
import { type ChunkMessage, type ChunkTaken, type WorkerAnswer, type WorkerQuestion, progressTeller } from "./worker-protocol";

/**
 * Trades per batch: each batch is one short task for the page to unpack (a few ms), and each
 * costs the worker the allocation of its typed arrays (a fraction of a millisecond).
 */
const BATCH = 2000;

const scope = self as unknown as {
  postMessage(message: WorkerAnswer, transfer?: Transferable[]): void;
  addEventListener(type: "message", listener: (event: MessageEvent<WorkerQuestion>) => void): void;
};

interface Reading {
  decoder: ReportDecoder;
  reader: ReportReader;
  size: number;
  packer: TradePacker;
  batches: PackedTrades[];
  /** The parsing of what the text left to its end has begun (progress is told from then on). */
  ended: boolean;
}

/** The reading under way; null before the start and once it has answered. */
let reading: Reading | null = null;

function fail(error: unknown): void {
  reading = null;
  const failure = error instanceof ImportFailure;
  scope.postMessage({ kind: failure ? "failure" : "error", message: error instanceof Error ? error.message : String(error) });
}

function start(fileName: string, size: number, accountId: string): void {
  const onProgress = progressTeller((answer) => scope.postMessage(answer));
  const packer = new TradePacker(BATCH);
  const sink: TradeSink = {
    add(trade) {
      packer.add(trade);
      if (packer.full && reading !== null) reading.batches.push(packer.take());
    },
    restart() {
      packer.take();
      if (reading !== null) reading.batches = [];
    },
  };
  const parsed = (done: number, length: number) => {
    if (reading?.ended) onProgress({ phase: "parse", loaded: length === 0 ? size : Math.round((size * done) / length), total: size });
  };
  reading = { decoder: new ReportDecoder(), reader: new ReportReader(accountId, fileName, parsed, sink), size, packer, batches: [], ended: false };
}

function end(current: Reading): void {
  const { reader, decoder, size, packer } = current;
  reader.add(decoder.end(), decoder.codes);
  current.ended = true;
  scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: Math.round(size * reader.doneShare), total: size } });
  const result = reader.end();
  if (packer.count > 0) current.batches.push(packer.take());
  // Parsed to the end: the bar is full while the trades come over.
  scope.postMessage({ kind: "progress", progress: { phase: "parse", loaded: size, total: size } });
  for (const packed of current.batches) scope.postMessage({ kind: "trades", trades: packed }, packedTransfer(packed));
  current.batches = [];
  reading = null;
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
    if (reading === null) return; // the reading failed: the rest of the file is dropped
    try {
      if (chunk.kind === "bytes") {
        const { decoder, reader } = reading;
        // Once the report is known, an ASCII chunk is read from its bytes without being decoded.
        const plain = reader.takesBytes ? decoder.plainBytes(chunk.bytes) : null;
        if (plain !== null) reader.addBytes(plain);
        else reader.add(decoder.push(chunk.bytes), decoder.codes);
        port.postMessage({ kind: "taken" } satisfies ChunkTaken);
      } else {
        end(reading);
        port.close();
      }
    } catch (error) {
      fail(error);
    }
  };
});

scope.postMessage({ kind: "ready" });
