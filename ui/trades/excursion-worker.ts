// The MAE/MFE worker: keeps the bars it was sent (the few latest series) and answers each
// question with the operations' results, off the page's thread.
import { excursionsInto, RESULT_STRIDE, OP_STRIDE, type ExcursionSeries } from "./excursion";
import type { ExcursionAnswer, ExcursionQuestion } from "./excursion-protocol";

const KEPT = 8;
const series = new Map<string, ExcursionSeries>();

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
    while (series.size > KEPT) series.delete(series.keys().next().value as string);
  }
  const bars = series.get(key);
  let answer: ExcursionAnswer;
  if (!bars) answer = { id, missing: true };
  else {
    const out = new Float64Array((ops.length / OP_STRIDE) * RESULT_STRIDE);
    excursionsInto(bars, ops, out);
    answer = { id, out };
  }
  (self as unknown as Worker).postMessage(answer, "out" in answer ? [answer.out.buffer] : []);
};
