import { describe, expect, test } from "vitest";
import { mergeTrades } from "../../ui/store/merge";
import { makeTrade } from "./fixtures/trades";

describe("mergeTrades", () => {
  const stored = [
    makeTrade({ ticket: "1", net: 10, note: "mon plan", strategy: "retest", emotion: "Serein" }),
    makeTrade({ ticket: "2", net: -5 }),
  ];

  test("the same report again adds nothing and keeps every note", () => {
    const again = stored.map((t) => ({ ...t, note: "", strategy: "", emotion: "", importedAt: "later" }));
    const result = mergeTrades(stored, again);
    expect(result).toMatchObject({ added: 0, duplicates: 2, conflicts: 0 });
    expect(result.trades).toEqual(stored);
  });

  test.each([
    ["net", { net: 11 }],
    ["lots", { lots: 0.2 }],
    ["closedAt", { closedAt: "2026-01-05T10:00:01" }],
    ["kind", { kind: "entry" as const }],
    ["symbol", { symbol: "EURUSD.m" }],
  ])("a changed %s is a conflict and the stored trade stays", (_field, change) => {
    const result = mergeTrades(stored, [{ ...makeTrade({ ticket: "1", net: 10 }), ...change }]);
    expect(result).toMatchObject({ added: 0, duplicates: 0, conflicts: 1 });
    expect(result.trades[0]).toBe(stored[0]);
  });

  test("new trades follow the stored ones in import order; a repeated id counts against its first", () => {
    const result = mergeTrades(stored, [
      makeTrade({ ticket: "4", net: 1 }),
      makeTrade({ ticket: "3", net: 2 }),
      makeTrade({ ticket: "3", net: 2 }),
      makeTrade({ ticket: "3", net: 9 }),
      makeTrade({ ticket: "2", net: -5, note: "ignored" }),
    ]);
    expect(result).toMatchObject({ added: 2, duplicates: 2, conflicts: 1 });
    expect(result.trades.map((t) => t.ticket)).toEqual(["1", "2", "4", "3"]);
    expect(result.trades[3]?.net).toBe(2);
    expect(result.trades[1]?.note).toBe("");
  });
});

test("with ids: the added ones in order, and the stored ones the file met (once, repeats of its own rows aside)", () => {
  const stored = [makeTrade({ ticket: "1" }), makeTrade({ ticket: "2", net: 5 })];
  const file = [
    makeTrade({ ticket: "3" }),
    makeTrade({ ticket: "2", net: 6 }), // conflict
    makeTrade({ ticket: "2", net: 5 }), // duplicate of the same stored row
    makeTrade({ ticket: "3" }), // repeat of a row this file added
    makeTrade({ ticket: "4" }),
  ];
  const result = mergeTrades(stored, file, true);
  expect([result.addedIds, result.storedIds, result.added, result.duplicates, result.conflicts]).toEqual([
    ["acc:position:3", "acc:position:4"],
    ["acc:position:2"],
    2,
    2,
    1,
  ]);
  expect(mergeTrades(stored, file).addedIds).toEqual([]);
});
