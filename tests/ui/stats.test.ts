import { describe, expect, test } from "vitest";
import { computeStats } from "../../ui/trades/stats";
import { makeTrade } from "./fixtures/trades";

describe("computeStats", () => {
  test("an entry deal, a winning and a losing close, given out of order, with a deposit", () => {
    const stats = computeStats([
      makeTrade({ ticket: "3", net: -50, closedAt: "2026-01-06T09:00:00", symbol: "GBPUSD" }),
      makeTrade({ ticket: "9", kind: "cash", net: 1000, closedAt: "2026-01-01T00:00:00" }),
      makeTrade({ ticket: "1", kind: "entry", profit: 0, commission: -2, closedAt: "2026-01-05T09:00:00" }),
      makeTrade({ ticket: "2", net: 100, swap: -1, profit: 101, closedAt: "2026-01-05T12:00:00" }),
    ]);
    expect(stats).toMatchObject({
      count: 2,
      wins: 1,
      losses: 1,
      breakeven: 0,
      net: 48,
      fees: -3,
      entryCosts: -2,
      winRate: 50,
      profitFactor: 2,
      average: 24,
      drawdown: 50,
      cash: 1000,
    });
    expect(stats.curve).toEqual([
      { date: "2026-01-05T09:00:00", value: -2 },
      { date: "2026-01-05T12:00:00", value: 98 },
      { date: "2026-01-06T09:00:00", value: 48 },
    ]);
    expect([...stats.bySymbol]).toEqual([
      ["EURUSD", { count: 1, net: 98 }],
      ["GBPUSD", { count: 1, net: -50 }],
    ]);
    expect([...stats.byDay]).toEqual([
      ["2026-01-05", 98],
      ["2026-01-06", -50],
    ]);
  });

  test.each([
    // Gains of 0 over losses of 50: a factor of 0, as MetaTrader itself prints for an all-losing report.
    ["losses only", [-20, -30], { drawdown: 50, profitFactor: 0, winRate: 0, breakeven: 0 }],
    ["wins only", [10, 5], { drawdown: 0, profitFactor: Infinity, winRate: 100 }],
    ["flat closes", [0, 0, 0], { breakeven: 3, profitFactor: null, winRate: 0, net: 0 }],
    ["nothing", [], { count: 0, winRate: null, average: null, profitFactor: null, net: 0, drawdown: 0 }],
  ])("%s", (_name, nets, expected) => {
    const trades = nets.map((net, i) =>
      makeTrade({ ticket: String(i), net, closedAt: `2026-01-0${i + 1}T10:00:00` }),
    );
    expect(computeStats(trades)).toMatchObject(expected);
  });

  test("equal times keep the list's order (the report's) in the curve, whatever their ids", () => {
    const t = "2026-01-05T10:00:00";
    const stats = computeStats([
      makeTrade({ ticket: "b", id: "acc:position:b", net: -3, closedAt: t }),
      makeTrade({ ticket: "a", id: "acc:position:a", net: 5, closedAt: t }),
    ]);
    expect(stats.curve.map((p) => p.value)).toEqual([-3, 2]);
    expect(stats.drawdown).toBe(3);
  });
});

test("times that are not in the normalised form still sort as text", () => {
  const stats = computeStats([
    makeTrade({ ticket: "1", net: 1, closedAt: "2026-01-05T10:00:00" }),
    makeTrade({ ticket: "2", net: 2, closedAt: "2026-01-05 09:00:00" }), // a space sorts before T
    makeTrade({ ticket: "3", net: 4, closedAt: "2026-01-04T23:00:00" }),
    makeTrade({ ticket: "4", net: 8, closedAt: "2026-01-05T09:30:00" }),
  ]);
  expect(stats.curve.map((p) => p.date)).toEqual([
    "2026-01-04T23:00:00",
    "2026-01-05 09:00:00",
    "2026-01-05T09:30:00",
    "2026-01-05T10:00:00",
  ]);
});

test.each([
  [
    "within 1970-2099",
    [
      "2026-01-05T10:00:00",
      "2026-01-05T23:59:59",
      "2026-01-06T00:00:00",
      "1970-01-01T00:00:00",
      "2099-12-31T23:59:59",
    ],
  ],
  [
    "with years outside it",
    ["2026-01-05T10:00:00", "2026-01-06T00:00:00", "1969-12-31T23:59:59", "2100-01-01T00:00:00"],
  ],
])(
  "the curve, day totals and instruments follow the text order of times, then list order: %s",
  (_name, times) => {
    // Shuffled times with ties and repeated ids, against a plain sort.
    const trades = Array.from({ length: 60 }, (_, i) =>
      makeTrade({
        ticket: String(i),
        id: `acc:position:${(i * 17) % 23}`,
        net: ((i * 37) % 19) - 9,
        symbol: ["EURUSD", "GBPUSD", "XAUUSD"][(i * 5) % 3] as string,
        closedAt: times[(i * 11) % times.length] as string,
      }),
    );
    const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
    // Array sort is stable: equal times keep list order.
    const sorted = [...trades].sort((a, b) => byText(a.closedAt, b.closedAt));
    const stats = computeStats(trades);
    let total = 0;
    expect(stats.curve).toEqual(sorted.map((t) => ({ date: t.closedAt, value: (total += t.net) })));
    const days = new Map<string, number>();
    for (const t of sorted)
      days.set(t.closedAt.slice(0, 10), (days.get(t.closedAt.slice(0, 10)) ?? 0) + t.net);
    expect([...stats.byDay]).toEqual([...days]);
    expect([...stats.bySymbol.keys()]).toEqual([...new Set(sorted.map((t) => t.symbol))]);
  },
);
