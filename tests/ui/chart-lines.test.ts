import { describe, expect, test } from "vitest";
import { columnPoints, markersPerColumn } from "../../ui/chart/columns";
import { pointScale, risingScale, valueAtY, valueY } from "../../ui/chart/scale";
import { lineParts, strokeRuns } from "../../ui/chart/svg";

describe("a line reduced per pixel column", () => {
  test("reduced per pixel column: each column keeps its first, lowest, highest and last point", () => {
    let seed = 7;
    const next = () => (seed = (seed * 16807) % 2147483647) / 2147483647 - 0.5;
    for (const [n, columns] of [
      [5000, 300],
      [1000, 47],
      [30, 940],
      [100_003, 1880],
    ] as const) {
      const values = new Float64Array(n);
      for (let i = 1; i < n; i++) values[i] = (values[i - 1] as number) + next();
      const kept = columnPoints({ values }, pointScale(40, 860, n), 940, columns);
      const column = (i: number) => Math.floor((40 + (i / (n - 1)) * 860) * (columns / 940));
      if (n <= 4 * Math.ceil((860 * columns) / 940) + 4) {
        expect(kept).toBeNull();
        continue;
      }
      const groups = new Map<number, number[]>();
      for (let i = 0; i < n; i++) groups.set(column(i), [...(groups.get(column(i)) ?? []), i]);
      const expected: number[] = [];
      for (const members of groups.values()) {
        const ys = members.map((i) => values[i] as number);
        const low = members[ys.indexOf(Math.min(...ys))] as number;
        const high = members[ys.indexOf(Math.max(...ys))] as number;
        for (const i of [
          ...new Set([members[0] as number, low, high, members[members.length - 1] as number]),
        ].sort((a, b) => a - b))
          expected.push(i);
      }
      expect([...(kept ?? [])]).toEqual(expected);
    }
  });

  test("a leading value is point 0: kept indexes count it", () => {
    // 2000 points over 10 columns of a 100-unit frame: the lead (−50) is the lowest of column 0.
    const values = Float64Array.from({ length: 1999 }, (_, i) => Math.sin(i));
    const x = pointScale(0, 100, 2000);
    const kept = columnPoints({ values, lead: -50 }, x, 100, 10) as Uint32Array;
    expect(kept[0]).toBe(0);
    const parts = lineParts({ values, lead: -50 }, x, risingScale(-50, 1, 0, 100), kept);
    expect(parts[0]).toBe("0,100");
    expect(parts).toHaveLength(kept.length);
    expect(columnPoints({ values: [1, 2, 3] }, pointScale(0, 100, 3), 100, 10)).toBeNull();
  });
});

describe("scales", () => {
  test.each([
    [
      "rising: low at the bottom, high at the top",
      risingScale(-10, 10, 40, 210),
      [
        [-10, 210],
        [10, 40],
        [0, 125],
      ],
    ],
    [
      "flat: range taken as 1, the value on the bottom",
      risingScale(5, 5, 40, 210),
      [
        [5, 210],
        [6, 40],
      ],
    ],
    [
      "falling (price axis): from at y0",
      { from: 120, span: -30, y0: 12, ySpan: 204 },
      [
        [120, 12],
        [90, 216],
      ],
    ],
  ] as const)("%s", (_name, scale, pairs) => {
    for (const [value, y] of pairs) {
      expect(valueY(scale, value)).toBeCloseTo(y, 10);
      expect(valueAtY(scale, y)).toBeCloseTo(value, 10);
    }
  });

  test("a point scale puts one point at its left edge", () => {
    expect(pointScale(40, 860, 1).x(0)).toBe(40);
    expect([0, 1, 2].map(pointScale(40, 860, 3).x)).toEqual([40, 470, 900]);
  });
});

describe("markers per pixel column", () => {
  test("markers of one column form one group at the first one's x, in list order", () => {
    // 101 points on a 940-unit frame drawn 94 px wide: one column is 10 units, a point 8.6.
    const x = pointScale(40, 860, 101);
    const marks = [{ index: 0 }, { index: 1 }, { index: 50 }, { index: 2 }, { index: 51 }].map((m, k) => ({
      ...m,
      k,
    }));
    const groups = markersPerColumn(marks, x, 940, 94);
    expect(groups.map((g) => [g.x, g.members.map((m) => m.k)])).toEqual([
      [40, [0, 1]],
      [470, [2, 4]],
      [57.2, [3]],
    ]);
    expect(markersPerColumn([], x, 940, 94)).toEqual([]);
  });
});

describe("a long line in runs", () => {
  test.each([
    [2, 4],
    [5, 4],
    [9, 4],
    [10, 3],
    [1025, 256],
  ])("%i points, runs of %i segments: consecutive, every segment and join inside a run", (n, size) => {
    const parts = Array.from({ length: n }, (_, i) => `${i},0`);
    const runs = strokeRuns(parts, size);
    const at = runs.map((run) => run.map((p) => Number(p.split(",")[0])));
    for (const run of at) {
      expect(run.length).toBeLessThanOrEqual(size + 3);
      run.forEach((i, k) => k === 0 || expect(i).toBe((run[k - 1] as number) + 1));
    }
    // Each join (an inner point with both its segments) lies in one run, so does each end.
    const inRun = (lo: number, hi: number) =>
      at.some((run) => (run[0] as number) <= lo && (run[run.length - 1] as number) >= hi);
    for (let i = 1; i < n - 1; i++) expect(inRun(i - 1, i + 1)).toBe(true);
    expect(inRun(0, Math.min(1, n - 1)) && inRun(n - 2, n - 1)).toBe(true);
    // Neighbouring runs share one segment: the only one stroked twice.
    for (let r = 1; r < at.length; r++) {
      const previous = at[r - 1] as number[];
      expect((previous[previous.length - 1] as number) - (at[r]?.[0] as number)).toBe(1);
    }
  });
});
