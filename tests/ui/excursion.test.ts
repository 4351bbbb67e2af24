import { describe, expect, test } from "vitest";
import {
  OP_STRIDE,
  RESULT_STRIDE,
  excursionAt,
  excursionsInto,
  pointSize,
  rReachedBand,
  riskDistance,
  type Excursion,
} from "../../ui/trades/excursion";
import { barsOf } from "./fixtures/candle-source";

const H = 3600;
// Five H1 bars from 00:00; hand-computed excursions below.
const series = barsOf("EURUSD", 60, [
  [0 * H, 1.0995, 1.101, 1.098, 1.1005],
  [1 * H, 1.1005, 1.106, 1.099, 1.105],
  [2 * H, 1.105, 1.1055, 1.103, 1.104],
  [3 * H, 1.104, 1.11, 1.1, 1.108],
  [4 * H, 1.108, 1.109, 1.105, 1.106],
]);
const bars = { bars: series.columns, period: H, point: 1e-5 };

interface Op {
  dir: 1 | -1;
  entry: number;
  exit: number;
  open: number;
  close: number;
  stop?: number;
  risk?: number;
  profit?: number;
}

function measure(...ops: Op[]): (Excursion | null)[] {
  const packed = new Float64Array(ops.length * OP_STRIDE);
  ops.forEach((o, k) =>
    packed.set(
      [o.dir, o.entry, o.exit, o.open, o.close, o.stop ?? NaN, o.risk ?? NaN, o.profit ?? 0],
      k * OP_STRIDE,
    ),
  );
  const out = new Float64Array(ops.length * RESULT_STRIDE);
  excursionsInto(bars, packed, out);
  return ops.map((_, k) => excursionAt(out, k));
}

describe("MAE / MFE of one operation", () => {
  test("a buy over three bars, R from its stop", () => {
    const [e] = measure({ dir: 1, entry: 1.1, exit: 1.104, open: 0.5 * H, close: 2.25 * H, stop: 1.097 });
    expect(e).not.toBeNull();
    const x = e as Excursion;
    expect(x.worst).toBe(1.098);
    expect(x.best).toBe(1.106);
    expect(x.adversePoints).toBeCloseTo(200, 6);
    expect(x.favourablePoints).toBeCloseTo(600, 6);
    expect(x.adverseR).toBeCloseTo(2 / 3, 9);
    expect(x.favourableR).toBeCloseTo(2, 9);
    expect(x.efficiency).toBeCloseTo(2 / 3, 9);
  });

  test("a sell over two bars, R from the planned risk through its own money per price", () => {
    // 30 of profit for 15 points moved: the 50 risked stand for 25 points.
    const [e] = measure({
      dir: -1,
      entry: 1.105,
      exit: 1.1035,
      open: 1.2 * H,
      close: 2.7 * H,
      risk: 50,
      profit: 30,
    });
    const x = e as Excursion;
    expect(x.worst).toBe(1.106);
    expect(x.best).toBe(1.099);
    expect(x.adversePoints).toBeCloseTo(100, 6);
    expect(x.favourablePoints).toBeCloseTo(600, 6);
    expect(x.adverseR).toBeCloseTo(0.4, 9);
    expect(x.favourableR).toBeCloseTo(2.4, 9);
    expect(x.efficiency).toBeCloseTo(0.25, 9);
  });

  test("a trade inside one bar takes that whole bar; without stop or risk its R is unknown", () => {
    const [e] = measure({ dir: 1, entry: 1.107, exit: 1.108, open: 3.2 * H, close: 3.8 * H });
    const x = e as Excursion;
    expect(x.adversePoints).toBeCloseTo(700, 6);
    expect(x.favourablePoints).toBeCloseTo(300, 6);
    expect(x.adverseR).toBeNull();
    expect(x.favourableR).toBeNull();
    expect(x.efficiency).toBeCloseTo(1 / 3, 9);
  });

  test.each([
    ["opens before the first bar", -600, 1 * H, false],
    ["closes after the last bar has ended", 3 * H, 5 * H, false],
    ["closes on the last second of the last bar", 3 * H, 5 * H - 1, true],
    ["opens on the first bar's first second", 0, 0, true],
  ])("partial coverage: an operation that %s", (_, open, close, covered) => {
    const [e] = measure({ dir: 1, entry: 1.1, exit: 1.1, open, close });
    expect(e !== null).toBe(covered);
  });

  test("an entry outside every candle (another broker's prices) never gives a negative excursion", () => {
    const [e] = measure({ dir: 1, entry: 1.09, exit: 1.095, open: 0.5 * H, close: 0.6 * H });
    const x = e as Excursion;
    expect(x.adversePoints).toBe(0);
    expect(x.favourablePoints).toBeCloseTo(1100, 6);
  });

  test("a price that never went the trade's way has no exit efficiency", () => {
    const [e] = measure({ dir: -1, entry: 1.098, exit: 1.1, open: 0.1 * H, close: 0.9 * H, stop: 1.101 });
    expect(e?.favourable).toBe(0);
    expect(e?.efficiency).toBeNull();
  });

  test("operations that cannot be measured give nothing", () => {
    const results = measure(
      { dir: 1, entry: NaN, exit: 1.1, open: 0, close: H },
      { dir: 1, entry: 1.1, exit: 1.1, open: 2 * H, close: H },
    );
    expect(results).toEqual([null, null]);
  });
});

describe("what a point and an R are", () => {
  test.each([
    [5, [1.1], 1e-5],
    [2, [2350.5], 0.01],
    [null, [1.08123, 1.0815], 1e-5],
    [null, [2350.5, 2351], 0.1],
    [null, [42000], 1],
  ] as const)("digits %s, prices %j: a point is %s", (digits, prices, point) => {
    expect(pointSize(digits, ...prices)).toBeCloseTo(point, 12);
  });

  test("R comes from the stop first, else from the planned risk, else is unknown", () => {
    expect(riskDistance(1.1, 1.12, 1.09, 100, 200)).toBeCloseTo(0.01, 12);
    expect(riskDistance(1.1, 1.12, NaN, 100, 200)).toBeCloseTo(0.01, 12);
    expect(riskDistance(1.1, 1.12, 1.1, NaN, 200)).toBeNaN();
    expect(riskDistance(1.1, 1.1, NaN, 100, 0)).toBeNaN();
  });

  test.each([
    [0.2, 0],
    [0.5, 1],
    [1.99, 2],
    [2, 3],
    [7, 4],
    [null, 5],
    [NaN, 5],
  ])("a favourable excursion of %s R falls in band %s", (r, band) => {
    expect(rReachedBand(r)).toBe(band);
  });
});
