import { describe, expect, it } from "vitest";
import { instrumentOf } from "../../ui/trades/instrument";
import { reportTimeSeconds } from "../../ui/candles/series";

describe("instrumentOf", () => {
  it.each([
    ["eurusd", "EURUSD"],
    ["EURUSD", "EURUSD"],
    ["xauusdm", "XAUUSD"],
    ["EURUSD.", "EURUSD"],
    ["EURUSD.pro", "EURUSD"],
    ["GBPUSD-ECN", "GBPUSD"],
    ["US30", "US30"],
    ["USTECm", "USTECM"],
    [" gbpjpy# ", "GBPJPY"],
    ["BTCUSD", "BTCUSD"],
    // Marks met in genuine statements: OANDA's "-2", Alpari's "_m" on indices.
    ["eurgbp-2", "EURGBP"],
    ["spx500_m", "SPX500"],
    ["usdjpy.", "USDJPY"],
    ["US30-2", "US30-2"],
    ["us_oil", "US_OIL"],
  ])("%s → %s", (symbol, instrument) => {
    expect(instrumentOf(symbol)).toBe(instrument);
  });

  it("takes the trader's correction first", () => {
    expect(instrumentOf("GER40.cash", { "GER40.CASH": "DE40" })).toBe("DE40");
  });
});

describe("reportTimeSeconds", () => {
  it("reads a stored time on the bars' axis", () => {
    expect(reportTimeSeconds("2025-06-06T10:00:00")).toBe(Date.UTC(2025, 5, 6, 10) / 1000);
  });
});
