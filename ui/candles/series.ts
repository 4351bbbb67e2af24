// The shape of a stored price history: one series per instrument and period, kept as columns.
// Times are the file's own clock (the broker's server clock, like the reports): seconds since
// 1970-01-01 00:00 of that clock's wall time, read as if it were UTC, so that a bar and a trade
// written by one terminal compare directly.

/** Bar lengths in minutes that MetaTrader writes (M1 … MN1). */
export const CANDLE_PERIODS = [1, 5, 15, 30, 60, 240, 1440, 10080, 43200] as const;
export type CandlePeriod = (typeof CANDLE_PERIODS)[number];

/** The name MetaTrader gives each period. */
export const PERIOD_CODES: Record<CandlePeriod, string> = {
  1: "M1",
  5: "M5",
  15: "M15",
  30: "M30",
  60: "H1",
  240: "H4",
  1440: "D1",
  10080: "W1",
  43200: "MN1",
};

/** Bars oldest first, one entry per bar in each column; `time` strictly increasing. */
export interface CandleColumns {
  time: Float64Array;
  open: Float64Array;
  high: Float64Array;
  low: Float64Array;
  close: Float64Array;
  /** Tick volume (MT5 and MT4 write it); zero where the file has none. */
  volume: Float64Array;
}

/** What is known of one stored series without loading its bars. */
export interface CandleSeriesInfo {
  /** The normalised instrument (see ../trades/instrument.ts) that trades are matched on. */
  instrument: string;
  /** The symbol as the file wrote it. */
  symbol: string;
  period: CandlePeriod;
  digits: number | null;
  bars: number;
  /** Times of the first and last bar, in the file's clock (see above). */
  first: number;
  last: number;
  /** Bytes the series takes in the database. */
  bytes: number;
}

export interface CandleSeries extends CandleSeriesInfo {
  columns: CandleColumns;
}

/** Reading the stored history: what the terminal, the trade charts and MAE/MFE are given. */
export interface CandleSource {
  list(): Promise<CandleSeriesInfo[]>;
  /** The bars of one series between two times (inclusive), or null when none is stored. */
  load(instrument: string, period: CandlePeriod, from?: number, to?: number): Promise<CandleSeries | null>;
}

/** A trade time as stored (YYYY-MM-DDTHH:MM:SS, the report's clock) on the same axis as bars. */
export function reportTimeSeconds(text: string): number {
  return Date.parse(text + "Z") / 1000;
}
