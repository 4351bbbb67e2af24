// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { openTradeDetail } from "../../ui/journal/detail";
import { getState, markStorageReady } from "../../ui/store/state";
import type { Trade } from "../../ui/store/workspace";
import { useCandleSource } from "../../ui/trades/excursion-source";
import type { CandleSeries } from "../../ui/candles/series";
import { EURUSD_H1, barsOf, historyPresent, memorySource, readHst401 } from "./fixtures/candle-source";
import { makeTrade, oneAccountWorkspace } from "./fixtures/trades";

const text = (t: number) => new Date(t * 1000).toISOString().slice(0, 19);

let h1: CandleSeries;
let trade: Trade;

beforeAll(() => {
  if (!historyPresent()) return;
  h1 = readHst401(EURUSD_H1);
  const c = h1.columns;
  const i = 2000;
  // A buy from ten minutes into bar i to twenty into bar i + 5, at prices inside those bars.
  trade = makeTrade({
    ticket: "77",
    symbol: "EURUSD.",
    side: "buy",
    openedAt: text((c.time[i] as number) + 600),
    closedAt: text((c.time[i + 5] as number) + 1200),
    entry: ((c.low[i] as number) + (c.high[i] as number)) / 2,
    exit: c.close[i + 5] as number,
    profit: 12,
  });
});

beforeEach(() => {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
  vi.spyOn(HTMLDialogElement.prototype, "showModal").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const section = () => document.querySelector<HTMLElement>(".trade-chart-panel") as HTMLElement;

async function open(t: Trade, others: Trade[] = []): Promise<HTMLElement> {
  markStorageReady(oneAccountWorkspace([t, ...others]));
  openTradeDetail(t.id);
  await vi.waitFor(() => expect(section().querySelector("[aria-busy]")).toBeNull());
  return section();
}

describe.runIf(historyPresent())("an operation on its chart, on the genuine EURUSD H1 history", () => {
  beforeEach(() => useCandleSource(memorySource([h1])));

  test("draws its bars, its entry and exit, and its MAE/MFE at the bars' resolution", async () => {
    const s = await open(trade);
    expect(s.querySelector(".badge")?.textContent).toBe("EURUSD · H1 · historique importé");
    const svg = s.querySelector("svg.trade-chart-svg");
    expect(svg?.getAttribute("aria-label")).toBe("Graphique EURUSD H1 de l’opération #77");
    expect(s.querySelector(".trade-chart-clock")?.textContent).toBe(
      "Axe du temps : heure du fichier d’historique, sans conversion ; les heures du rapport y sont placées telles quelles.",
    );
    expect(svg?.querySelector(".trade.buy.current .trade-entry")).not.toBeNull();
    expect(svg?.querySelector(".trade.buy.current .trade-exit")).not.toBeNull();
    // The frame: the six bars of the trade and twenty on each side, each labelled by its time.
    const bodies = [...s.querySelectorAll(".bodies")].reduce(
      (n, p) => n + (p.getAttribute("d")?.match(/M/g)?.length ?? 0),
      0,
    );
    expect(bodies).toBe(46);
    const labels = [...s.querySelectorAll(".time-label")].map((t) => t.textContent);
    expect(labels).toHaveLength(5);
    for (const label of labels) expect(label).toMatch(/^\d\d\/\d\d \d\d:\d\d$/);
    expect(s.textContent).toContain("Pire prix atteint (MAE)");
    expect(s.textContent).toContain("Mesuré sur les bougies H1");
    expect(s.textContent).toContain("R inconnu");
    expect(s.querySelector(".notice")).toBeNull();
  });

  test("says when the entry lies outside its candle, and draws the stop and target it has", async () => {
    const c = h1.columns;
    const outside = {
      ...trade,
      entry: (c.low[2000] as number) - 0.0004,
      stopLoss: (c.low[2000] as number) - 0.002,
      takeProfit: (c.high[2005] as number) + 0.002,
    } as Trade;
    const s = await open(outside);
    const notice = s.querySelector(".notice.warning")?.textContent ?? "";
    expect(notice).toMatch(/^Le prix d’entrée 1,\d{5} est hors de sa bougie H1 \(1,\d{5} – 1,\d{5}\)/);
    expect(notice).toContain("L’opération est montrée telle quelle.");
    expect(s.querySelector(".trade-stop")).not.toBeNull();
    expect(s.querySelector(".trade-target")).not.toBeNull();
    // With a stop, R is known.
    expect(s.textContent).not.toContain("R inconnu");
    expect(s.querySelector(".excursion-lines")?.textContent).toMatch(/points · \d+,\d\d R/);
  });

  test("“Rejouer” replays the bars from the entry to the exit, and stops when pressed again", async () => {
    const s = await open(trade);
    vi.useFakeTimers();
    const button = s.querySelector<HTMLButtonElement>("#trade-replay") as HTMLButtonElement;
    const status = s.querySelector("#trade-replay-status") as HTMLElement;
    const drawnBodies = () =>
      [...s.querySelectorAll(".bodies")].reduce(
        (n, p) => n + (p.getAttribute("d")?.match(/M/g)?.length ?? 0),
        0,
      );
    const all = drawnBodies();
    expect(button.title).toBe("Rejouer les 6 bougies de l’entrée à la sortie");
    button.click();
    expect(button.textContent).toBe("Arrêter la relecture");
    expect(button.getAttribute("aria-pressed")).toBe("true");
    expect(status.textContent).toBe("Bougie 1 sur 6");
    const early = drawnBodies();
    expect(early).toBeLessThan(all);
    await vi.advanceTimersByTimeAsync(400);
    expect(status.textContent).toBe("Bougie 2 sur 6");
    expect(drawnBodies()).toBe(early + 1);
    button.click();
    expect(button.textContent).toBe("Rejouer");
    expect(drawnBodies()).toBe(all);
    button.click();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(status.textContent).toBe("Relecture terminée.");
    expect(button.getAttribute("aria-pressed")).toBe("false");
  });

  test("another stored period redraws the chart on it, the focus kept on its button", async () => {
    // H4 bars folded from the H1 history.
    const c = h1.columns;
    const rows: [number, number, number, number, number][] = [];
    for (let i = 0; i < h1.bars; i++) {
      const t = c.time[i] as number;
      const start = Math.floor(t / 14_400) * 14_400;
      const last = rows[rows.length - 1];
      if (last && last[0] === start) {
        last[2] = Math.max(last[2], c.high[i] as number);
        last[3] = Math.min(last[3], c.low[i] as number);
        last[4] = c.close[i] as number;
      } else
        rows.push([
          start,
          c.open[i] as number,
          c.high[i] as number,
          c.low[i] as number,
          c.close[i] as number,
        ]);
    }
    useCandleSource(memorySource([h1, barsOf("EURUSD", 240, rows)]));
    const s = await open(trade);
    expect([...s.querySelectorAll("button[data-period]")].map((b) => b.textContent)).toEqual(["H1", "H4"]);
    expect(s.querySelector(".badge")?.textContent).toBe("EURUSD · H1 · historique importé");
    (s.querySelector('button[data-period="240"]') as HTMLButtonElement).click();
    await vi.waitFor(() =>
      expect(s.querySelector(".badge")?.textContent).toBe("EURUSD · H4 · historique importé"),
    );
    expect(document.activeElement?.getAttribute("data-period")).toBe("240");
    expect(s.querySelector('button[data-period="240"]')?.getAttribute("aria-pressed")).toBe("true");
    // MAE/MFE stay measured on the finest bars.
    expect(s.textContent).toContain("Mesuré sur les bougies H1");
  });

  test("the account's other trades on the same instrument are drawn beside it", async () => {
    const other = makeTrade({
      ticket: "78",
      symbol: "eurusd",
      side: "sell",
      openedAt: trade.closedAt,
      closedAt: text(h1.columns.time[2010] as number),
      entry: trade.exit,
      exit: trade.exit,
    });
    const s = await open(trade, [other]);
    expect(s.querySelector(".trades.sell .trade-entry")?.getAttribute("d")).toMatch(
      /^M[\d.]+ [\d.]+l-5 -8h10Z$/,
    );
    expect(s.querySelector(".trades.buy")).toBeNull();
  });

  test("no stored history covers it: says which instrument and dates to import, and where", async () => {
    const s = await open({ ...trade, symbol: "GBPUSD" });
    expect(s.querySelector(".notice")?.textContent).toBe(
      `Aucun historique importé ne couvre cette opération. Importe les bougies GBPUSD du ${trade.openedAt!.slice(0, 10)} au ${trade.closedAt.slice(0, 10)} (fichier .hst de MetaTrader 4, export des barres de MetaTrader 5 ou fichier CSV) dans « Sauvegarde & données ».`,
    );
    const later = await open({ ...trade, openedAt: "2026-01-05T10:00:00", closedAt: "2026-01-05T11:00:00" });
    expect(later.querySelector(".notice")?.textContent).toContain(
      "Historique EURUSD déjà importé : H1 du 2024-12-17 02:00 au 2025-08-19 13:00.",
    );
  });
});

describe("an operation that cannot be placed on a chart", () => {
  beforeEach(() => useCandleSource(memorySource([])));

  test("without an open time it says so", async () => {
    const s = await open(makeTrade({ ticket: "5", entry: 1.1, exit: 1.2 }));
    expect(s.querySelector(".notice")?.textContent).toContain("Le rapport ne donne pas l’heure d’ouverture");
  });

  test("a cash movement has no chart", () => {
    markStorageReady(oneAccountWorkspace([makeTrade({ ticket: "6", kind: "cash", profit: 100 })]));
    openTradeDetail("acc:position:6");
    expect(section()).toBeNull();
  });
});

describe.runIf(historyPresent())("a report symbol matched to another history", () => {
  beforeEach(() => useCandleSource(memorySource([h1])));

  test("the trader picks the stored history that covers it; the correction is kept on the journal", async () => {
    const gold = { ...trade, id: "acc:position:90", ticket: "90", symbol: "EUR/USD.x" };
    const s = await open(gold);
    expect(s.querySelector(".notice")?.textContent).toContain("Importe les bougies EUR/USD.X");
    const form = s.querySelector<HTMLFormElement>(".trade-chart-match") as HTMLFormElement;
    expect(form.querySelector("span")?.textContent).toBe("Historique à utiliser pour EUR/USD.x");
    expect([...form.querySelectorAll("option")].map((o) => o.value)).toEqual(["EURUSD"]);
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    await vi.waitFor(() =>
      expect(s.querySelector(".badge")?.textContent).toBe("EURUSD · H1 · historique importé"),
    );
    expect(getState().workspace.instrumentCorrections).toEqual({ "EUR/USD.X": "EURUSD" });
    expect(document.getElementById("toasts")?.textContent).toContain(
      "EUR/USD.x est associé à l’historique EURUSD.",
    );
  });

  test("no form where no other stored history covers the operation", async () => {
    const s = await open({
      ...trade,
      symbol: "GBPUSD",
      openedAt: "2026-01-05T10:00:00",
      closedAt: "2026-01-05T11:00:00",
    });
    expect(s.querySelector(".notice")).not.toBeNull();
    expect(s.querySelector(".trade-chart-match")).toBeNull();
  });
});
