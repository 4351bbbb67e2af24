// The messages between the page and the reading worker.
import type { ImportResult } from "./messages";
import type { ReadProgress } from "./read";
import type { PackedTrades } from "./trade-pack";

export interface WorkerQuestion {
  file: File;
  accountId: string;
}

export type WorkerAnswer =
  | { kind: "progress"; progress: ReadProgress }
  | { kind: "trades"; trades: PackedTrades }
  /** The result without its trades, which came before in batches. */
  | { kind: "done"; result: ImportResult }
  /** A failure of the import, with its French message. */
  | { kind: "failure"; message: string }
  /** Any other error. */
  | { kind: "error"; message: string };
