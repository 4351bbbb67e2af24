// Bars (candles) and the folding of one-minute bars into longer timeframes. Pure, no DOM.

/** One bar; `t` is its start in seconds since the epoch (UTC). */
export interface Candle {
  t: number;
  o: number;
  h: number;
  l: number;
  c: number;
  v: number;
}

/** The chart timeframes in button order, with their length in seconds. */
export const timeframeSeconds = {
  M1: 60,
  M5: 300,
  M15: 900,
  H1: 3600,
  H4: 14400,
  D1: 86400,
} as const;

export type Timeframe = keyof typeof timeframeSeconds;

export const timeframes: readonly Timeframe[] = ["M1", "M5", "M15", "H1", "H4", "D1"];

export function isTimeframe(value: unknown): value is Timeframe {
  return typeof value === "string" && Object.hasOwn(timeframeSeconds, value);
}

/**
 * Folds one-minute candles (oldest first) into bars of the timeframe. Buckets are aligned on
 * multiples of the timeframe counted from the epoch; the first candle met in a bucket gives the
 * open, the last one the close. M1 returns a copy of the list, order unchanged.
 */
export function aggregateCandles(candles: readonly Candle[], timeframe: Timeframe): Candle[] {
  const length = timeframeSeconds[timeframe];
  if (length === 60) return candles.map((c) => ({ ...c }));
  const buckets = new Map<number, Candle>();
  for (const c of candles) {
    const start = Math.floor(c.t / length) * length;
    const bar = buckets.get(start);
    if (!bar) {
      buckets.set(start, { t: start, o: c.o, h: c.h, l: c.l, c: c.c, v: c.v });
    } else {
      if (c.h > bar.h) bar.h = c.h;
      if (c.l < bar.l) bar.l = c.l;
      bar.c = c.c;
      bar.v += c.v;
    }
  }
  return [...buckets.values()].sort((a, b) => a.t - b.t);
}
