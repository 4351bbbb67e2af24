// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { tickerStrip, type TickerStripElement } from "../../ui/terminal/ticker-strip";
import { firstSentence, percentText } from "../../ui/terminal/quote-text";
import { NoDataProvider } from "../../ui/terminal/provider";
import { quote, TestProvider } from "./terminal-test-provider";

let strip: TickerStripElement | null = null;
let seen: string[];
const onSelect = (e: Event) => seen.push((e as CustomEvent<{ symbol: string }>).detail.symbol);

beforeEach(() => {
  vi.useFakeTimers();
  seen = [];
  window.addEventListener("qel:select-symbol", onSelect);
});
afterEach(() => {
  strip?.destroy();
  strip = null;
  window.removeEventListener("qel:select-symbol", onSelect);
  vi.useRealTimers();
});

describe("texts", () => {
  test.each([
    [
      "Aucun endpoint prix live exposé par le hub. Endpoints candidats : /api/vaza/market.",
      "Aucun endpoint prix live exposé par le hub.",
    ],
    ["Flux coupé", "Flux coupé."],
    ["Flux v2.1 coupé. Reprise à 9 h.", "Flux v2.1 coupé."],
    [null, "Aucun provider branché."],
    ["   ", "Aucun provider branché."],
  ])("first sentence of %s", (error, text) => {
    expect(firstSentence(error)).toBe(text);
  });

  test.each([
    [0, true, "+0.00%"],
    [1.234, true, "+1.23%"],
    [-0.5, false, "-0.50%"],
    [-0.001, true, "-0.00%"],
    [Number.NaN, true, "—"],
  ])("percent %s (plus %s) → %s", (pct, plus, text) => {
    expect(percentText(pct, plus)).toBe(text);
  });
});

describe("strip", () => {
  test("without a feed: one no-data line and no symbol", () => {
    strip = tickerStrip({ provider: new NoDataProvider() });
    expect(strip.className).toBe("ticker-strip");
    expect(strip.querySelector(".ticker-nodata .txt")!.textContent).toBe("Pas de flux prix en direct");
    expect(strip.querySelector(".ticker-nodata .hint")!.textContent).toBe(
      "Aucun endpoint prix live exposé par le hub.",
    );
    expect(strip.querySelector(".ticker")).toBeNull();
  });

  test("quotes become buttons with price and change; a zero change is up", () => {
    const provider = new TestProvider();
    provider.quoteData.set("EURUSD", quote("EURUSD", 1.08, 0));
    provider.quoteData.set("BTCUSD", { ...quote("BTCUSD", 64000.26, -120), changePct: -0.1871 });
    strip = tickerStrip({ provider, symbols: ["EURUSD", "GBPUSD", "BTCUSD"] });
    const items = [...strip.querySelectorAll(".ticker-track > .ticker")];
    expect(items.map((i) => [i.tagName, i.className, (i as HTMLElement).dataset.symbol ?? null])).toEqual([
      ["BUTTON", "ticker", "EURUSD"],
      ["DIV", "ticker nodata", null],
      ["BUTTON", "ticker", "BTCUSD"],
    ]);
    expect(items[0]!.querySelector(".t-px")!.textContent).toBe("1,08000");
    expect(items[0]!.querySelector(".t-chg")!.outerHTML).toBe('<span class="t-chg pos">▲ +0.00%</span>');
    expect(items[1]!.textContent).toBe("GBPUSD—");
    expect(items[2]!.querySelector(".t-px")!.textContent).toBe("64\u202f000,3");
    expect(items[2]!.querySelector(".t-chg")!.outerHTML).toBe('<span class="t-chg neg">▼ -0.19%</span>');
  });

  test("clicks dispatch the symbol of quoted items only; refresh keeps the track", () => {
    const provider = new TestProvider();
    provider.quoteData.set("XAUUSD", quote("XAUUSD", 2345.5, 3));
    strip = tickerStrip({ provider, symbols: ["XAUUSD", "WTI"] });
    const track = strip.querySelector(".ticker-track");
    (strip.querySelector('[data-symbol="XAUUSD"] .t-px') as HTMLElement).click();
    (strip.querySelector(".ticker.nodata .t-sym") as HTMLElement).click();
    expect(seen).toEqual(["XAUUSD"]);
    provider.quoteData.set("WTI", quote("WTI", 71.2, -0.4));
    vi.advanceTimersByTime(3000);
    expect(strip.querySelector(".ticker-track")).toBe(track);
    expect(strip.querySelector('[data-symbol="WTI"] .t-px')!.textContent).toBe("71,20");
    provider.available = false;
    vi.advanceTimersByTime(3000);
    expect(strip.querySelector(".ticker-nodata .hint")!.textContent).toBe("Aucun provider branché.");
  });

  test("destroy stops the refresh", () => {
    const provider = new TestProvider();
    strip = tickerStrip({ provider, symbols: ["XAUUSD"] });
    expect(vi.getTimerCount()).toBe(1);
    strip.destroy();
    expect(vi.getTimerCount()).toBe(0);
  });
});
