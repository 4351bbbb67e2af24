// The page hands its operations and bars to the MAE/MFE worker by transfer, not by clone: a
// stand-in worker receives each question through structuredClone with the page's transfer list
// (which detaches what is moved, as postMessage does) and answers with the real measuring.
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import { excursionOf, refreshExcursions, resetExcursions } from "../../ui/trades/excursion-service";
import { excursionsInto, OP_STRIDE, RESULT_STRIDE, type ExcursionSeries } from "../../ui/trades/excursion";
import type { ExcursionAnswer, ExcursionQuestion } from "../../ui/trades/excursion-protocol";
import { barsOf, memorySource } from "./fixtures/candle-source";
import { makeTrade } from "./fixtures/trades";

const DAY = Date.parse("2025-06-02T00:00:00Z") / 1000;
const at = (hours: number) => new Date((DAY + hours * 3600) * 1000).toISOString().slice(0, 19);

const moved: ArrayBuffer[][] = [];

class StandInWorker {
  onmessage: ((event: MessageEvent<ExcursionAnswer>) => void) | null = null;
  onerror: (() => void) | null = null;
  private kept = new Map<string, ExcursionSeries>();
  postMessage(message: ExcursionQuestion, transfer: Transferable[] = []): void {
    moved.push(transfer as ArrayBuffer[]);
    const q = structuredClone(message, { transfer });
    if (q.series) {
      const { time, high, low, period, point } = q.series;
      this.kept.set(q.key, { bars: { time, high, low }, period, point });
    }
    const bars = this.kept.get(q.key) as ExcursionSeries;
    const out = new Float64Array((q.ops.length / OP_STRIDE) * RESULT_STRIDE);
    excursionsInto(bars, q.ops, out);
    queueMicrotask(() => this.onmessage?.({ data: { id: q.id, out } } as MessageEvent<ExcursionAnswer>));
  }
}

beforeAll(() => vi.stubGlobal("Worker", StandInWorker));
afterAll(() => vi.unstubAllGlobals());

test("the operations and the series go to the worker by transfer; the source's bars stay whole", async () => {
  resetExcursions();
  const h1 = barsOf(
    "EURUSD",
    60,
    Array.from({ length: 6 }, (_, i) => [DAY + i * 3600, 1.1, 1.1003, 1.0998, 1.1] as const),
  );
  const source = memorySource([h1]);
  const buy = makeTrade({
    ticket: "1",
    side: "buy",
    openedAt: at(1),
    closedAt: at(3),
    entry: 1.1,
    exit: 1.1001,
  });
  await refreshExcursions([buy], source);
  // Operations, then the three columns measured on.
  expect(moved).toHaveLength(1);
  expect(moved[0]).toHaveLength(4);
  expect(moved[0]!.map((b) => b.byteLength)).toEqual([0, 0, 0, 0]);
  expect(h1.columns.high.length).toBe(6);
  expect(excursionOf(buy.id)?.favourablePoints).toBeCloseTo(30, 6);
  expect(excursionOf(buy.id)?.adversePoints).toBeCloseTo(20, 6);
  // A second operation on the kept series: only its operations move.
  const sell = makeTrade({
    ticket: "2",
    side: "sell",
    openedAt: at(2),
    closedAt: at(4),
    entry: 1.1,
    exit: 1.1,
  });
  await refreshExcursions([buy, sell], source);
  expect(moved.map((list) => list.length)).toEqual([4, 1]);
  expect(excursionOf(sell.id)?.adversePoints).toBeCloseTo(30, 6);
});
