import { describe, expect, test } from "vitest";
import { seededRandom } from "./fixtures/random";
import {
  computePositionSize,
  INCOMPATIBLE_REASON,
  lotDecimals,
  SIZE_MESSAGES,
  type PositionSizeInput,
} from "../../ui/calculator/position-size";

// The EURUSD example of the view: 200 ticks of 1 USD plus 7 USD of fees per lot, 100 USD budget.
const example: PositionSizeInput = {
  capital: 10000,
  riskPct: 1,
  side: "buy",
  entry: 1.1,
  stop: 1.098,
  target: 1.104,
  tickSize: 0.00001,
  tickValue: 1,
  minLot: 0.01,
  maxLot: 100,
  lotStep: 0.01,
  commission: 7,
  slippageTicks: 0,
};

// One tick of distance, all the capital at risk: budget = capital, loss per lot = tick value.
const oneTick: PositionSizeInput = {
  ...example,
  target: undefined,
  commission: 0,
  tickSize: 1,
  entry: 2,
  stop: 1,
  riskPct: 100,
};

describe("computePositionSize", () => {
  test("the EURUSD example gives 0.48 lots", () => {
    const size = computePositionSize(example);
    expect(size.budget).toBe(100);
    expect(size.lossPerLot).toBeCloseTo(207, 9);
    expect(size.lots).toBe(0.48);
    expect(size.estimatedLoss).toBeCloseTo(99.36, 9);
    expect(size.unused).toBeCloseTo(0.64, 9);
    expect(size.rewardRisk).toBeCloseTo(2, 9);
    expect(size.reason).toBeNull();
  });

  test("a minimum lot that does not fit gives 0 lots with the reason", () => {
    const size = computePositionSize({ ...example, commission: 10000 });
    expect(size.lossPerLot).toBeCloseTo(10200, 6);
    expect(size.lots).toBe(0);
    expect(size.estimatedLoss).toBe(0);
    expect(size.unused).toBe(100);
    expect(size.reason).toBe(INCOMPATIBLE_REASON);
  });

  test("no target gives no ratio; a sell sizes from the stop above", () => {
    expect(computePositionSize({ ...example, target: undefined }).rewardRisk).toBeNull();
    const sell = computePositionSize({ ...example, side: "sell", stop: 1.102, target: 1.097 });
    expect(sell.lots).toBe(0.48);
    expect(sell.rewardRisk).toBeCloseTo(1.5, 9);
  });

  test("the volume is capped by the maximum lot; slippage widens the loss", () => {
    expect(computePositionSize({ ...example, capital: 1e9, maxLot: 50 }).lots).toBe(50);
    const slipped = computePositionSize({ ...example, slippageTicks: 50 });
    expect(slipped.lossPerLot).toBeCloseTo(257, 9);
    expect(slipped.lots).toBe(0.38);
  });

  // Each check in order: the first failing one wins.
  test.each<[string, Partial<PositionSizeInput>, string]>([
    ["risk 0", { riskPct: 0 }, SIZE_MESSAGES.positive],
    ["entry not a number", { entry: Number.NaN }, SIZE_MESSAGES.positive],
    ["infinite capital", { capital: Infinity }, SIZE_MESSAGES.positive],
    ["negative lot step", { lotStep: -0.01 }, SIZE_MESSAGES.positive],
    ["positive check before the risk cap", { riskPct: 101, tickSize: 0 }, SIZE_MESSAGES.positive],
    ["risk 101", { riskPct: 101 }, SIZE_MESSAGES.riskCap],
    ["commission -1", { commission: -1 }, SIZE_MESSAGES.costs],
    ["slippage not a number", { slippageTicks: Number.NaN }, SIZE_MESSAGES.costs],
    ["min lot above max lot", { minLot: 200, maxLot: 100 }, SIZE_MESSAGES.limits],
    ["lot step above max lot", { lotStep: 5, maxLot: 1 }, SIZE_MESSAGES.limits],
    ["unknown side", { side: "long" }, SIZE_MESSAGES.side],
    ["buy with the stop at the entry", { stop: 1.1 }, SIZE_MESSAGES.buyStop],
    ["buy with the stop above", { stop: 1.2 }, SIZE_MESSAGES.buyStop],
    ["sell with the stop below", { side: "sell" }, SIZE_MESSAGES.sellStop],
    ["sell with a target above", { side: "sell", stop: 1.102, target: 1.2 }, SIZE_MESSAGES.target],
    ["buy with a target below", { target: 1.099 }, SIZE_MESSAGES.target],
    ["target not a number", { target: Number.NaN }, SIZE_MESSAGES.target],
    ["overflowing budget", { capital: 1e308, riskPct: 50 }, SIZE_MESSAGES.overflow],
    ["overflowing loss per lot", { tickSize: 1e-308, tickValue: 1e10 }, SIZE_MESSAGES.overflow],
  ])("%s", (_name, change, message) => {
    expect(() => computePositionSize({ ...example, ...change })).toThrow(message);
  });

  test("a raw volume a rounding error below a step stays on that step", () => {
    // budget / lossPerLot = 0.29999999999999 (a rounding error below 0.3)
    const size = computePositionSize({ ...oneTick, tickValue: 100, capital: 29.999999999999 });
    expect(size.budget / size.lossPerLot).toBeLessThan(0.3);
    expect(size.lots).toBe(0.3);
    expect(size.estimatedLoss).toBeLessThanOrEqual(size.budget + 1e-8);
  });

  test("a volume that would exceed the budget by more than 1e-8 steps down", () => {
    // raw = 0.3 - 1e-13: the tolerance lifts it to 0.3, whose loss is 0.3e6 against a
    // budget 1e-7 below it, so one step less is taken.
    const size = computePositionSize({ ...oneTick, tickValue: 1e6, capital: 300000 - 1e-7 });
    expect(size.lots).toBe(0.29);
    expect(size.estimatedLoss).toBeLessThanOrEqual(size.budget);
  });
});

describe("lotDecimals", () => {
  test.each([
    ["0.01", 2],
    ["0.001", 3],
    ["1", 2],
    ["0.000000001", 8],
    ["0,001", 3],
    [" 0.1 ", 2],
  ])("step %s shows %i decimals", (step, decimals) => {
    expect(lotDecimals(step)).toBe(decimals);
  });
});

describe("computePositionSize over random valid inputs", () => {
  test("the volume is on the step within the limits (or 0 with the reason) and within budget", () => {
    const random = seededRandom(20261215);
    const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
    const logUniform = (lo: number, hi: number) =>
      Math.exp(Math.log(lo) + random() * (Math.log(hi) - Math.log(lo)));
    let incompatible = 0;
    for (let i = 0; i < 5000; i++) {
      const lotStep = pick([1e-9, 0.001, 0.01, 0.1, 1]);
      const minLot = lotStep * pick([1, 1, 2, 10]);
      const maxLot = minLot * pick([1, 10, 1000, 1e5]);
      const side = pick(["buy", "sell"] as const);
      const tickSize = pick([1e-5, 0.001, 0.01, 0.25, 1]);
      const entry = logUniform(0.5, 50000);
      const distance = tickSize * Math.ceil(logUniform(1, 5000));
      const input: PositionSizeInput = {
        capital: logUniform(10, 1e7),
        riskPct: logUniform(0.01, 100),
        side,
        entry,
        stop: side === "buy" ? entry - Math.min(distance, entry / 2) : entry + distance,
        tickSize,
        tickValue: logUniform(0.01, 50),
        minLot,
        maxLot,
        lotStep,
        commission: random() < 0.3 ? 0 : logUniform(0.01, 100),
        slippageTicks: random() < 0.5 ? 0 : Math.floor(random() * 20),
      };
      const size = computePositionSize(input);
      const where = JSON.stringify({ i, input, size });
      expect(size.estimatedLoss, where).toBeLessThanOrEqual(size.budget + 1e-8);
      expect(size.unused, where).toBeGreaterThanOrEqual(0);
      if (size.lots === 0) {
        expect(size.reason, where).toBe(INCOMPATIBLE_REASON);
        incompatible++;
        continue;
      }
      expect(size.reason, where).toBeNull();
      const steps = size.lots / lotStep;
      expect(Math.abs(steps - Math.round(steps)), where).toBeLessThan(1e-6 * Math.max(1, steps));
      expect(size.lots, where).toBeGreaterThanOrEqual(minLot * (1 - 1e-12));
      expect(size.lots, where).toBeLessThanOrEqual(maxLot * (1 + 1e-12));
    }
    // Both outcomes must have been exercised for the property to mean anything.
    expect(incompatible).toBeGreaterThan(0);
    expect(incompatible).toBeLessThan(5000);
  });
});
