import { beforeEach, describe, expect, test } from "vitest";
import {
  coveringSeries,
  excursionOf,
  excursionVersion,
  onExcursions,
  refreshExcursions,
  resetExcursions,
  timeSeconds,
} from "../../ui/trades/excursion-service";
import { reportTimeSeconds } from "../../ui/candles/series";
import { summariseExcursions } from "../../ui/trades/excursion-summary";
import { barsOf, memorySource } from "./fixtures/candle-source";
import { makeTrade } from "./fixtures/trades";

const H = 3600;
const DAY = Date.parse("2025-06-02T00:00:00Z") / 1000;
const at = (hours: number) => new Date((DAY + hours * H) * 1000).toISOString().slice(0, 19);

// The same hours as M15 (finer) and H1 bars; the M15 history stops earlier.
const h1 = barsOf(
  "EURUSD",
  60,
  Array.from(
    { length: 12 },
    (_, i) => [DAY + i * H, 1.1, 1.1 + 0.001 * (i + 1), 1.1 - 0.0005 * (i + 1), 1.1] as const,
  ),
);
const m15 = barsOf(
  "EURUSD",
  15,
  Array.from({ length: 16 }, (_, i) => [DAY + i * 900, 1.1, 1.1 + 0.0002 * (i + 1), 1.0999, 1.1] as const),
);

const buy = makeTrade({
  ticket: "1",
  symbol: "EURUSDm",
  side: "buy",
  openedAt: at(0.5),
  closedAt: at(2.5),
  entry: 1.1,
  exit: 1.1004,
  profit: 40,
});
const late = makeTrade({
  ticket: "2",
  side: "sell",
  openedAt: at(6),
  closedAt: at(7.5),
  entry: 1.1,
  exit: 1.099,
  profit: 10,
  risk: 20,
});
const uncovered = makeTrade({ ticket: "3", openedAt: at(20), closedAt: at(21), entry: 1.1, exit: 1.1 });
const noOpen = makeTrade({ ticket: "4", closedAt: at(2), entry: 1.1, exit: 1.1 });
const cash = makeTrade({ ticket: "5", kind: "cash", closedAt: at(1), profit: 1000 });

beforeEach(() => resetExcursions());

describe("MAE / MFE of the journal's closes", () => {
  test("each close is measured on the finest series that covers it, by its normalised instrument", async () => {
    const source = memorySource([h1, m15]);
    await refreshExcursions([buy, late, uncovered, noOpen, cash], source);
    // 00:30 → 02:30 lies in the M15 history: highs 1.1002 … 1.1022 over bars 2 to 10.
    expect(excursionOf(buy.id)?.period).toBe(15);
    expect(excursionOf(buy.id)?.favourablePoints).toBeCloseTo(220, 6);
    expect(excursionOf(buy.id)?.instrument).toBe("EURUSD");
    // 06:00 → 07:30 only in H1: bars 6 and 7, up to 1.108 and down to 1.096 against a sell at
    // 1.1; its 20 of risk for 10 of profit over 10 points make one R 20 points.
    const sell = excursionOf(late.id);
    expect(sell?.period).toBe(60);
    expect(sell?.adversePoints).toBeCloseTo(800, 6);
    expect(sell?.favourablePoints).toBeCloseTo(400, 6);
    expect(sell?.adverseR).toBeCloseTo(4, 9);
    for (const t of [uncovered, noOpen, cash]) expect(excursionOf(t.id)).toBeUndefined();
  });

  test("kept incremental: only operations whose times, prices or series changed are measured again", async () => {
    const source = memorySource([h1, m15]);
    const heard: number[] = [];
    const stop = onExcursions(() => heard.push(excursionVersion()));
    await refreshExcursions([buy, late], source);
    const first = excursionOf(buy.id);
    const second = excursionOf(late.id);
    const loads = source.loads.length;
    await refreshExcursions([{ ...buy }, { ...late, note: "revue" }], source);
    expect(source.loads.length).toBe(loads);
    expect(excursionOf(buy.id)).toBe(first);
    expect(heard).toHaveLength(1);
    await refreshExcursions([buy, { ...late, exit: 1.0995 }], source);
    expect(excursionOf(buy.id)).toBe(first);
    expect(excursionOf(late.id)).not.toBe(second);
    expect(excursionOf(late.id)?.efficiency).toBeCloseTo(0.0005 / 0.004, 9);
    expect(heard).toHaveLength(2);
    // A longer M15 history now covers the sell: it is measured again on it.
    const longer = barsOf(
      "EURUSD",
      15,
      Array.from({ length: 48 }, (_, i) => [DAY + i * 900, 1.1, 1.1001, 1.0999, 1.1] as const),
    );
    await refreshExcursions([buy, late], memorySource([h1, longer]));
    expect(excursionOf(late.id)?.period).toBe(15);
    // An operation removed from the journal loses its result.
    await refreshExcursions([late], source);
    expect(excursionOf(buy.id)).toBeUndefined();
    stop();
  });

  test("a trader's correction matches a symbol to another history", async () => {
    const gold = makeTrade({ ...buy, ticket: "9", id: "acc:9", symbol: "GOLD" });
    await refreshExcursions([gold], memorySource([h1, m15]));
    expect(excursionOf(gold.id)).toBeUndefined();
    await refreshExcursions([gold], memorySource([h1, m15]), { GOLD: "EURUSD" });
    expect(excursionOf(gold.id)?.period).toBe(15);
  });

  test("the period's averages count only the measured closes", async () => {
    await refreshExcursions([buy, late, uncovered], memorySource([h1, m15]));
    const s = summariseExcursions(
      [buy, late, uncovered].map((t) => ({ id: t.id, ticket: t.ticket, net: t.net })),
      excursionOf,
    );
    const a = excursionOf(buy.id)!;
    const b = excursionOf(late.id)!;
    expect(s.closes).toBe(3);
    expect(s.measured).toBe(2);
    expect(s.adversePoints).toBeCloseTo((a.adversePoints + b.adversePoints) / 2, 9);
    // Only the sell has an R (its planned risk); the buy has neither stop nor risk.
    expect(s.withR).toBe(1);
    expect(s.favourableR).toBeCloseTo(b.favourableR!, 9);
    expect(s.periods).toEqual([15, 60]);
    expect(s.points.map((p) => p.id)).toEqual([buy.id, late.id]);
  });

  test("a series covers an operation from its first bar's start to its last bar's end", () => {
    const info = { ...h1, columns: undefined };
    expect(coveringSeries([info], "EURUSD", DAY, DAY + 12 * H - 1)).not.toBeNull();
    expect(coveringSeries([info], "EURUSD", DAY, DAY + 12 * H)).toBeNull();
    expect(coveringSeries([info], "EURUSD", DAY - 1, DAY + H)).toBeNull();
  });
});

describe("trade times on the bars' axis", () => {
  test.each([
    "2025-06-02T10:15:30",
    "2024-02-29T23:59:59",
    "1970-01-01T00:00:00",
    "2025-06-02 10:15:30",
    "2025-06-02T10:15",
  ])("%o reads as the stored clock reads it", (text) => {
    expect(timeSeconds(text)).toBe(reportTimeSeconds(text));
  });

  // Engines differ on these (V8 rolls 29 February 2025 over to 1 March): none is a time here.
  test.each(["2025-02-29T10:00:00", "2025-04-31T10:00:00", "2025-13-01T10:00:00", "2025-06-02T24:00:00", ""])(
    "%o is no time",
    (text) => {
      expect(timeSeconds(text)).toBeNaN();
    },
  );
});
