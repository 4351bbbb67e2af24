import { describe, expect, test } from "vitest";
import { findSymbol, priceText, symbolCatalogue } from "../../ui/terminal/catalogue";
import { marketData, NoDataProvider, NO_FEED_ERROR } from "../../ui/terminal/provider";
import { HistoryProvider } from "../../ui/terminal/history-provider";

describe("symbol catalogue", () => {
  test("twelve symbols in the fixed order", () => {
    expect(symbolCatalogue.map((s) => s.id)).toEqual([
      "EURUSD",
      "GBPUSD",
      "USDJPY",
      "XAUUSD",
      "XAGUSD",
      "NAS100",
      "SPX500",
      "GER40",
      "BTCUSD",
      "ETHUSD",
      "WTI",
      "US10Y",
    ]);
    expect(findSymbol("WTI")).toMatchObject({
      name: "Pétrole WTI",
      asset: "commodity",
      pip: 0.01,
      digits: 2,
    });
    expect(findSymbol("usd")).toBeUndefined();
  });
});

describe("priceText", () => {
  test.each([
    [1.08, "EURUSD", "1,08000"],
    [64321.26, "BTCUSD", "64\u202f321,3"],
    [2345.5, "XAUUSD", "2\u202f345,50"],
    [151.2, "USDJPY", "151,200"],
    [-0.00042, "EURUSD", "-0,00042"],
    [4.1234567, "US10Y", "4,123"],
    [Number.NaN, "EURUSD", "—"],
  ])("%s for %s → %s", (price, id, text) => {
    expect(priceText(price, id)).toBe(text);
  });
});

describe("NoDataProvider", () => {
  test("reports the missing feed and never returns a price", () => {
    const p = new NoDataProvider();
    expect(p.status()).toEqual({
      name: "NoDataProvider",
      available: false,
      endpoint: null,
      lastUpdate: null,
      error: NO_FEED_ERROR,
    });
    expect(p.symbols().map((s) => s.id)).toEqual(symbolCatalogue.map((s) => s.id));
    const quotes = p.quotes();
    expect(quotes).toHaveLength(12);
    expect(quotes.every((q) => q === null)).toBe(true);
    expect(p.quote("EURUSD")).toBeNull();
    expect(p.candles("EURUSD", 480)).toEqual([]);
    expect(p.liveCandle("EURUSD")).toBeNull();
  });

  test("a subscription never fires and may be cancelled any number of times", () => {
    const p = new NoDataProvider();
    const seen: unknown[] = [];
    const cancel = p.subscribe("XAUUSD", (q) => seen.push(q));
    p.start();
    cancel();
    cancel();
    p.stop();
    expect(seen).toEqual([]);
  });

  test("the page's single instance serves stored history over the no-data provider: no feed, no quote; its symbol list is a copy", () => {
    expect(marketData).toBeInstanceOf(HistoryProvider);
    expect(marketData.status()).toEqual(new NoDataProvider().status());
    expect(marketData.quotes()).toEqual(Array(12).fill(null));
    const list = marketData.symbols();
    list.pop();
    expect(marketData.symbols()).toHaveLength(12);
  });
});
