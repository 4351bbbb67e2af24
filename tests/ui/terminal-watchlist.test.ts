// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { watchlistPanel, type Watchlist } from "../../ui/terminal/watchlist";
import { NoDataProvider } from "../../ui/terminal/provider";
import { quote, TestProvider } from "./terminal-test-provider";

let list: Watchlist | null = null;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  list?.destroy();
  list = null;
  vi.useRealTimers();
});

const rows = () => [...list!.el.querySelectorAll<HTMLElement>(".wl-row")];

test("without a feed: twelve rows in catalogue order, every price cell a muted dash", () => {
  list = watchlistPanel({ provider: new NoDataProvider(), active: "XAUUSD" });
  expect([...list.el.querySelectorAll(".wl-head span")].map((s) => s.textContent)).toEqual([
    "Symbole",
    "Spark",
    "Bid",
    "Ask",
    "Last",
    "%",
  ]);
  expect(rows().map((r) => r.dataset.symbol)).toEqual([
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
  expect(
    rows()
      .filter((r) => r.classList.contains("active"))
      .map((r) => r.dataset.symbol),
  ).toEqual(["XAUUSD"]);
  const wti = rows()[10]!;
  expect(wti.querySelector(".wl-name")!.textContent).toBe("WTIPétrole WTI");
  expect([...wti.querySelectorAll(".muted")].map((c) => c.textContent)).toEqual(["—", "—", "—", "—", "—"]);
});

test("quotes show bid, ask, last and change in the up or down colour", () => {
  const provider = new TestProvider();
  provider.quoteData.set("USDJPY", {
    symbol: "USDJPY",
    bid: 151.2,
    ask: 151.215,
    last: 151.21,
    change: -0.3,
    changePct: -0.198,
  });
  provider.quoteData.set("EURUSD", quote("EURUSD", 1.08, 0));
  list = watchlistPanel({ provider, symbols: ["EURUSD", "USDJPY"] });
  const [eur, jpy] = rows();
  expect(eur!.querySelector(".wl-spark")!.textContent).toBe("no-spark");
  expect(eur!.querySelector(".wl-chg")!.outerHTML).toBe('<span class="wl-chg num pos">+0.00%</span>');
  expect(
    [".wl-bid", ".wl-ask", ".wl-last", ".wl-chg"].map((c) => jpy!.querySelector(c)!.textContent),
  ).toEqual(["151,200", "151,215", "151,210", "-0.20%"]);
  expect(jpy!.querySelector(".wl-last")!.classList.contains("neg")).toBe(true);
  expect(rows()[0]!.classList.contains("active")).toBe(true); // default: the first symbol
});

test("a click moves the mark and reports the symbol; the mark holds across rebuilds", () => {
  const provider = new TestProvider();
  const picked: string[] = [];
  list = watchlistPanel({ provider, active: "EURUSD", onSelect: (s) => picked.push(s) });
  rows()[8]!.querySelector("strong")!.click();
  expect(picked).toEqual(["BTCUSD"]);
  provider.quoteData.set("BTCUSD", quote("BTCUSD", 64000, 10));
  vi.advanceTimersByTime(3000);
  expect(
    rows()
      .filter((r) => r.classList.contains("active"))
      .map((r) => r.dataset.symbol),
  ).toEqual(["BTCUSD"]);
  expect(rows()[8]!.querySelector(".wl-last")!.textContent).toBe("64\u202f000,0");
  list.setActive("WTI");
  expect(
    rows()
      .filter((r) => r.classList.contains("active"))
      .map((r) => r.dataset.symbol),
  ).toEqual(["WTI"]);
  list.destroy();
  expect(vi.getTimerCount()).toBe(0);
});
