// The planned risk derived from a report's stop: distance × volume × contract, in the account's
// currency, worked out by hand; what cannot be derived says why; a typed risk wins; the results
// count the derived risks in R and the closes that carry a stop.
import { describe, expect, test } from "vitest";
import { contractOf } from "../../ui/trades/contracts";
import { figuresTimeline, periodFigures, periodRange } from "../../ui/trades/figures";
import { plannedRisk, riskAtStop } from "../../ui/trades/stop-risk";
import { makeTrade } from "./fixtures/trades";

const close = (symbol: string, side: "buy" | "sell", entry: number, stopLoss: number, lots: number) =>
  makeTrade({ ticket: "1", symbol, side, entry, stopLoss, lots });

describe("risk at the stop", () => {
  test.each([
    // 0.00200 × 0.5 lot × 100 000 = 100 USD.
    ["EURUSD, USD account", close("EURUSD", "buy", 1.1, 1.098, 0.5), "USD", 100],
    // MT4's lower case and a broker's suffix are the same contract.
    ["eurusd.pro", close("eurusd.pro", "buy", 1.1, 1.098, 0.5), "USD", 100],
    // 0.500 × 1 lot × 100 000 = 50 000 JPY, turned into USD at the stop: 50 000 / 150.5.
    ["USDJPY sell, USD account", close("USDJPY", "sell", 150, 150.5, 1), "USD", 50000 / 150.5],
    // The same in a JPY account: no conversion.
    ["USDJPY sell, JPY account", close("USDJPY", "sell", 150, 150.5, 1), "JPY", 50000],
    // 10.00 × 0.1 lot × 100 oz = 100 USD.
    ["XAUUSD", close("XAUUSDm", "buy", 2650, 2640, 0.1), "USD", 100],
  ])("%s", (_name, trade, currency, amount) => {
    const risk = riskAtStop(trade, currency);
    expect(risk?.reason).toBeNull();
    expect(risk?.amount).toBeCloseTo(amount, 9);
  });

  test.each([
    [
      "an index the table does not know",
      close("US30", "buy", 39000, 38900, 1),
      /US30 n’est pas dans la table/,
    ],
    ["a cross with no rate to the account", close("EURJPY", "buy", 160, 159, 1), /valeur de EURJPY en USD/],
    ["a stop moved past the entry", close("EURUSD", "buy", 1.1, 1.101, 1), /du côté du gain/],
    ["no entry price", { ...close("EURUSD", "sell", 1.1, 1.102, 1), entry: null }, /prix d’entrée/],
  ])("none for %s, said so", (_name, trade, reason) => {
    const risk = riskAtStop(trade, "USD");
    expect(risk?.amount).toBeNull();
    expect(risk?.reason).toMatch(reason);
    expect(plannedRisk(trade, "USD")).toBeNaN();
  });

  test("no stop, no derived risk; a typed risk wins over the stop's", () => {
    expect(riskAtStop(makeTrade({ ticket: "1", entry: 1.1 }), "USD")).toBeNull();
    const stopped = close("EURUSD", "buy", 1.1, 1.098, 0.5);
    expect(plannedRisk(stopped, "USD")).toBeCloseTo(100, 9);
    expect(plannedRisk({ ...stopped, risk: 40 }, "USD")).toBe(40);
  });

  test("only pairs of known currencies and spot metals have a contract", () => {
    expect(contractOf("GBPJPY")).toEqual({ size: 100_000, base: "GBP", quote: "JPY" });
    expect(contractOf("xagusd")).toEqual({ size: 5000, base: "XAG", quote: "USD" });
    expect(contractOf("NAS100")).toBeNull();
    expect(contractOf("BTCUSD")).toBeNull();
  });
});

describe("in the results", () => {
  test("a derived risk counts in R, a typed one wins; the closes with a stop are counted", () => {
    const trades = [
      // Stop 100 USD away, +200: 2 R.
      makeTrade({ ticket: "1", net: 200, entry: 1.1, stopLoss: 1.098, lots: 0.5 }),
      // Typed 50 over a stop of 100: -1 R by the typed one.
      makeTrade({
        ticket: "2",
        net: -50,
        entry: 1.1,
        stopLoss: 1.098,
        lots: 0.5,
        risk: 50,
        closedAt: "2026-01-05T11:00:00",
      }),
      // A stop that derives nothing (unknown symbol): a close with a stop, without R.
      makeTrade({
        ticket: "3",
        net: 10,
        symbol: "US30",
        entry: 39000,
        stopLoss: 38900,
        lots: 1,
        closedAt: "2026-01-05T12:00:00",
      }),
      makeTrade({ ticket: "4", net: 5, closedAt: "2026-01-05T13:00:00" }),
    ];
    const timeline = figuresTimeline(trades, [{ id: "acc", initialBalance: null, currency: "USD" }]);
    const [lo, hi] = periodRange(timeline, "", "");
    const { r } = periodFigures(timeline, lo, hi, "", "");
    expect([r.count, r.lacking, r.withStop, r.total]).toEqual([2, 2, 3, 1]);
  });
});
