// One candle file read from its bytes: recognised by its content (a history header or the first
// line of an export), its bars read and checked, its symbol and period taken from its header or
// else its name.
import type { CandlePeriod } from "../series";
import { guessFromName, isCandlePeriod } from "./file-name";
import { hstVersion, readHst } from "./hst";
import { notCandles } from "./messages";
import type { ReadCandles } from "./result";
import { readText, textLayout } from "./text";
import { asciiBytes } from "./text-bytes";

export interface CandleFile extends Omit<ReadCandles, "period"> {
  name: string;
  /** Bytes of the file as read. */
  size: number;
  period: CandlePeriod | null;
}

/**
 * The period most bars are apart, where neither the header nor the name says it (an export
 * renamed): the most frequent gap among the first bars, when it is one MetaTrader offers.
 */
export function periodOfBars(time: Float64Array): CandlePeriod | null {
  const counts = new Map<number, number>();
  for (let i = 1; i < Math.min(time.length, 2000); i++) {
    const minutes = ((time[i] as number) - (time[i - 1] as number)) / 60;
    counts.set(minutes, (counts.get(minutes) ?? 0) + 1);
  }
  let best: number | null = null;
  for (const [minutes, n] of counts) if (best === null || n > (counts.get(best) as number)) best = minutes;
  return isCandlePeriod(best) ? best : null;
}

/** True when the first bytes of a file are those of a history file or a bar export. */
export function looksLikeCandles(head: Uint8Array): boolean {
  const version = hstVersion(head);
  if (version === 400 || version === 401) return true;
  const text = asciiBytes(head.subarray(0, Math.min(head.length, 512) & ~1));
  return text !== null && textLayout(text) !== null;
}

/** Reads one file; throws a CandleFileError with the French message that names the fault. */
export function readCandleFile(name: string, bytes: Uint8Array): CandleFile {
  const version = hstVersion(bytes);
  let read: ReadCandles;
  if ((version === 400 || version === 401 || /\.hst$/i.test(name)) && bytes.length >= 4) {
    read = readHst(name, bytes);
  } else {
    const text = asciiBytes(bytes);
    const layout = text === null ? null : textLayout(text);
    if (text === null || layout === null) throw notCandles(name);
    read = readText(name, text, layout);
  }
  const guess = guessFromName(name);
  const period = read.period ?? guess.period;
  return {
    ...read,
    name,
    size: bytes.length,
    symbol: read.symbol ?? guess.symbol,
    period: isCandlePeriod(period) ? period : (guess.period ?? periodOfBars(read.columns.time)),
  };
}
