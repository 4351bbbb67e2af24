// The messages between the page and the two reading workers. The file worker reads the file and
// hands its bytes (moved, not copied) to the parsing worker through a port of their own, so that
// reading and parsing run on two threads and the page's thread stays free.
import type { ImportResult } from "./messages";
import type { ReadProgress } from "./reading";
import type { PackedTrades } from "./trade-pack";

/** To the parsing worker: the reading to start, and the port where the file's bytes will come. */
export interface WorkerQuestion {
  fileName: string;
  size: number;
  accountId: string;
  /** Whether the result carries the deals of each MT5 position (see ReadOptions). */
  positionDeals: boolean;
  port: MessagePort;
}

/** From the file worker to the parsing worker. */
export type ChunkMessage =
  /** The next chunk of the file's bytes. */
  | { kind: "bytes"; bytes: Uint8Array }
  /** The file is read whole. */
  | { kind: "end" };

/** From the parsing worker to the file worker: a chunk has been parsed. */
export interface ChunkTaken {
  kind: "taken";
}

/** To the file worker: the file, and the port to the parsing worker. */
export interface FileQuestion {
  file: File;
  port: MessagePort;
}

export type WorkerAnswer =
  /** The worker's script runs. */
  | { kind: "ready" }
  | { kind: "progress"; progress: ReadProgress }
  | { kind: "trades"; trades: PackedTrades }
  /** The trades sent so far are void: the file is walked again from its start. */
  | { kind: "restart" }
  /** The result without its trades, which came before in batches. */
  | { kind: "done"; result: ImportResult }
  /** A failure of the import, with its French message. */
  | { kind: "failure"; message: string }
  /** Any other error. */
  | { kind: "error"; message: string };

/** Progress is told to the page at most this often (ms), so that the page's thread stays free. */
const PROGRESS_EVERY = 50;

/** A worker's progress teller: passes on the first word, the last (the whole file) and at most one
 * word per PROGRESS_EVERY ms between them. */
export function progressTeller(tell: (answer: WorkerAnswer) => void): (progress: ReadProgress) => void {
  let told = -Infinity;
  return (progress) => {
    const now = performance.now();
    if (now - told < PROGRESS_EVERY && progress.loaded < progress.total) return;
    told = now;
    tell({ kind: "progress", progress });
  };
}
