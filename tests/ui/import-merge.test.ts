// The review's preview counts an import a slice of trades at a time: whatever the slice, its
// counts are those of the merge that the confirmation makes.
import { describe, expect, test } from "vitest";
import { MergeCount, mergeTrades } from "../../ui/store/merge";
import type { Trade } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";

const stored = [
  makeTrade({ ticket: "1", net: 10 }),
  makeTrade({ ticket: "2", net: 5 }),
  makeTrade({ ticket: "2", net: 99 }),
];
const imported = [
  makeTrade({ ticket: "1", net: 10 }), // duplicate
  makeTrade({ ticket: "2", net: 6 }), // conflict with the first stored "2"
  makeTrade({ ticket: "3", net: 1 }), // new
  makeTrade({ ticket: "3", net: 1 }), // repeated in the file: duplicate of the new one
  makeTrade({ ticket: "3", net: 2 }), // repeated with another net: conflict
  makeTrade({ ticket: "4", net: 0 }), // new
];

describe("MergeCount", () => {
  test.each([
    ["into stored trades", stored, imported],
    ["into none", [], imported],
    ["nothing imported", stored, []],
  ] as [string, Trade[], Trade[]][])("%s, in slices of 1 to 10", (_, existing, incoming) => {
    const merged = mergeTrades(existing, incoming);
    for (let slice = 1; slice <= 10; slice++) {
      const count = new MergeCount(existing, incoming);
      let steps = 1;
      while (!count.step(slice)) steps++;
      expect([count.added, count.duplicates, count.conflicts]).toEqual([
        merged.added,
        merged.duplicates,
        merged.conflicts,
      ]);
      expect(steps).toBe(Math.max(1, Math.ceil((existing.length + incoming.length) / slice)));
    }
  });
});
