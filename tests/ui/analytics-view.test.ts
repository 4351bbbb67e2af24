// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { curveGeometry } from "../../ui/analytics/curve";
import { periodStats } from "../../ui/analytics/period-stats";
import { computeStats } from "../../ui/journal/stats";
import { LARGE_CURVE_POINTS, renderAnalytics } from "../../ui/analytics/view";
import { accountPeriodTrades, viewState } from "../../ui/trades/period";
import { formatNumber } from "../../ui/shell/helpers";
import { type Trade, commitWorkspace, currentWorkspace, markStorageReady } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";

function show(trades: Trade[]): HTMLElement {
  document.body.innerHTML = '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div>';
  markStorageReady({
    version: 1,
    accounts: [{ id: "acc", name: "A", broker: "", currency: "EUR", type: "real", initialBalance: null }],
    trades,
    imports: [],
    selectedAccount: "acc",
    checklist: {},
  });
  renderAnalytics();
  return document.getElementById("page-body") as HTMLElement;
}

describe("curve geometry", () => {
  test.each([
    ["one operation: from x 40 to x 900", [5], "40,210 900,40"],
    ["all values 0: range taken as 1", [0, 0], "40,210 470,210 900,210"],
    ["above and below 0", [10, -10], "40,125 470,40 900,210"],
    ["a fall only: 0 is the high", [-4, -2, -8, -6], "40,40 255,125 470,82.5 685,210 900,167.5"],
  ])("%s", (_name, values, points) => {
    expect(curveGeometry(values).points).toBe(points);
  });
});

describe("results view", () => {
  beforeEach(() => Object.assign(viewState, { periodFrom: "", periodTo: "", journalSearch: "", journalKind: "all" }));

  test("tiles, curve drawing, contributions sorted by net, quality lines", () => {
    const body = show([
      makeTrade({ ticket: "1", kind: "entry", profit: 0, commission: -2, closedAt: "2026-01-05T09:00:00", symbol: "GBPUSD" }),
      makeTrade({ ticket: "2", net: 100, closedAt: "2026-01-05T12:00:00" }),
      makeTrade({ ticket: "3", net: -50, closedAt: "2026-01-06T09:00:00", symbol: "GBPUSD" }),
      makeTrade({ ticket: "4", kind: "cash", net: 1000, closedAt: "2026-01-06T10:00:00" }),
    ]);
    const tiles = [...body.querySelectorAll(".metric strong")].map((e) => e.textContent);
    expect(tiles[1]).toBe("2");
    expect(tiles[2]).toBe("50,0 %");
    expect(tiles[3]).toBe("2,00");
    expect(body.querySelector(".metric small")?.textContent).toBe("Profit et coûts des lignes importées");
    expect(body.querySelectorAll(".metric small")[1]?.textContent).toBe("1 positives · 1 négatives · 0 nulles");
    const svg = body.querySelector("svg.equity-chart");
    expect(svg?.getAttribute("viewBox")).toBe("0 0 940 250");
    // Values 0, -2, 98, 48: low -2, high 98, range 100.
    expect(svg?.querySelector("polyline")?.getAttribute("points")).toBe("40,206.6 326.66666666666663,210 613.3333333333333,40 900,125");
    expect(svg?.querySelector("polygon")?.getAttribute("points")).toBe(
      "40,225 40,206.6 326.66666666666663,210 613.3333333333333,40 900,125 900,225",
    );
    expect([...(svg?.querySelectorAll("text") ?? [])].map((t) => t.textContent?.slice(0, 10))).toEqual([
      "2026-01-05",
      "2026-01-06",
      "Max. 98,00",
    ]);
    expect([...body.querySelectorAll(".two-columns tbody td:first-child")].map((e) => e.textContent)).toEqual([
      "EURUSD",
      "GBPUSD",
    ]);
    expect(body.querySelector(".two-columns tbody tr:last-child td:last-child")?.className).toBe("numeric negative");
    const quality = body.querySelector(".result-lines")?.textContent ?? "";
    expect(quality).toMatch(/Mouvements de fonds\s*1\s000,00\s€/u);
    expect(quality).toMatch(/Coûts sur entrées MT5\s*-2,00\s€/u);
    // The deposit stays out of the day grid and the curve.
    expect([...body.querySelectorAll(".day-cell span")].map((e) => e.textContent)).toEqual(["2026-01-06", "2026-01-05"]);
    expect([...body.querySelectorAll(".day-cell")].map((e) => e.className)).toEqual(["day-cell down", "day-cell up"]);
  });

  test("profit factor texts, the 62 latest days, and the empty state for entries only", () => {
    const days = Array.from({ length: 70 }, (_, i) =>
      makeTrade({ ticket: String(i), net: 10, closedAt: new Date(Date.UTC(2026, 0, 1 + i, 10)).toISOString().slice(0, 19) }),
    );
    const body = show(days);
    expect([...body.querySelectorAll(".metric strong")][3]?.textContent).toBe("Sans perte");
    const cells = [...body.querySelectorAll(".day-cell span")].map((e) => e.textContent);
    expect(cells).toHaveLength(62);
    expect(cells[0]).toBe("2026-03-11");
    expect(cells[61]).toBe("2026-01-09");

    show([makeTrade({ ticket: "1", net: 0 })]);
    expect([...document.querySelectorAll(".metric strong")][3]?.textContent).toBe("—");

    show([makeTrade({ ticket: "1", kind: "entry", net: -1 }), makeTrade({ ticket: "2", kind: "cash", net: 5 })]);
    expect(document.querySelector(".empty-state h3")?.textContent).toBe("Les résultats apparaîtront après ton premier import");
    expect(document.querySelector("#account-switch")).not.toBeNull();
  });

  test("a redraw of the same data shows the same figures; a committed workspace redraws with its own", async () => {
    const body = show([
      makeTrade({ ticket: "1", net: 100, closedAt: "2026-01-05T12:00:00" }),
      makeTrade({ ticket: "2", net: -50, closedAt: "2026-01-06T09:00:00" }),
    ]);
    const figures = () => ({
      tiles: [...body.querySelectorAll(".metric strong")].map((e) => e.textContent),
      polyline: body.querySelector("svg.equity-chart polyline")?.getAttribute("points"),
      polygon: body.querySelector("svg.equity-chart polygon")?.getAttribute("points"),
      labels: [...body.querySelectorAll("svg.equity-chart text")].map((e) => e.textContent),
      days: [...body.querySelectorAll(".day-cell span")].map((e) => e.textContent),
    });
    const first = figures();
    // Values 0, 100, 50: low 0, high 100.
    expect(first.polyline).toBe("40,210 470,40 900,125");
    (document.getElementById("reset-dates") as HTMLButtonElement).click();
    expect(figures()).toEqual(first);
    expect(body.querySelectorAll("svg.equity-chart")).toHaveLength(1);

    await commitWorkspace({ ...currentWorkspace, trades: [makeTrade({ ticket: "3", net: -20, closedAt: "2026-01-07T09:00:00" })] });
    (document.getElementById("reset-dates") as HTMLButtonElement).click();
    const next = figures();
    expect(next.tiles[1]).toBe("1");
    // Values 0, -20: low -20, high 0.
    expect(next.polyline).toBe("40,40 900,210");
    expect(next.polygon).toBe("40,225 40,40 900,210 900,225");
    expect(next.days).toEqual(["2026-01-07"]);
    expect(next.labels[0]).toBe("2026-01-07");

    // A period change selects other trades from the same workspace.
    const from = document.getElementById("date-from") as HTMLInputElement;
    from.value = "2026-01-08";
    from.dispatchEvent(new Event("change"));
    expect(body.querySelector(".empty-state h3")?.textContent).toBe("Les résultats apparaîtront après ton premier import");
  });
});

describe("a long curve", () => {
  beforeEach(() => Object.assign(viewState, { periodFrom: "", periodTo: "" }));
  afterEach(() => vi.useRealTimers());

  test("its point lists follow the rest of the view, exact; a drawing replaced first is left alone", () => {
    vi.useFakeTimers();
    const trades = Array.from({ length: LARGE_CURVE_POINTS + 1 }, (_, i) =>
      makeTrade({ ticket: String(i), net: (i % 7) - 3, closedAt: `2026-01-0${1 + Math.floor(i / 5000)}T10:00:00` }),
    );
    const body = show(trades);
    const first = body.querySelector("svg.equity-chart") as Element;
    expect(body.querySelectorAll(".metric strong")[1]?.textContent).toBe(formatNumber(LARGE_CURVE_POINTS + 1, 0));
    expect(first.querySelector("polyline")?.hasAttribute("points")).toBe(false);

    // Another period before the lists are written: only the new drawing gets them.
    const from = document.getElementById("date-from") as HTMLInputElement;
    from.value = "2026-01-03";
    from.dispatchEvent(new Event("change"));
    const second = body.querySelector("svg.equity-chart") as Element;
    expect(second).not.toBe(first);
    vi.runAllTimers();
    expect(first.querySelector("polyline")?.hasAttribute("points")).toBe(false);
    const values = computeStats(trades.filter((t) => t.closedAt >= "2026-01-03")).curveValues;
    const expected = curveGeometry(values).points;
    expect(second.querySelector("polyline")?.getAttribute("points")).toBe(expected);
    expect(second.querySelector("polygon")?.getAttribute("points")).toBe(`40,225 ${expected} 900,225`);
  });
});

describe("statistics of a period", () => {
  beforeEach(() => Object.assign(viewState, { periodFrom: "", periodTo: "" }));
  // Two accounts, cash movements, equal times with ids out of list order, one time that is not
  // normalised (the other ordering path), spread over nine days.
  const trades = Array.from({ length: 80 }, (_, i) =>
    makeTrade({
      ticket: String(i),
      id: `acc:position:${(i * 13) % 31}`,
      accountId: i % 6 === 0 ? "other" : "acc",
      kind: i % 9 === 0 ? "cash" : i % 4 === 0 ? "entry" : "close",
      net: ((i * 37) % 23) - 11 + 0.1,
      symbol: ["EURUSD", "GBPUSD", "XAUUSD"][(i * 5) % 3] as string,
      closedAt: i === 17 ? "2026-01-04 23:00:00" : `2026-01-0${1 + ((i * 7) % 9)}T1${i % 3}:00:00`,
    }),
  );

  test.each([
    ["", ""],
    ["2026-01-03", ""],
    ["", "2026-01-04"],
    ["2026-01-04", "2026-01-04"],
    ["2026-01-02", "2026-01-08"],
    ["2026-02-01", ""],
    ["2026-01-07", "2026-01-03"],
  ])("from %o to %o: the same figures as computeStats of the period's trades", (from, to) => {
    for (const normalised of [true, false]) {
      const list = normalised ? trades.map((t) => (t.closedAt.includes(" ") ? { ...t, closedAt: "2026-01-04T23:00:00" } : t)) : trades;
      show(list);
      Object.assign(viewState, { periodFrom: from, periodTo: to });
      const expected = computeStats(accountPeriodTrades());
      const actual = periodStats();
      expect({ ...actual, curve: actual.curve }).toEqual({ ...expected, curve: expected.curve });
    }
  });

  test("a commit of new trades gives new figures", async () => {
    show([makeTrade({ ticket: "1", net: 5 })]);
    expect(periodStats().net).toBe(5);
    await commitWorkspace({ ...currentWorkspace, trades: [...currentWorkspace.trades, makeTrade({ ticket: "2", net: 7 })] });
    expect(periodStats().net).toBe(12);
  });
});
