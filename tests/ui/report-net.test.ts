// The file's result that the reader sums while it reads (and the review shows) is the statistics'
// figure for the same trades, to the last bit: the same order of addition whatever the rows' order.
import { describe, expect, test } from "vitest";
import { FileNet } from "../../ui/import/file-net";
import { computeStats } from "../../ui/trades/stats";
import type { Trade } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";

function netOf(trades: readonly Trade[]): number | undefined {
  const net = new FileNet();
  for (const trade of trades) net.add(trade);
  return net.value();
}

// Nets whose sum depends on the order of addition.
const NETS = [0.1, 0.2, 0.3, 1e16, -1e16, 0.7, 1.1, -0.30000000000000004, 2.675];

describe("FileNet", () => {
  const base = NETS.map((net, i) =>
    makeTrade({
      ticket: String(i % 3 === 0 ? 999 + i : 1000 + i), // 999 sorts after 1000 as a text
      net,
      closedAt: `2026-01-0${1 + (i % 4)}T10:00:00`, // several equal times
      kind: i === 4 ? "entry" : "close",
    }),
  );
  const cash = makeTrade({ ticket: "77", kind: "cash", net: 5000.01, closedAt: "2026-01-02T10:00:00" });
  const lists: [string, Trade[]][] = [
    ["file order", [...base, cash]],
    ["reversed", [cash, ...base].reverse()],
    ["interleaved", base.filter((_, i) => i % 2 === 0).concat(cash, ...base.filter((_, i) => i % 2 === 1))],
    [
      "sorted as the statistics sort",
      [...base].sort((a, b) =>
        a.closedAt === b.closedAt ? (a.id < b.id ? -1 : 1) : a.closedAt < b.closedAt ? -1 : 1,
      ),
    ],
    ["a repeated id keeps list order", [...base, { ...base[2]!, net: 0.123 }, { ...base[2]!, net: 1e15 }]],
  ];
  test.each(lists)("%s", (_, trades) => {
    expect(Object.is(netOf(trades), computeStats(trades).net)).toBe(true);
  });

  test("a time written otherwise gives no figure (the review sums the trades itself)", () => {
    expect(
      netOf([...base, makeTrade({ ticket: "5", net: 1, closedAt: "2026-01-05 10:00:00" })]),
    ).toBeUndefined();
  });

  test("cleared, it forgets what was added; empty, it gives 0", () => {
    const net = new FileNet();
    net.add(base[3]!);
    net.clear();
    expect(net.value()).toBe(0);
    net.add(base[1]!);
    expect(net.value()).toBe(base[1]!.net);
  });
});
