import { describe, expect, test } from "vitest";
import { aggregateCandles, timeframes, type Candle } from "../../ui/chart/bars";

const T10 = Date.UTC(2026, 11, 15, 10, 0) / 1000; // 10:00 UTC
const bar = (t: number, o: number, h: number, l: number, c: number, v: number): Candle => ({
  t,
  o,
  h,
  l,
  c,
  v,
});

describe("aggregateCandles", () => {
  test.each(timeframes.map((tf) => [tf]))("an empty list stays empty on %s", (tf) => {
    expect(aggregateCandles([], tf)).toEqual([]);
  });

  test("five minutes fold into one M5 bar and the sixth opens the next", () => {
    const minutes = [
      bar(T10, 10, 11, 9.5, 10.5, 3),
      bar(T10 + 60, 10.5, 12, 10, 11, 4),
      bar(T10 + 120, 11, 11.5, 8, 9, 5),
      bar(T10 + 180, 9, 10, 8.5, 9.5, 0),
      bar(T10 + 240, 9.5, 10.2, 9.1, 10.1, 2),
      bar(T10 + 300, 10.1, 10.4, 10, 10.3, 7),
    ];
    expect(aggregateCandles(minutes, "M5")).toEqual([
      bar(T10, 10, 12, 8, 10.1, 14),
      bar(T10 + 300, 10.1, 10.4, 10, 10.3, 7),
    ]);
  });

  test.each([
    // a 10:07 candle belongs to the 10:00 M15 bucket; 05:30 to the 04:00 H4 bucket; any hour to 00:00 UTC on D1
    ["M15", T10 + 7 * 60, T10],
    ["H1", T10 + 59 * 60, T10],
    ["H4", Date.UTC(2026, 11, 15, 5, 30) / 1000, Date.UTC(2026, 11, 15, 4, 0) / 1000],
    ["D1", Date.UTC(2026, 11, 15, 23, 59) / 1000, Date.UTC(2026, 11, 15) / 1000],
  ] as const)("%s buckets are aligned on the epoch", (tf, t, start) => {
    expect(aggregateCandles([bar(t, 1, 2, 0.5, 1.5, 1)], tf)[0]?.t).toBe(start);
  });

  test("bars come back sorted even when buckets were met out of order", () => {
    const out = aggregateCandles([bar(T10 + 3600, 2, 2, 2, 2, 1), bar(T10, 1, 1, 1, 1, 1)], "H1");
    expect(out.map((b) => b.t)).toEqual([T10, T10 + 3600]);
  });

  test("M1 gives a copy: changing it leaves the source untouched", () => {
    const source = [bar(T10 + 60, 2, 3, 1, 2.5, 9), bar(T10, 1, 2, 0.5, 1.5, 4)];
    const copy = aggregateCandles(source, "M1");
    expect(copy).toEqual(source);
    copy[0]!.c = 99;
    copy.pop();
    expect(source).toHaveLength(2);
    expect(source[0]!.c).toBe(2.5);
  });
});
