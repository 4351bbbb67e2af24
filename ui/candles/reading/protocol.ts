// Messages between the page and the candle reading worker.
import type { CandleFile } from "./read-file";

export interface ReadQuestion {
  files: readonly File[];
}

/** One per file, in the order given. */
export type FileOutcome =
  { kind: "read"; file: CandleFile } | { kind: "refused"; name: string; message: string };

export type ReadAnswer = { kind: "ready" } | { kind: "outcome"; index: number; outcome: FileOutcome };

/** Files above this size are refused before being read (1 GiB: some 17 million bars). */
export const MAX_FILE_BYTES = 1 << 30;
