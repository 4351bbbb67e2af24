// The MAE/MFE worker: keeps the bars it was sent (the latest series, within a budget) and answers each
// question with the operations' results, off the page's thread.
import { excursionsInto, RESULT_STRIDE, OP_STRIDE, type ExcursionSeries } from "./excursion";
import type { ExcursionAnswer, ExcursionQuestion } from "./excursion-protocol";

/** Bars kept at most over all series (three columns of 8 bytes: 144 MB); the least lately used go first. */
const KEPT_BARS = 6_000_000;
const series = new Map<string, ExcursionSeries>();

function keptBars(): number {
  let bars = 0;
  for (const s of series.values()) bars += s.bars.time.length;
  return bars;
}

self.onmessage = (event: MessageEvent<ExcursionQuestion>) => {
  const { id, key, ops } = event.data;
  const sent = event.data.series;
  if (sent) {
    series.delete(key);
    series.set(key, {
      bars: { time: sent.time, high: sent.high, low: sent.low },
      period: sent.period,
      point: sent.point,
    });
    while (series.size > 1 && keptBars() > KEPT_BARS) series.delete(series.keys().next().value as string);
  }
  const bars = series.get(key);
  // The series used now is the one let go last.
  if (bars) {
    series.delete(key);
    series.set(key, bars);
  }
  let answer: ExcursionAnswer;
  if (!bars) answer = { id, missing: true };
  else {
    const out = new Float64Array((ops.length / OP_STRIDE) * RESULT_STRIDE);
    excursionsInto(bars, ops, out);
    answer = { id, out };
  }
  (self as unknown as Worker).postMessage(answer, "out" in answer ? [answer.out.buffer] : []);
};
