// Messages between the page and the candle worker. The worker keeps the bars it read: the page
// sees only each file's summary for the review, and asks the worker to save what the trader
// confirmed, so that tens of megabytes of bars never enter the page's heap (the worker's memory
// goes back whole when it ends).
import type { SavedSeries } from "../database";
import type { CandlePeriod } from "../series";
import type { CandleFile } from "./read-file";

/** What the review shows of a file read. */
export interface FileSummary extends Omit<CandleFile, "columns"> {
  bars: number;
  first: number;
  last: number;
  /** The shortest time between two bars (seconds), null for a single bar. */
  shortestGap: number | null;
}

/** One per file, in the order given. */
export type FileOutcome =
  { kind: "read"; file: FileSummary } | { kind: "refused"; name: string; message: string };

/** A file the trader confirmed: its index in the reading and the series it goes to. */
export interface SaveChoice {
  index: number;
  instrument: string;
  symbol: string;
  period: CandlePeriod;
}

export type ReadQuestion =
  { kind: "read"; files: readonly File[] } | { kind: "save"; choices: readonly SaveChoice[] };

export type ReadAnswer =
  | { kind: "ready" }
  | { kind: "outcome"; index: number; outcome: FileOutcome }
  | { kind: "saved"; saved: SavedSeries[] }
  | { kind: "not-saved"; message: string };

/** Files above this size are refused before being read (1 GiB: some 17 million bars). */
export const MAX_FILE_BYTES = 1 << 30;

export function summaryOf(file: CandleFile): FileSummary {
  const { columns, ...rest } = file;
  const { time } = columns;
  let shortestGap = Infinity;
  for (let i = 1; i < time.length; i++)
    shortestGap = Math.min(shortestGap, (time[i] as number) - (time[i - 1] as number));
  return {
    ...rest,
    bars: time.length,
    first: time[0] as number,
    last: time[time.length - 1] as number,
    shortestGap: Number.isFinite(shortestGap) ? shortestGap : null,
  };
}
