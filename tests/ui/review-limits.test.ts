import { describe, expect, test } from "vitest";
import { type LimitOperation, limitStanding } from "../../ui/review/limits";
import type { AccountLimits } from "../../ui/store/review-record";
import { MSG_BAD_DAYS, msgBadLimit, readDays, readLimit } from "../../ui/review/limits-dialog";

const none: AccountLimits = {
  dailyLoss: null,
  maxDrawdown: null,
  drawdownMode: "static",
  profitTarget: null,
  minTradingDays: null,
};

function ops(...rows: [string, number, string?][]): LimitOperation[] {
  return rows.map(([closedAt, net, kind]) => ({ closedAt, net, kind: kind ?? "close" }));
}

// Cumulative result 300, 500, 100, −200 over four days.
const swing = ops(
  ["2026-03-02T10:00:00", 300],
  ["2026-03-03T10:00:00", 200],
  ["2026-03-04T10:00:00", -400],
  ["2026-03-05T10:00:00", -300],
);

describe("drawdown from the start against trailing the peak", () => {
  test.each([
    // Static: the floor stays at −500; the low point −200 leaves 300 of room.
    ["static", -500, 300, []],
    // Trailing: the peak 500 lifts the floor to 0; −200 is 200 below it, reached on the 5th.
    ["trailing", 0, -200, ["2026-03-05"]],
  ] as const)("%s", (mode, floor, room, broken) => {
    const s = limitStanding(swing, { ...none, maxDrawdown: 500, drawdownMode: mode });
    expect(s.total).toBe(-200);
    expect(s.peak).toBe(500);
    expect(s.floor).toBe(floor);
    expect(s.drawdownRoom).toBe(room);
    expect(s.brokenDays.map((d) => d.day)).toEqual(broken);
  });

  test("a result exactly at the static floor has reached it; a cent above has not", () => {
    const at = limitStanding(ops(["2026-03-02T10:00:00", -200], ["2026-03-02T11:00:00", -300]), {
      ...none,
      maxDrawdown: 500,
    });
    expect(at.brokenDays.map((d) => [d.day, d.breaches])).toEqual([["2026-03-02", ["drawdown"]]]);
    expect(at.drawdownRoom).toBe(0);
    const above = limitStanding(ops(["2026-03-02T10:00:00", -499.99]), { ...none, maxDrawdown: 500 });
    expect(above.brokenDays).toEqual([]);
  });

  test("trailing follows the peak within a day, in time order, whatever the list order", () => {
    // Listed out of order: +600 at 09:00, then −450 at 12:00, then −200 at 15:00 (peak 600, floor 100).
    const s = limitStanding(
      ops(["2026-03-02T15:00:00", -200], ["2026-03-02T09:00:00", 600], ["2026-03-02T12:00:00", -450]),
      { ...none, maxDrawdown: 500, drawdownMode: "trailing" },
    );
    expect(s.total).toBe(-50);
    expect(s.floor).toBe(100);
    expect(s.brokenDays.map((d) => d.day)).toEqual(["2026-03-02"]);
  });
});

describe("daily loss", () => {
  test.each([
    ["a day ending exactly at the limit", [-200, -300], true],
    // Summed as the report gives them: 0.1 + 0.2 must not fall short of the limit by a rounding.
    ["cents that add up exactly to the limit", [-499.9, -0.1], true],
    ["a day a cent short of it", [-499.99], false],
    ["a day that dipped past it and came back", [-600, 300], true],
    ["a loss after a gain of the day", [300, -700], false],
  ])("%s", (_name, nets, broken) => {
    const list = nets.map((net, i) => ({ closedAt: `2026-03-02T1${i}:00:00`, net, kind: "close" }));
    const s = limitStanding(list, { ...none, dailyLoss: 500 });
    expect(s.brokenDays.map((d) => d.breaches)).toEqual(broken ? [["daily"]] : []);
  });

  test("cash movements are not trading: neither a loss, nor a trading day", () => {
    const s = limitStanding(
      ops(
        ["2026-03-02T08:00:00", -5000, "cash"],
        ["2026-03-03T10:00:00", -100],
        ["2026-03-03T11:00:00", -2, "entry"],
      ),
      { ...none, dailyLoss: 500, minTradingDays: 3 },
    );
    expect(s.brokenDays).toEqual([]);
    expect(s.tradingDays).toBe(1);
    expect(s.total).toBe(-102);
    expect(s.dailyRoom).toBe(398);
  });
});

test("profit target: the first day the result reaches it, and trading days counted by date", () => {
  const s = limitStanding(swing, { ...none, profitTarget: 500, minTradingDays: 5 });
  expect(s.targetReachedOn).toBe("2026-03-03");
  expect(s.tradingDays).toBe(4);
  expect(limitStanding(swing, { ...none, profitTarget: 501 }).targetReachedOn).toBe("");
});

describe("the limits form reads amounts as French traders type them", () => {
  test.each([
    ["", null],
    ["500", 500],
    ["1 000,50", 1000.5],
    ["1000.5", 1000.5],
  ])("%j gives %j", (text, value) => {
    expect(readLimit(text, "Perte journalière maximale")).toBe(value);
  });

  test.each(["0", "-5", "beaucoup"])("%j is refused with the field's name", (text) => {
    expect(() => readLimit(text, "Objectif de profit")).toThrow(msgBadLimit("Objectif de profit"));
  });

  test.each([
    ["", null],
    ["4", 4],
  ])("days %j gives %j", (text, value) => expect(readDays(text)).toBe(value));

  test.each(["0", "2,5", "-1", "dix"])("days %j is refused", (text) => {
    expect(() => readDays(text)).toThrow(MSG_BAD_DAYS);
  });
});
