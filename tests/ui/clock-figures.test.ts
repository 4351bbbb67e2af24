// The results' days, hours, weekdays and holding times when an account's server clock is known.
import { describe, expect, test } from "vitest";
import { NEW_YORK_SERVER, accountReadings } from "../../ui/trades/clock";
import {
  figuresTimeline,
  monthDays,
  periodFigures,
  periodRange,
  updatedTimeline,
} from "../../ui/trades/figures";
import { journalTimeline, periodRange as journalRange } from "../../ui/journal/listing";
import { timeReading } from "../../ui/trades/clock";
import type { Trade } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";

const account = (serverClock?: string) => ({
  id: "acc",
  initialBalance: null,
  ...(serverClock ? { serverClock } : {}),
});

function figuresIn(trades: Trade[], serverClock: string | undefined, zone: string) {
  const accounts = [account(serverClock)];
  const timeline = figuresTimeline(trades, accounts, undefined, undefined, accountReadings(accounts, zone));
  return { timeline, figures: periodFigures(timeline, 0, timeline.base.length, "", "") };
}

const keyOf = (buckets: { key: string; count: number }[] | undefined) =>
  (buckets ?? []).filter((b) => b.count > 0).map((b) => b.key);

describe("a Friday 23:30 close in the server's clock", () => {
  // 2026-01-16 is a Friday. Server on New York's own zone: 23:30 there is 05:30 on Saturday in
  // Paris. On the MetaTrader clock (UTC+2 in January) it is 22:30 in Paris, 16:30 in New York.
  const friday = [makeTrade({ ticket: "1", net: 25, closedAt: "2026-01-16T23:30:00" })];

  test.each([
    ["America/New_York", "Europe/Paris", "Samedi", "05 h", "2026-01-17"],
    ["America/New_York", "America/New_York", "Vendredi", "23 h", "2026-01-16"],
    [NEW_YORK_SERVER, "Europe/Paris", "Vendredi", "22 h", "2026-01-16"],
    [NEW_YORK_SERVER, "America/New_York", "Vendredi", "16 h", "2026-01-16"],
    [NEW_YORK_SERVER, "Asia/Tokyo", "Samedi", "06 h", "2026-01-17"],
    [undefined, "Asia/Tokyo", "Vendredi", "23 h", "2026-01-16"],
  ])("server %s read in %s: %s, %s, calendar day %s", (server, zone, weekday, hour, day) => {
    const { timeline, figures } = figuresIn(friday, server, zone);
    expect(keyOf(figures.breakdowns.weekday)).toEqual([weekday]);
    expect(keyOf(figures.breakdowns.hour)).toEqual([hour]);
    expect([...figures.stats.byDay.keys()]).toEqual([day]);
    expect([...monthDays(timeline, "2026-01").entries()]).toEqual([[day, { net: 25, count: 1 }]]);
  });
});

test("a Sunday-evening open in New York counts on Monday in Paris, and the period follows", () => {
  const trades = [
    makeTrade({ ticket: "1", net: 10, closedAt: "2026-01-11T18:30:00" }),
    makeTrade({ ticket: "2", net: -4, closedAt: "2026-01-11T17:00:00" }),
  ];
  const { timeline, figures } = figuresIn(trades, "America/New_York", "Europe/Paris");
  expect(figures.breakdowns.weekday?.map((b) => [b.key, b.net])).toEqual([
    ["Lundi", 10],
    ["Dimanche", -4],
  ]);
  const [lo, hi] = periodRange(timeline, "2026-01-12", "2026-01-12");
  expect(periodFigures(timeline, lo, hi, "2026-01-12", "2026-01-12").stats.net).toBe(10);
});

test("holding times are true durations across a change of the reading clock", () => {
  // Paris moves to summer time at 01:00 UTC on 29 March: 4 hours pass, its clock shows 5.
  const across = [
    makeTrade({ ticket: "1", net: 5, openedAt: "2026-03-29T02:00:00", closedAt: "2026-03-29T06:00:00" }),
  ];
  const { figures } = figuresIn(across, NEW_YORK_SERVER, "Europe/Paris");
  expect(figures.quality.averageHolding).toBe(4 * 3600);
});

test("holding times are true durations across a change of the server clock", () => {
  // The MetaTrader server moves from UTC+2 to UTC+3 with New York, 07:00 UTC on 8 March.
  const across = [
    makeTrade({ ticket: "1", net: 5, openedAt: "2026-03-08T08:30:00", closedAt: "2026-03-08T10:30:00" }),
  ];
  expect(figuresIn(across, NEW_YORK_SERVER, "UTC").figures.quality.averageHolding).toBe(3600);
  // Unknown clock: the report's digits, as before.
  expect(figuresIn(across, undefined, "UTC").figures.quality.averageHolding).toBe(2 * 3600);
});

test("cash movements are placed among the operations in the reading clock", () => {
  // A deposit at 23:00 in New York is 05:00 the next day in Paris, after the 04:00 close there.
  const trades = [
    makeTrade({ ticket: "d", kind: "cash", net: 1000, closedAt: "2026-01-15T23:00:00" }),
    makeTrade({ ticket: "1", net: 10, closedAt: "2026-01-15T22:00:00" }),
  ];
  const { timeline } = figuresIn(trades, "America/New_York", "Europe/Paris");
  expect(timeline.cashTimes).toEqual(["2026-01-16T05:00:00"]);
  expect(Array.from(timeline.cashPositions)).toEqual([1]);
});

test("an edit of notes keeps the reading of the timeline it updates", () => {
  const trades = [
    makeTrade({ ticket: "1", net: 5, openedAt: "2026-03-29T02:00:00", closedAt: "2026-03-29T06:00:00" }),
  ];
  const accounts = [account(NEW_YORK_SERVER)];
  const first = figuresTimeline(
    trades,
    accounts,
    undefined,
    undefined,
    accountReadings(accounts, "Europe/Paris"),
  );
  const edited = trades.map((t) => ({ ...t, note: "revu" }));
  const updated = updatedTimeline(first, edited, accounts);
  expect(updated).not.toBeNull();
  expect(updated?.base.times).toEqual(["2026-03-29T05:00:00"]);
  expect(Array.from(updated?.holding ?? [])).toEqual([4 * 3600]);
});

describe("the journal's listing in the reading clock", () => {
  const rows = [
    makeTrade({ ticket: "a", closedAt: "2026-01-16T23:30:00" }),
    makeTrade({ ticket: "b", closedAt: "2026-01-16T20:00:00" }),
    makeTrade({ ticket: "c", closedAt: "2026-01-17T00:30:00" }),
  ];

  test("orders and filters the days as read", () => {
    const timeline = journalTimeline(rows, null, timeReading("America/New_York", "Europe/Paris"));
    expect(timeline.rows.map((t) => t.ticket)).toEqual(["c", "a", "b"]);
    expect(timeline.times).toEqual(["2026-01-17T06:30:00", "2026-01-17T05:30:00", "2026-01-17T02:00:00"]);
    // Every one of them is on the 17th in Paris, none on the 16th.
    expect(journalRange(timeline, "2026-01-17", "2026-01-17")).toEqual([0, 3]);
    expect(journalRange(timeline, "2026-01-16", "2026-01-16")).toEqual([3, 3]);
  });

  test("builds again when the reading changes, not when only notes do", () => {
    const paris = journalTimeline(rows, null, timeReading("America/New_York", "Europe/Paris"));
    const noted = rows.map((t) => ({ ...t, note: "x" }));
    expect(journalTimeline(noted, paris, timeReading("America/New_York", "Europe/Paris")).order).toBe(
      paris.order,
    );
    const reported = journalTimeline(noted, paris);
    expect(reported.times).toBeNull();
    expect(journalRange(reported, "2026-01-16", "2026-01-16")).toEqual([1, 3]);
  });
});
