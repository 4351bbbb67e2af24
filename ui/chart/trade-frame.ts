// Framing an operation on a stored history: the period that fits its length, the bars around
// it, and whether its entry and exit prices lie inside their candles. Pure, no DOM.
import {
  PERIOD_CODES,
  type CandleColumns,
  type CandlePeriod,
  type CandleSeriesInfo,
} from "../candles/series";
import { barAt } from "./candle-reduce";

export function periodName(minutes: number): string {
  return (PERIOD_CODES as Readonly<Record<number, string>>)[minutes] ?? `${minutes} min`;
}

/** Bars an operation should span on its chart to read well. */
export const BARS_IN_TRADE = 24;
/** Bars shown before the entry and after the exit, at least. */
export const BARS_AROUND = 20;

/**
 * Among the stored series of an instrument that cover [open, close], the one whose bars divide
 * the operation closest to BARS_IN_TRADE (compared as ratios); a trade shorter than any bar takes
 * the finest. Null when none covers it.
 */
export function fittingSeries(
  infos: readonly CandleSeriesInfo[],
  instrument: string,
  open: number,
  close: number,
): CandleSeriesInfo | null {
  let best: CandleSeriesInfo | null = null;
  let bestDistance = Infinity;
  for (const info of infos) {
    if (info.instrument !== instrument || info.bars === 0) continue;
    if (open < info.first || close >= info.last + info.period * 60) continue;
    const bars = Math.max(1, (close - open) / (info.period * 60));
    const distance = Math.abs(Math.log(bars / BARS_IN_TRADE));
    if (
      distance < bestDistance ||
      (distance === bestDistance && best !== null && info.period < best.period)
    ) {
      best = info;
      bestDistance = distance;
    }
  }
  return best;
}

/** The times to load around an operation on bars of `period` minutes. */
export function frameTimes(open: number, close: number, period: CandlePeriod): { from: number; to: number } {
  const bar = period * 60;
  const around = Math.max(BARS_AROUND * bar, Math.round((close - open) / 2 / bar) * bar);
  // From the start of the bar that holds that time: a full BARS_AROUND before the entry's bar.
  return { from: Math.floor((open - around) / bar) * bar, to: close + around };
}

/** Where a price lies against its candle: inside, or above or below it by how much. */
export interface OutsideCandle {
  which: "entry" | "exit";
  price: number;
  low: number;
  high: number;
}

/** The entry or exit prices that fall outside the candle holding their time. */
export function pricesOutside(
  bars: CandleColumns,
  periodSeconds: number,
  trade: { open: number; close: number; entry: number | null; exit: number | null },
): OutsideCandle[] {
  const out: OutsideCandle[] = [];
  const check = (which: OutsideCandle["which"], t: number, price: number | null) => {
    if (price === null || !Number.isFinite(price)) return;
    const i = barAt(bars.time, t, periodSeconds);
    if (i < 0 || t >= (bars.time[i] as number) + periodSeconds) return;
    const low = bars.low[i] as number;
    const high = bars.high[i] as number;
    if (price < low || price > high) out.push({ which, price, low, high });
  };
  check("entry", trade.open, trade.entry);
  check("exit", trade.close, trade.exit);
  return out;
}
