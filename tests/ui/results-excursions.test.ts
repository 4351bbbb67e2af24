// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, test } from "vitest";
import { money } from "../../ui/analytics/figure-text";
import { analyticsView } from "../../ui/analytics/view";
import { OPEN_TRADE_EVENT } from "../../ui/shell/navigation";
import { dispatch, markStorageReady } from "../../ui/store/state";
import { setInstrumentCorrections } from "../../ui/store/instrument-edits";
import type { Trade } from "../../ui/store/workspace";
import { excursionOf, excursionVersion, resetExcursions } from "../../ui/trades/excursion-service";
import { useCandleSource } from "../../ui/trades/excursion-source";
import { barsOf, memorySource } from "./fixtures/candle-source";
import { showInBody } from "./fixtures/show-view";
import { makeTrade, oneAccountWorkspace, setView } from "./fixtures/trades";

const H = 3600;
const DAY = Date.parse("2025-06-02T00:00:00Z") / 1000;
const at = (hours: number) => new Date((DAY + hours * H) * 1000).toISOString().slice(0, 19);
// Each hour's bar reaches 20 points either side of 1.1000.
const h1 = barsOf(
  "EURUSD",
  60,
  Array.from({ length: 24 }, (_, i) => [DAY + i * H, 1.1, 1.1002, 1.0998, 1.1] as const),
);

const trades: Trade[] = [
  // Stop 10 points away: it reached 2 R in its favour, 2 R against.
  {
    ...makeTrade({
      ticket: "1",
      side: "buy",
      openedAt: at(1),
      closedAt: at(2),
      entry: 1.1,
      exit: 1.1001,
      net: 10,
    }),
    stopLoss: 1.0999,
  } as Trade,
  // No stop nor risk: measured, R unknown.
  makeTrade({
    ticket: "2",
    side: "sell",
    openedAt: at(3),
    closedAt: at(4),
    entry: 1.1,
    exit: 1.1002,
    net: -20,
  }),
  // Outside the history.
  makeTrade({ ticket: "3", side: "buy", openedAt: at(30), closedAt: at(31), entry: 1.1, exit: 1.1, net: 0 }),
];

async function showMeasured(list: Trade[]): Promise<HTMLElement> {
  document.body.innerHTML = '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div>';
  const before = excursionVersion();
  markStorageReady(oneAccountWorkspace(list));
  const body = showInBody(analyticsView);
  await expect.poll(() => excursionVersion()).toBeGreaterThan(before);
  return body;
}

beforeEach(() => {
  resetExcursions();
  useCandleSource(memorySource([h1]));
  setView({ periodFrom: "", periodTo: "", journalSearch: "", journalKind: "all" });
});

describe("MAE / MFE in the results", () => {
  test("the panel gives how many closes are measured, their averages, and one point per close", async () => {
    const body = await showMeasured(trades);
    const panel = body.querySelector("#excursion-panel") as HTMLElement;
    expect(panel.querySelector(".panel-head small")?.textContent).toBe("2 clôtures mesurées sur 3");
    const tiles = Object.fromEntries(
      [...panel.querySelectorAll(".metric")].map((m) => [
        m.querySelector("span")?.textContent,
        m.querySelector("strong")?.textContent,
      ]),
    );
    expect(tiles["MAE moyenne"]).toBe("20,0 points");
    expect(tiles["MFE moyenne"]).toBe("20,0 points");
    expect(tiles["MAE moyenne en R"]).toBe("2,00 R");
    // Kept 10 of 20 points, and lost 20 of 20 points' favourable move: (0,5 − 1) ÷ 2.
    expect(tiles["Efficacité de sortie"]).toBe("-25 %");
    expect(panel.textContent).toContain("Mesurées sur les bougies importées (H1)");
    expect(panel.querySelectorAll(".scatter-point")).toHaveLength(2);
  });

  test("a period change counts the period's closes and keeps the measured ones of its days", async () => {
    const body = await showMeasured(trades);
    const count = () => body.querySelector("#excursion-panel .panel-head small")?.textContent;
    const choose = (id: string, value: string) => {
      const input = body.querySelector(id) as HTMLInputElement;
      input.value = value;
      input.dispatchEvent(new Event("change"));
    };
    choose("#date-to", "2025-06-02");
    expect(count()).toBe("2 clôtures mesurées sur 2");
    choose("#date-to", "");
    choose("#date-from", "2025-06-03");
    expect(count()).toBe("0 clôture mesurée sur 1");
  });

  test("a point opens its operation", async () => {
    const body = await showMeasured(trades);
    const asked: unknown[] = [];
    window.addEventListener(OPEN_TRADE_EVENT, (e) => asked.push((e as CustomEvent).detail.id), {
      once: true,
    });
    const point = body.querySelector(".scatter-point.loss") as SVGElement;
    point.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(asked).toEqual([trades[1]?.id]);
  });

  test("the scatter is one tab stop; arrows, Home and End walk its points by MAE, Enter opens the one reached", async () => {
    // A buy from 1.1001 goes 30 points against: the last point along the MAE axis.
    const third = makeTrade({
      ticket: "4",
      side: "buy",
      openedAt: at(5),
      closedAt: at(6),
      entry: 1.1001,
      exit: 1.1001,
      net: 5,
    });
    const body = await showMeasured([...trades, third]);
    const points = () => [...body.querySelectorAll<SVGElement>(".scatter-point")];
    const ticketOf = (el: Element | null) => el?.getAttribute("aria-label")?.match(/#(\d+)/)?.[1];
    const stops = () => points().filter((p) => p.getAttribute("tabindex") === "0");
    // MAE 20 and result −20, MAE 20 and +10, then MAE 30.
    expect(points().map(ticketOf)).toEqual(["2", "1", "4"]);
    expect(stops().map(ticketOf)).toEqual(["2"]);
    expect(points().filter((p) => p.getAttribute("tabindex") !== "-1")).toHaveLength(1);
    stops()[0]!.focus();
    const steps: [string, string][] = [
      ["ArrowLeft", "2"],
      ["ArrowRight", "1"],
      ["ArrowDown", "4"],
      ["ArrowRight", "4"],
      ["Home", "2"],
      ["End", "4"],
      ["ArrowUp", "1"],
    ];
    for (const [key, ticket] of steps) {
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      expect([key, ticketOf(document.activeElement)]).toEqual([key, ticket]);
      expect(stops().map(ticketOf)).toEqual([ticket]);
    }
    expect(document.activeElement?.getAttribute("aria-label")).toBe(
      `Opération #1 : MAE 20,0 points, résultat ${money(10)}`,
    );
    const asked: unknown[] = [];
    window.addEventListener(OPEN_TRADE_EVENT, (e) => asked.push((e as CustomEvent).detail.id), {
      once: true,
    });
    document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(asked).toEqual([trades[0]?.id]);
  });

  test("the “R atteint” breakdown counts each close once, in its band or as unknown, lowest band first", async () => {
    // Closed last, with a stop 20 points away: 1 R in its favour, a lower band than the first close's.
    const later = {
      ...makeTrade({
        ticket: "5",
        side: "buy",
        openedAt: at(5),
        closedAt: at(6),
        entry: 1.1,
        exit: 1.1,
        net: 0,
      }),
      stopLoss: 1.0998,
    } as Trade;
    const body = await showMeasured([...trades, later]);
    const choice = body.querySelector("#breakdown-choice") as HTMLSelectElement;
    expect([...choice.options].map((o) => o.textContent)).toContain("R atteint");
    choice.value = "r-reached";
    choice.dispatchEvent(new Event("change"));
    const rows = [...body.querySelectorAll("#breakdown-panel tbody tr")].map((r) => [
      r.querySelector("td")?.textContent,
      r.querySelector("td:nth-child(2)")?.textContent,
    ]);
    expect(rows).toEqual([
      ["1 à 2 R", "1"],
      ["2 à 3 R", "1"],
      ["R atteint inconnu", "2"],
    ]);
  });

  test("a correction of the instrument matching measures the closes it brings to a history", async () => {
    const renamed = trades.map((t) => ({ ...t, symbol: "EUR-USD" }));
    document.body.innerHTML =
      '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div>';
    markStorageReady(oneAccountWorkspace(renamed));
    const body = showInBody(analyticsView);
    await new Promise((r) => setTimeout(r, 20));
    expect(body.querySelector("#excursion-panel .panel-head small")?.textContent).toBe(
      "0 clôture mesurée sur 3",
    );
    const before = excursionVersion();
    await dispatch(setInstrumentCorrections({ "EUR-USD": "EURUSD" }));
    await expect.poll(() => excursionVersion()).toBeGreaterThan(before);
    expect(body.querySelector("#excursion-panel .panel-head small")?.textContent).toBe(
      "2 clôtures mesurées sur 3",
    );
  });

  test("without a covering history the panel says what to import, and no breakdown by R appears", async () => {
    useCandleSource(memorySource([]));
    document.body.innerHTML =
      '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div>';
    markStorageReady(oneAccountWorkspace(trades));
    const body = showInBody(analyticsView);
    await new Promise((r) => setTimeout(r, 20));
    expect(excursionOf(trades[0]!.id)).toBeUndefined();
    expect(body.querySelector("#excursion-panel p")?.textContent).toContain("« Sauvegarde & données »");
    const choice = body.querySelector("#breakdown-choice") as HTMLSelectElement;
    expect([...choice.options].map((o) => o.textContent)).not.toContain("R atteint");
  });
});
