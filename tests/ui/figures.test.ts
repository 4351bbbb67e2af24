import { describe, expect, test } from "vitest";
import { BREAKDOWNS, breakdownOf } from "../../ui/trades/breakdowns";
import {
  BREAKDOWN_IDS,
  type BalanceStart,
  type Bucket,
  breakdownSet,
  figuresTimeline,
  monthDays,
  periodFigures,
  periodRange,
  updatedTimeline,
} from "../../ui/trades/figures";
import type { Trade } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";
import { seededRandom } from "./fixtures/random";

// A small journal, listed out of time order. 2026-01-05 is a Monday. In time order:
// deposit 1000; #1 entry -2; #2 +100 (R 2); #3 -50 (R -2); #4 -30; withdrawal -500; #6 +40 (R 2); #7 0.
const journal: Trade[] = [
  makeTrade({
    ticket: "6",
    net: 40,
    symbol: "XAUUSD",
    side: "buy",
    closedAt: "2026-01-07T16:00:00",
    openedAt: "2026-01-07T14:00:00",
    strategy: "Breakout",
    risk: 20,
  }),
  makeTrade({
    ticket: "1",
    kind: "entry",
    profit: 0,
    commission: -2,
    symbol: "GBPUSD",
    side: "sell",
    closedAt: "2026-01-05T09:00:00",
  }),
  makeTrade({
    ticket: "9",
    kind: "cash",
    net: 1000,
    symbol: "Mouvement de fonds",
    closedAt: "2026-01-05T08:00:00",
  }),
  makeTrade({
    ticket: "2",
    net: 100,
    side: "buy",
    closedAt: "2026-01-05T10:30:00",
    openedAt: "2026-01-05T10:00:00",
    strategy: "Retest",
    emotion: "Serein",
    risk: 50,
  }),
  makeTrade({
    ticket: "3",
    net: -50,
    symbol: "GBPUSD",
    side: "sell",
    closedAt: "2026-01-06T14:00:00",
    openedAt: "2026-01-06T13:58:00",
    strategy: " Retest ",
    emotion: "Précipité",
    risk: 25,
  }),
  makeTrade({
    ticket: "4",
    net: -30,
    side: "sell",
    closedAt: "2026-01-06T15:00:00",
    openedAt: "2026-01-05T15:00:00",
  }),
  makeTrade({
    ticket: "8",
    kind: "cash",
    net: -500,
    symbol: "Mouvement de fonds",
    closedAt: "2026-01-07T08:00:00",
  }),
  makeTrade({
    ticket: "7",
    net: 0,
    side: "buy",
    closedAt: "2026-01-09T10:00:00",
    strategy: "Breakout",
    emotion: "Serein",
  }),
].map((t) =>
  t.ticket === "2" ? { ...t, tags: ["A+", "news"] } : t.ticket === "6" ? { ...t, tags: ["A+"] } : t,
);

const account: BalanceStart[] = [{ id: "acc", initialBalance: null }];

function figures(trades: readonly Trade[], from = "", to = "", accounts = account) {
  const timeline = figuresTimeline(trades, accounts);
  const [lo, hi] = periodRange(timeline, from, to);
  return periodFigures(timeline, lo, hi, from, to);
}

/** key, count, net, win rate, profit factor of each bucket. */
const table = (buckets: Bucket[] | undefined) =>
  buckets?.map((b) => [b.key, b.count, b.net, b.winRate, b.profitFactor]);

describe("figures of a period", () => {
  test("per-trade quality, drawdown, recovery and R figures, computed by hand", () => {
    const f = figures(journal);
    expect(f.stats).toMatchObject({
      count: 5,
      wins: 2,
      losses: 2,
      breakeven: 1,
      net: 58,
      drawdown: 80,
      profitFactor: 1.75,
      cash: 500,
    });
    expect(f.quality).toEqual({
      averageWin: 70,
      averageLoss: -40,
      payoffRatio: 1.75,
      expectancy: 12,
      largestWin: 100,
      largestLoss: -50,
      longestWinStreak: 1,
      longestLossStreak: 2,
      // 30 min, 2 min, 24 h and 2 h; the entry and #7 have no opening time.
      averageHolding: (1800 + 120 + 86400 + 7200) / 4,
      holdingCount: 4,
      grossProfit: 140,
      grossLoss: 80,
      lossShare: 40,
      // The entry's -2 is the lowest the result went below its start.
      absoluteDrawdown: 2,
      longestWinAmount: 100,
      longestLossAmount: -80,
      bestRun: { amount: 100, count: 1 },
      worstRun: { amount: -80, count: 2 },
      // Runs of wins [+100] [+40], of losses [-50 -30]; the even close ends a run.
      averageWinRun: 1,
      averageLossRun: 2,
      sharpe: expect.any(Number),
    });
    // Each close against the balance just before it: 998, 1098, 1048, then 518 after the withdrawal.
    const returns = [100 / 998, -50 / 1098, -30 / 1048, 40 / 518, 0];
    const mean = returns.reduce((a, b) => a + b) / 5;
    const sd = Math.sqrt(returns.reduce((a, r) => a + (r - mean) ** 2, 0) / 4);
    expect(f.quality.sharpe).toBeCloseTo(mean / sd, 12);
    // One month: 1000 → 1018 before the withdrawal, then 518 → 558; the withdrawal is no loss.
    expect(f.returns?.months).toEqual([
      ["2026-01", expect.closeTo(((1018 / 1000) * (558 / 518) - 1) * 100, 10)],
    ]);
    expect(f.recoveryFactor).toBe(58 / 80);
    expect(f.r).toEqual({
      count: 3,
      lacking: 2,
      withStop: 0,
      average: 2 / 3,
      averageWin: 2,
      averageLoss: -2,
      total: 2,
      bins: [0, 0, 1, 0, 0, 0, 2, 0],
    });
    // Balance before the first operation, then after each; the withdrawal lies before point 5.
    expect([...(f.balance.values ?? [])]).toEqual([1000, 998, 1098, 1048, 1018, 558, 558]);
    expect(f.balance.marks).toEqual([
      { index: 0, date: "2026-01-05T08:00:00", net: 1000 },
      { index: 4, date: "2026-01-07T08:00:00", net: -500 },
    ]);
    // Each result against the balance before it: the withdrawal is no fall; 1098 down to 1018.
    expect(f.balance.drawdownPct).toBeCloseTo(80 / 1098, 12);
  });

  test("breakdown tables, computed by hand", () => {
    const b = figures(journal).breakdowns;
    expect(table(b.symbol)).toEqual([
      ["GBPUSD", 1, -52, 0, 0],
      ["EURUSD", 3, 70, (1 / 3) * 100, 100 / 30],
      ["XAUUSD", 1, 40, 100, Infinity],
    ]);
    expect(table(b.side)).toEqual([
      ["Achat", 3, 140, (2 / 3) * 100, Infinity],
      ["Vente", 2, -82, 0, 0],
    ]);
    expect(table(b.weekday)).toEqual([
      ["Lundi", 1, 98, 100, Infinity],
      ["Mardi", 2, -80, 0, 0],
      ["Mercredi", 1, 40, 100, Infinity],
      ["Vendredi", 1, 0, 0, null],
    ]);
    expect(table(b.hour)).toEqual([
      ["09 h", 0, -2, null, null],
      ["10 h", 2, 100, 50, Infinity],
      ["14 h", 1, -50, 0, 0],
      ["15 h", 1, -30, 0, 0],
      ["16 h", 1, 40, 100, Infinity],
    ]);
    expect(table(b.strategy)).toEqual([
      ["Non renseignée", 1, -32, 0, 0],
      ["Retest", 2, 50, 50, 2],
      ["Breakout", 2, 40, 50, Infinity],
    ]);
    expect(table(b.mood)).toEqual([
      ["Non renseigné", 2, 8, 50, 40 / 30],
      ["Serein", 2, 100, 50, Infinity],
      ["Précipité", 1, -50, 0, 0],
    ]);
    expect(table(b.holding)).toEqual([
      ["Moins de 5 min", 1, -50, 0, 0],
      ["5 à 60 min", 1, 100, 100, Infinity],
      ["1 à 4 h", 1, 40, 100, Infinity],
      ["1 à 7 jours", 1, -30, 0, 0],
      ["Durée inconnue", 1, -2, 0, null],
    ]);
    // An operation counts under each of its tags.
    expect(table(b.tag)).toEqual([
      ["Sans étiquette", 3, -82, 0, 0],
      ["A+", 2, 140, 100, Infinity],
      ["news", 1, 100, 100, Infinity],
    ]);
    expect(figures(journal.map((t) => ({ ...t, tags: [] }))).breakdowns.tag).toBeUndefined();
  });

  test("a period: figures of its operations, the balance carried in from before it", () => {
    const f = figures(journal, "2026-01-06", "2026-01-07");
    expect(f.stats).toMatchObject({ count: 3, net: -40, drawdown: 80, cash: -500 });
    expect([...(f.balance.values ?? [])]).toEqual([1098, 1048, 1018, 558]);
    expect(f.balance.marks).toEqual([{ index: 2, date: "2026-01-07T08:00:00", net: -500 }]);
    expect(f.quality.longestLossStreak).toBe(2);
    expect(f.r).toMatchObject({ count: 2, lacking: 1, average: 0 });
  });

  test("figures that replace others are written on their curves' memory, with the values of new ones", () => {
    const timeline = figuresTimeline(journal, account);
    const n = timeline.base.length;
    const whole = periodFigures(timeline, 0, n, "", "");
    const wholeCurves = [[...whole.stats.curveValues], [...(whole.balance.values ?? [])]];
    const [lo, hi] = periodRange(timeline, "2026-01-06", "2026-01-07");
    const fresh = periodFigures(timeline, lo, hi, "2026-01-06", "2026-01-07");
    const reusing = periodFigures(timeline, lo, hi, "2026-01-06", "2026-01-07", whole);
    expect(reusing.stats.curveValues.buffer).toBe(whole.stats.curveValues.buffer);
    expect(reusing.balance.values?.buffer).toBe(whole.balance.values?.buffer);
    expect([[...reusing.stats.curveValues], [...(reusing.balance.values ?? [])]]).toEqual([
      [...fresh.stats.curveValues],
      [...(fresh.balance.values ?? [])],
    ]);
    // A longer period than the replaced figures hold gets new memory.
    const longer = periodFigures(timeline, 0, n, "", "", fresh);
    expect(longer.stats.curveValues.buffer).not.toBe(fresh.stats.curveValues.buffer);
    expect([[...longer.stats.curveValues], [...(longer.balance.values ?? [])]]).toEqual(wholeCurves);
  });

  test.each([
    ["no opening deposit", journal.filter((t) => t.ticket !== "9"), account],
    [
      "a deposit after the first operation",
      journal.map((t) => (t.ticket === "9" ? { ...t, closedAt: "2026-01-05T09:30:00" } : t)),
      account,
    ],
  ])("balance unknown with %s; known again with an initial balance", (_name, trades, accounts) => {
    const f = figures(trades, "", "", accounts);
    expect(f.balance.values).toBeNull();
    expect(f.balance.drawdownPct).toBeNull();
    expect(f.stats.net).toBe(58);
    const known = figures(trades, "", "", [{ id: "acc", initialBalance: 2000 }]);
    expect(known.balance.values?.[0]).toBeGreaterThan(0);
    expect(known.balance.drawdownPct).not.toBeNull();
  });

  test("a balance that reaches 0 leaves the drawdown in % unknown", () => {
    const f = figures([
      makeTrade({ ticket: "d", kind: "cash", net: 100, closedAt: "2026-01-05T08:00:00" }),
      makeTrade({ ticket: "1", net: -100, closedAt: "2026-01-05T09:00:00" }),
      makeTrade({ ticket: "2", net: 10, closedAt: "2026-01-05T10:00:00" }),
    ]);
    expect([...(f.balance.values ?? [])]).toEqual([100, 0, 10]);
    expect(f.balance.drawdownPct).toBeNull();
  });

  // The balance at the end of a period holds the cash movements after its last operation.
  test.each([
    ["a withdrawal after the last close", "2026-01-09T12:00:00", "", "", 258, 6],
    [
      "a withdrawal after the period's last close, before the next",
      "2026-01-06T20:00:00",
      "2026-01-05",
      "2026-01-06",
      718,
      4,
    ],
    ["a withdrawal after the period", "2026-01-08T10:00:00", "2026-01-06", "2026-01-07", 558, 3],
  ])("end balance with %s", (_name, closedAt, from, to, end, points) => {
    const withdrawal = makeTrade({
      ticket: "w",
      kind: "cash",
      net: -300,
      symbol: "Mouvement de fonds",
      closedAt,
    });
    const values = figures([...journal, withdrawal], from, to).balance.values ?? [];
    expect(values.length).toBe(points + 1);
    expect(values[values.length - 1]).toBe(end);
  });

  test("streak amounts, runs, absolute drawdown and returns by month and by year, computed by hand", () => {
    // From 1000: -8 | +10 +20 | -5 | 0 | -15 -10 | +30, over December, January and February.
    const nets = [-8, 10, 20, -5, 0, -15, -10, 30];
    const days = [
      "2025-12-01",
      "2025-12-10",
      "2025-12-20",
      "2026-01-05",
      "2026-01-06",
      "2026-01-07",
      "2026-01-08",
      "2026-02-02",
    ];
    const trades = nets.map((net, k) =>
      makeTrade({ ticket: String(k), net, closedAt: `${days[k]}T10:00:00` }),
    );
    const f = figures(trades, "", "", [{ id: "acc", initialBalance: 1000 }]);
    expect(f.quality).toMatchObject({
      grossProfit: 60,
      grossLoss: 38,
      lossShare: 50,
      absoluteDrawdown: 8,
      longestWinStreak: 2,
      longestWinAmount: 30,
      // The first run of two losses, not the single -8 before it.
      longestLossStreak: 2,
      longestLossAmount: -25,
      // +30 in two closes comes first; the later +30 in one close does not replace it.
      bestRun: { amount: 30, count: 2 },
      worstRun: { amount: -25, count: 2 },
      averageWinRun: 3 / 2,
      averageLossRun: 4 / 3,
    });
    // Balance 1000 → 1022 (December), → 992 (January), → 1022 (February).
    const pct = (a: number, b: number) => expect.closeTo((b / a - 1) * 100, 10);
    expect(f.returns).toEqual({
      months: [
        ["2025-12", pct(1000, 1022)],
        ["2026-01", pct(1022, 992)],
        ["2026-02", pct(992, 1022)],
      ],
      years: [
        ["2025", pct(1000, 1022)],
        ["2026", pct(1022, 1022)],
      ],
    });
    // Without a known balance there are no returns and no Sharpe ratio.
    const unknown = figures(trades);
    expect(unknown.returns).toBeNull();
    expect(unknown.quality.sharpe).toBeNull();
    // A deposit in the middle of January is not a return: the month compounds the results alone.
    const deposit = makeTrade({ ticket: "d", kind: "cash", net: 500, closedAt: "2026-01-06T12:00:00" });
    const withDeposit = figures([...trades, deposit], "", "", [{ id: "acc", initialBalance: 1000 }]);
    expect(withDeposit.returns?.months[1]).toEqual(["2026-01", pct(1022, 1017 * (1492 / 1517))]);
  });

  // The largest win is a winning close, the largest loss a losing one: none, no figure.
  test.each([
    ["losses only", [-50, -30], null, -50],
    ["wins and an even close", [40, 0], 40, null],
    ["an even close alone", [0], null, null],
  ])("largest close with %s", (_name, nets, win, loss) => {
    const trades = nets.map((net, k) =>
      makeTrade({ ticket: String(k), net, closedAt: `2026-01-0${k + 5}T10:00:00` }),
    );
    expect(figures(trades).quality).toMatchObject({ largestWin: win, largestLoss: loss });
  });

  test("the total in R rounds its exact decimal: 0,132 R + 5,633 R make 5,77 R", () => {
    const f = figures([
      makeTrade({ ticket: "1", net: 1.32, risk: 10, closedAt: "2026-01-05T10:00:00" }),
      makeTrade({ ticket: "2", net: 281.65, risk: 50, closedAt: "2026-01-06T10:00:00" }),
    ]);
    expect(f.r.total).toBe(5.77);
  });

  test("operations closed at the same second keep the report's order, not their tickets' text", () => {
    // In the report's order: -10, -10, +5, a streak of two losses and a fall of 20; by ticket
    // text ("10" before "9") the +5 would come between the losses.
    const f = figures([
      makeTrade({ ticket: "8", net: -10, closedAt: "2026-01-05T10:00:00" }),
      makeTrade({ ticket: "9", net: -10, closedAt: "2026-01-05T11:00:00" }),
      makeTrade({ ticket: "10", net: 5, closedAt: "2026-01-05T11:00:00" }),
    ]);
    expect([...f.stats.curveValues]).toEqual([-10, -20, -15]);
    expect(f.stats.drawdown).toBe(20);
    expect(f.quality.longestLossStreak).toBe(2);
  });

  test("month calendar: each day's net and closes", () => {
    const timeline = figuresTimeline(journal, account);
    expect([...monthDays(timeline, "2026-01")]).toEqual([
      ["2026-01-05", { net: 98, count: 1 }],
      ["2026-01-06", { net: -80, count: 2 }],
      ["2026-01-07", { net: 40, count: 1 }],
      ["2026-01-09", { net: 0, count: 1 }],
    ]);
    expect(monthDays(timeline, "2026-02").size).toBe(0);
  });
});

describe("the kept ordering after a commit", () => {
  const edit = (ticket: string, change: Partial<Trade>) =>
    journal.map((t) => (t.ticket === ticket ? { ...t, ...change } : t));
  const all = (timeline: ReturnType<typeof figuresTimeline>) => {
    const f = periodFigures(timeline, 0, timeline.base.length, "", "");
    return { ...f, stats: { ...f.stats, curve: f.stats.curve } };
  };

  test.each([
    ["a note", edit("3", { note: "Sortie trop tôt" })],
    ["a known strategy and a mood", edit("4", { strategy: "Breakout", emotion: "Serein" })],
    ["a result (the balance follows)", edit("2", { net: -120, profit: -120 })],
    ["a planned risk and an opening time", edit("7", { risk: 10, openedAt: "2026-01-09T09:00:00" })],
    ["a known instrument and side", edit("4", { symbol: "XAUUSD", side: "buy" })],
  ])("%s: the order is kept, the figures are those of a timeline built again", (_name, edited) => {
    const before = figuresTimeline(journal, account);
    const updated = updatedTimeline(before, edited, account);
    expect(updated).not.toBeNull();
    expect(updated?.base.sources).toBe(before.base.sources);
    expect(all(updated as ReturnType<typeof figuresTimeline>)).toEqual(all(figuresTimeline(edited, account)));
    // The earlier timeline is left as it was.
    expect(all(before)).toEqual(all(figuresTimeline(journal, account)));
  });

  test.each([
    ["a new strategy", edit("4", { strategy: "Nouvelle" })],
    ["another report time", edit("4", { closedAt: "2026-01-08T10:00:00" })],
    ["a cash movement's amount", edit("8", { net: -400 })],
    ["other tags", edit("6", { tags: ["B"] })],
    ["an operation added", [...journal, makeTrade({ ticket: "10", closedAt: "2026-01-09T11:00:00" })]],
  ])("%s: built again", (_name, edited) => {
    expect(updatedTimeline(figuresTimeline(journal, account), edited, account)).toBeNull();
  });

  test("another starting balance: built again", () => {
    expect(
      updatedTimeline(figuresTimeline(journal, account), [...journal], [{ id: "acc", initialBalance: 500 }]),
    ).toBeNull();
  });
});

describe("property: on random journals and periods", () => {
  test("each breakdown's buckets add up to the period's net and closes; a period of the whole journal has the figures of its trades alone", () => {
    for (let seed = 1; seed <= 150; seed++) {
      const next = seededRandom(seed);
      const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)] as T;
      const time = () =>
        `2026-0${1 + Math.floor(next() * 3)}-${String(1 + Math.floor(next() * 28)).padStart(2, "0")}T${String(Math.floor(next() * 24)).padStart(2, "0")}:${pick(["00", "30"])}:00`;
      const trades = Array.from({ length: Math.floor(next() * 60) }, (_, i) => {
        const closedAt = next() < 0.03 ? "05/01/2026 10:00" : time();
        const trade = makeTrade({
          ticket: String(i),
          id: `acc:position:${Math.floor(next() * 1000)}-${i}`,
          kind: pick(["close", "close", "close", "entry", "cash"] as const),
          net: Math.round((next() - 0.45) * 20000) / 100,
          symbol: pick(["EURUSD", "GBPUSD", "XAUUSD"]),
          side: pick(["buy", "sell", ""] as const),
          closedAt,
          openedAt: next() < 0.5 ? null : closedAt < time() ? closedAt : time(),
          strategy: pick(["", "Retest", "Range"]),
          emotion: pick(["", "Serein", "Frustré"]),
          risk: next() < 0.5 ? null : 1 + Math.floor(next() * 100),
        });
        return next() < 0.3 ? { ...trade, tags: [pick(["A", "B"])] } : trade;
      });
      const days = ["", "2026-01-15", "2026-02-10", "2026-03-20"];
      const from = pick(days);
      const to = pick(days);
      const f = figures(trades, from, to);
      const inPeriod = trades.filter((t) => {
        const d = t.closedAt.slice(0, 10);
        return (from === "" || d >= from) && (to === "" || d <= to);
      });
      // Sums taken directly from the trades, in no particular order.
      const ops = inPeriod.filter((t) => t.kind !== "cash");
      const closes = ops.filter((t) => t.kind === "close");
      expect(f.stats.count, `seed ${seed}`).toBe(closes.length);
      expect(f.stats.wins, `seed ${seed}`).toBe(closes.filter((t) => t.net > 0).length);
      expect(f.stats.net, `seed ${seed}`).toBeCloseTo(
        ops.reduce((s, t) => s + t.net, 0),
        6,
      );
      expect(f.stats.cash, `seed ${seed}`).toBeCloseTo(
        inPeriod.reduce((s, t) => s + (t.kind === "cash" ? t.net : 0), 0),
        6,
      );
      expect(f.stats.curveValues.length, `seed ${seed}`).toBe(ops.length);
      expect(
        [...f.stats.byDay.values()].reduce((s, v) => s + v, 0),
        `seed ${seed}`,
      ).toBeCloseTo(f.stats.net, 6);
      // The run of the kept ordering gives what the period's trades give when ordered on their
      // own: every figure but the balance and what is measured against it (returns, Sharpe ratio),
      // which also depend on the history before the period.
      const alone = figures(inPeriod);
      const comparable = (x: typeof f) => ({
        ...x,
        stats: { ...x.stats, curve: x.stats.curve },
        quality: { ...x.quality, sharpe: undefined },
        returns: undefined,
        breakdowns: {
          ...x.breakdowns,
          tag: alone.breakdowns.tag === undefined ? undefined : x.breakdowns.tag,
          mistake: alone.breakdowns.mistake === undefined ? undefined : x.breakdowns.mistake,
        },
        balance: x.balance.marks,
      });
      expect(comparable(f), `seed ${seed}`).toEqual(comparable(alone));
      for (const id of BREAKDOWN_IDS) {
        const buckets = f.breakdowns[id];
        // A list breakdown that no operation of the period has is left out.
        if (breakdownOf(id).kind === "list" && buckets === undefined) continue;
        expect(buckets, `${id}, seed ${seed}`).toBeDefined();
        const sum = (buckets ?? []).reduce((s, b) => ({ count: s.count + b.count, net: s.net + b.net }), {
          count: 0,
          net: 0,
        });
        expect(sum.count, `${id}, seed ${seed}`).toBe(f.stats.count);
        expect(sum.net, `${id}, seed ${seed}`).toBeCloseTo(f.stats.net, 6);
      }
      expect(f.r.count + f.r.lacking).toBe(f.stats.count);
      expect(f.r.bins.reduce((a, b) => a + b, 0)).toBe(f.r.count);
    }
  });
});

describe("breakdowns as descriptors", () => {
  const [symbol, , , , , , , tag] = BREAKDOWNS;
  // Another breakdown of each kind: a fixed one, an open one and a second list read together
  // with the tags (an operation's keys of both lists are tallied, each under its own breakdown).
  const set = breakdownSet([
    symbol,
    {
      id: "size",
      label: "Taille",
      note: "",
      kind: "fixed",
      names: ["Petite", "Grande"],
      key: ({ trade }) => (trade.net >= 50 || trade.net <= -50 ? 1 : 0),
    },
    { id: "day", label: "Jour", note: "", kind: "open", key: ({ trade }) => trade.closedAt.slice(8, 10) },
    tag,
    {
      id: "words",
      label: "Mots",
      note: "",
      kind: "list",
      none: "Sans mot",
      keys: ({ trade }) => (trade.emotion === "" ? [] : [trade.emotion, "ressenti"]),
    },
  ]);
  const table = (buckets: Bucket[] | undefined) => (buckets ?? []).map((b) => [b.key, b.count, b.net]);
  // The figures of this set have its own ids.
  const byId = (f: { breakdowns: object }) => f.breakdowns as Record<string, Bucket[] | undefined>;

  test("a breakdown is its descriptor: its keys come out as its table, in the list's order", () => {
    const timeline = figuresTimeline(journal, account, set);
    const f = periodFigures(timeline, 0, timeline.base.length, "", "");
    expect(Object.keys(f.breakdowns)).toEqual(["symbol", "size", "day", "tag", "words"]);
    expect(table(f.breakdowns.symbol)).toEqual(table(figures(journal).breakdowns.symbol));
    expect(table(byId(f).size)).toEqual([
      ["Petite", 3, 8],
      ["Grande", 2, 50],
    ]);
    expect(table(byId(f).day)).toEqual([
      ["05", 1, 98],
      ["06", 2, -80],
      ["07", 1, 40],
      ["09", 1, 0],
    ]);
    expect(table(f.breakdowns.tag)).toEqual(table(figures(journal).breakdowns.tag));
    expect(table(byId(f).words)).toEqual([
      ["Sans mot", 2, 8],
      ["Serein", 2, 100],
      ["ressenti", 3, 50],
      ["Précipité", 1, -50],
    ]);
    expect(f.stats).toEqual(figures(journal).stats);
  });

  test("an edit is applied through the descriptors; a change of a list's keys builds again", () => {
    const timeline = figuresTimeline(journal, account, set);
    const edited = journal.map((t) => (t.ticket === "7" ? { ...t, net: 60, profit: 60 } : t));
    const updated = updatedTimeline(timeline, edited, account) as ReturnType<typeof figuresTimeline>;
    expect(updated).not.toBeNull();
    const f = periodFigures(updated, 0, updated.base.length, "", "");
    expect(f).toEqual(periodFigures(figuresTimeline(edited, account, set), 0, updated.base.length, "", ""));
    expect(table(byId(f).size)).toEqual([
      ["Petite", 2, 8],
      ["Grande", 3, 110],
    ]);
    const moodChanged = journal.map((t) => (t.ticket === "7" ? { ...t, emotion: "Précipité" } : t));
    expect(updatedTimeline(timeline, moodChanged, account)).toBeNull();
  });

  test("a list without the instrument is refused", () => {
    expect(() => breakdownSet([tag])).toThrow();
  });
});
