// The messages between the page and the reading worker.
import type { Trade } from "../store/workspace";
import type { ImportResult } from "./messages";
import type { ReadProgress } from "./read";

export interface WorkerQuestion {
  file: File;
  accountId: string;
}

export type WorkerAnswer =
  | { kind: "progress"; progress: ReadProgress }
  | { kind: "trades"; trades: Trade[] }
  /** The result without its trades, which came before in batches. */
  | { kind: "done"; result: ImportResult }
  /** A failure of the import, with its French message. */
  | { kind: "failure"; message: string }
  /** Any other error. */
  | { kind: "error"; message: string };
