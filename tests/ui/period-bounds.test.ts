import { describe, expect, test } from "vitest";
import { inPeriod } from "../../ui/trades/period";

// A time is in the period when its date part (first ten characters) lies within the bounds.
describe("a time against the period's bounds", () => {
  test.each([
    ["2025-06-02 23:59:59", "2025-06-02", "2025-06-02", true],
    ["2025-06-02 00:00:00", "2025-06-02", "", true],
    ["2025-06-01 23:59:59", "2025-06-02", "", false],
    ["2025-06-03 00:00:00", "", "2025-06-02", false],
    ["2025-06-02T04:00:00", "", "2025-06-02", true],
    ["2025-06-02", "2025-06-02", "2025-06-02", true],
    // Shorter than a day: compared as it is.
    ["2025-06", "2025-06-01", "", false],
    ["2025-06", "", "2025-06-01", true],
    ["", "2025-06-01", "", false],
    ["", "", "2025-06-01", true],
    // A bound that is not a day.
    ["2025-06-02 10:00", "2025-06-02 12", "", false],
    ["2025-06-03 10:00", "2025-06-02 12", "", true],
    ["2025-06-02 10:00", "", "2025-06", false],
    ["2025-05-31 10:00", "", "2025-06", true],
    ["anything", "", "", true],
  ])("%j within [%j, %j]: %s", (closedAt, from, to, expected) => {
    expect(inPeriod(closedAt, from, to)).toBe(expected);
  });
});
