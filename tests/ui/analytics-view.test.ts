// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { curveParts } from "../../ui/analytics/curve";
import { strokeRuns } from "../../ui/chart/svg";
import { currentFigures, currentScope, scopeTimeline } from "../../ui/analytics/period-stats";
import { computeStats } from "../../ui/trades/stats";
import { analyticsView, renderAnalytics } from "../../ui/analytics/view";
import { BREAKDOWN_LABELS } from "../../ui/analytics/panels";
import { showInBody } from "./fixtures/show-view";
import { pngFile } from "./media-images";
import { addImage, dayOwner, removeImage, tradeOwner } from "../../ui/media/image-store";
import { figuresCsvText } from "../../ui/analytics/export";
import { periodFigures } from "../../ui/trades/figures";
import { accountPeriodTrades } from "../../ui/trades/period";
import { formatMoney, formatNumber } from "../../ui/shell/helpers";
import { getState, markStorageReady } from "../../ui/store/state";
import type { Trade } from "../../ui/store/workspace";
import { commitWorkspace, makeTrade, oneAccountWorkspace, setView } from "./fixtures/trades";

function show(trades: Trade[]): HTMLElement {
  document.body.innerHTML = '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div>';
  markStorageReady(oneAccountWorkspace(trades));
  return showInBody(analyticsView);
}

/** The realised curve as the view draws it: bounds with its leading 0, every point or those
 * kept for `columns` pixel columns. */
function realised(
  values: ArrayLike<number>,
  columns?: number,
): { low: number; high: number; points: string } {
  let low = 0;
  let high = 0;
  for (let i = 0; i < values.length; i++) {
    low = Math.min(low, values[i] as number);
    high = Math.max(high, values[i] as number);
  }
  return { low, high, points: curveParts({ values, lead: 0 }, low, high, columns).join(" ") };
}

describe("curve geometry", () => {
  test.each([
    ["one operation: from x 40 to x 900", [5], "40,210 900,40"],
    ["all values 0: range taken as 1", [0, 0], "40,210 470,210 900,210"],
    ["above and below 0", [10, -10], "40,125 470,40 900,210"],
    ["a fall only: 0 is the high", [-4, -2, -8, -6], "40,40 255,125 470,82.5 685,210 900,167.5"],
  ])("%s", (_name, values, points) => {
    expect(realised(values).points).toBe(points);
  });
});

describe("results view", () => {
  beforeEach(() => setView({ periodFrom: "", periodTo: "", journalSearch: "", journalKind: "all" }));

  test("tiles, curve drawing, contributions sorted by net, quality lines", () => {
    const body = show([
      makeTrade({
        ticket: "1",
        kind: "entry",
        profit: 0,
        commission: -2,
        closedAt: "2026-01-05T09:00:00",
        symbol: "GBPUSD",
      }),
      makeTrade({ ticket: "2", net: 100, closedAt: "2026-01-05T12:00:00" }),
      makeTrade({ ticket: "3", net: -50, closedAt: "2026-01-06T09:00:00", symbol: "GBPUSD" }),
      makeTrade({ ticket: "4", kind: "cash", net: 1000, closedAt: "2026-01-06T10:00:00" }),
    ]);
    const tiles = [...body.querySelectorAll(".metric strong")].map((e) => e.textContent);
    expect(tiles[1]).toBe("2");
    expect(tiles[2]).toBe("50,0 %");
    expect(tiles[3]).toBe("2,00");
    expect(body.querySelector(".metric small")?.textContent).toBe("Profit et coûts des lignes importées");
    expect(body.querySelectorAll(".metric small")[1]?.textContent).toBe("1 positive · 1 négative · 0 nulle");
    const svg = body.querySelector("svg.equity-chart");
    expect(svg?.getAttribute("viewBox")).toBe("0 0 940 250");
    // Values 0, -2, 98, 48: low -2, high 98, range 100.
    expect(svg?.querySelector("polyline")?.getAttribute("points")).toBe(
      "40,206.6 326.67,210 613.33,40 900,125",
    );
    expect(svg?.querySelector("polygon")?.getAttribute("points")).toBe(
      "40,225 40,206.6 326.67,210 613.33,40 900,125 900,225",
    );
    expect([...(svg?.querySelectorAll("text") ?? [])].map((t) => t.textContent?.slice(0, 10))).toEqual([
      "2026-01-05",
      "2026-01-06",
      "Max. 98,00",
    ]);
    expect([...body.querySelectorAll(".two-columns tbody td:first-child")].map((e) => e.textContent)).toEqual(
      ["EURUSD", "GBPUSD"],
    );
    expect(body.querySelector(".two-columns tbody tr:last-child td:last-child")?.className).toBe(
      "numeric negative",
    );
    const quality = body.querySelector(".result-lines")?.textContent ?? "";
    expect(quality).toMatch(/Mouvements de fonds\s*1\s000,00\s€/u);
    expect(quality).toMatch(/Coûts sur entrées MT5\s*-2,00\s€/u);
    // The deposit stays out of the day grid and the curve.
    expect([...body.querySelectorAll(".day-cell span")].map((e) => e.textContent)).toEqual([
      "2026-01-06",
      "2026-01-05",
    ]);
    expect([...body.querySelectorAll(".day-cell")].map((e) => e.className)).toEqual([
      "day-cell down",
      "day-cell up",
    ]);
  });

  test("profit factor texts, the 62 latest days, and the empty state for entries only", () => {
    const days = Array.from({ length: 70 }, (_, i) =>
      makeTrade({
        ticket: String(i),
        net: 10,
        closedAt: new Date(Date.UTC(2026, 0, 1 + i, 10)).toISOString().slice(0, 19),
      }),
    );
    const body = show(days);
    expect([...body.querySelectorAll(".metric strong")][3]?.textContent).toBe("Sans perte");
    const cells = [...body.querySelectorAll(".day-cell span")].map((e) => e.textContent);
    expect(cells).toHaveLength(62);
    expect(cells[0]).toBe("2026-03-11");
    expect(cells[61]).toBe("2026-01-09");

    show([makeTrade({ ticket: "1", net: 0 })]);
    expect([...document.querySelectorAll(".metric strong")][3]?.textContent).toBe("—");

    show([
      makeTrade({ ticket: "1", kind: "entry", net: -1 }),
      makeTrade({ ticket: "2", kind: "cash", net: 5 }),
    ]);
    expect(document.querySelector(".empty-state h3")?.textContent).toBe(
      "Les résultats apparaîtront après ton premier import",
    );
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

    await commitWorkspace({
      ...getState().workspace,
      trades: [makeTrade({ ticket: "3", net: -20, closedAt: "2026-01-07T09:00:00" })],
    });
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
    expect(body.querySelector(".empty-state h3")?.textContent).toBe(
      "Les résultats apparaîtront après ton premier import",
    );
  });
});

describe("a long curve", () => {
  beforeEach(() => setView({ periodFrom: "", periodTo: "" }));

  test("is drawn with the rest of the view, reduced per pixel column, its figures exact", () => {
    const trades = Array.from({ length: 20_001 }, (_, i) =>
      makeTrade({
        ticket: String(i),
        net: (i % 7) - 3 + (i === 12_345 ? 500 : 0),
        closedAt: `2026-01-0${1 + Math.floor(i / 5000)}T10:00:00`,
      }),
    );
    const body = show(trades);
    const svg = body.querySelector("svg.equity-chart") as Element;
    const values = computeStats(trades).curveValues;
    const { low, high, points: full } = realised(values);
    // The page has no layout here: the drawing counts 1880 columns. The line is drawn in runs.
    const drawn = realised(values, 1880).points;
    const runs = [...svg.querySelectorAll("polyline")].map((line) => line.getAttribute("points"));
    expect(runs.length).toBeGreaterThan(10);
    expect(runs).toEqual(strokeRuns(drawn.split(" ")).map((run) => run.join(" ")));
    const kept = drawn.split(" ");
    expect(kept.length).toBeLessThan(4 * 1880 + 8);
    const all = new Set(full.split(" "));
    expect(kept.every((p) => all.has(p))).toBe(true);
    expect(svg.querySelector("polygon")?.getAttribute("points")).toBe(`40,225 ${drawn} 900,225`);
    // The spike and the bounds stay exact.
    expect(svg.querySelectorAll("text")[2]?.textContent).toBe(
      `Max. ${formatMoney(high, "EUR")} · Min. ${formatMoney(low, "EUR")}`,
    );
    expect(body.querySelectorAll(".metric strong")[0]?.textContent).toBe(
      formatMoney(computeStats(trades).net, "EUR"),
    );
  });
});

describe("statistics of a period", () => {
  beforeEach(() => setView({ periodFrom: "", periodTo: "" }));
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
      const list = normalised
        ? trades.map((t) => (t.closedAt.includes(" ") ? { ...t, closedAt: "2026-01-04T23:00:00" } : t))
        : trades;
      show(list);
      setView({ periodFrom: from, periodTo: to });
      const expected = computeStats(accountPeriodTrades());
      const actual = currentFigures().stats;
      expect({ ...actual, curve: actual.curve }).toEqual({ ...expected, curve: expected.curve });
    }
  });

  test("a commit of new trades gives new figures", async () => {
    show([makeTrade({ ticket: "1", net: 5 })]);
    expect(currentFigures().stats.net).toBe(5);
    await commitWorkspace({
      ...getState().workspace,
      trades: [...getState().workspace.trades, makeTrade({ ticket: "2", net: 7 })],
    });
    expect(currentFigures().stats.net).toBe(12);
  });
});

describe("results figures beyond the base statistics", () => {
  const account = (id: string, currency: "EUR" | "USD", name = id) => ({
    id,
    name,
    broker: "",
    currency,
    type: "real" as const,
    initialBalance: null,
  });
  function showAccounts(trades: Trade[], accounts = [account("acc", "EUR")]): HTMLElement {
    document.body.innerHTML =
      '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
    markStorageReady({
      version: 1,
      accounts,
      trades,
      imports: [],
      selectedAccount: accounts[0]?.id ?? "",
      checklist: {},
    });
    return showInBody(analyticsView);
  }
  const column = (body: HTMLElement, n: number) =>
    [...body.querySelectorAll(`#breakdown-panel tbody td:nth-child(${n})`)].map((e) => e.textContent);
  beforeEach(() => {
    setView({ periodFrom: "", periodTo: "" });
    setView({ allOf: "" });
    setView({ results: { breakdown: "symbol", sort: "", descending: true, curve: "realised", month: "" } });
  });

  const trades = [
    makeTrade({ ticket: "0", kind: "cash", net: 1000, closedAt: "2026-01-05T08:00:00" }),
    makeTrade({ ticket: "1", net: 100, side: "buy", closedAt: "2026-01-05T10:00:00" }),
    makeTrade({ ticket: "2", net: -50, side: "sell", closedAt: "2026-01-06T15:00:00", symbol: "GBPUSD" }),
    makeTrade({ ticket: "3", net: -20, side: "sell", closedAt: "2026-01-07T15:00:00" }),
  ];

  test("the statement's figures and the returns table; without an opening deposit, no returns", () => {
    const lines = (body: HTMLElement) =>
      Object.fromEntries(
        [...body.querySelectorAll("#statement-figures .result-lines > div")].map((d) => [
          d.querySelector("span")?.textContent,
          d.querySelector("strong")?.textContent,
        ]),
      );
    const eur = (v: number) => formatMoney(v, "EUR");
    const body = showAccounts(trades);
    expect(lines(body)).toMatchObject({
      "Profit brut": eur(100),
      "Perte brute": eur(-70),
      "Part des clôtures perdantes": "66,7 %",
      "Repli absolu": eur(0),
      "Plus longue série perdante": `2 clôtures · ${eur(-70)}`,
      "Gain consécutif maximal": `1 clôture · ${eur(100)}`,
    });
    expect(body.querySelector("#statement-figures .footnote")?.textContent).toContain("écart type");
    // January: 1000 → 1030, +3 % of the balance, for the month and the year.
    const cells = [...body.querySelectorAll("#period-returns tbody tr td")].map((td) => td.textContent);
    expect(body.querySelector("#period-returns tbody th")?.textContent).toBe("2026");
    expect(cells[0]).toBe("3,00 %");
    expect(cells[1]).toBe("—");
    expect(cells[12]).toBe("3,00 %");
    const unknown = showAccounts(trades.slice(1));
    expect(unknown.querySelector("#period-returns table")).toBeNull();
    expect(lines(unknown)["Ratio de Sharpe"]).toBe("—");
  });

  test("breakdown choice and sortable columns", () => {
    const body = showAccounts(trades);
    const choice = body.querySelector("#breakdown-choice") as HTMLSelectElement;
    expect([...choice.options].map((o) => o.textContent)).toEqual([
      "Instrument",
      "Sens (achat / vente)",
      "Jour de clôture",
      "Heure de clôture",
      "Stratégie",
      "État d’esprit",
      "Durée de détention",
      "Playbook",
    ]);
    choice.value = "side";
    choice.dispatchEvent(new Event("change"));
    expect(column(body, 1)).toEqual(["Achat", "Vente"]);
    expect(column(body, 3)).toEqual([formatMoney(100, "EUR"), formatMoney(-70, "EUR")]);
    (body.querySelector('button[data-sort="net"]') as HTMLButtonElement).click();
    (body.querySelector('button[data-sort="net"]') as HTMLButtonElement).click();
    expect(column(body, 1)).toEqual(["Vente", "Achat"]);
    expect(body.querySelector('#breakdown-panel th[aria-sort="ascending"]')?.textContent).toContain("Net");
    const again = body.querySelector("#breakdown-choice") as HTMLSelectElement;
    again.value = "hour";
    again.dispatchEvent(new Event("change"));
    expect(body.querySelector("#breakdown-panel p")?.textContent).toContain("horloge du rapport");
    // The choice and the sort survive a full redraw.
    renderAnalytics();
    expect(column(body, 1)).toEqual(["15 h", "10 h"]);
  });

  test("a period change redraws the figures below the toolbar; the toolbar and its fields stay", () => {
    const body = showAccounts(trades);
    const toolbar = body.querySelector(".toolbar");
    const from = body.querySelector("#date-from") as HTMLInputElement;
    const to = body.querySelector("#date-to") as HTMLInputElement;
    const clocks = () => body.querySelector(".metric:nth-child(2) strong")?.textContent;
    expect(clocks()).toBe("3");
    from.value = "2026-01-06";
    from.dispatchEvent(new Event("change"));
    expect(clocks()).toBe("2");
    expect(body.querySelector(".toolbar")).toBe(toolbar);
    expect(body.querySelector("#date-from")).toBe(from);
    expect(body.querySelector(".scope-line")?.textContent).toContain("du 2026-01-06 au dernier import");
    // The reset empties both bounds, in place: empty fields whose hints name the first and last dates.
    (body.querySelector("#reset-dates") as HTMLButtonElement).click();
    expect(clocks()).toBe("3");
    expect([from.value, to.value, from.getAttribute("hint")]).toEqual([
      "",
      "",
      "Première opération : 05/01/2026",
    ]);
    expect(body.querySelector("#date-to")).toBe(to);
  });

  test("Tous les comptes gathers the accounts of one currency, never across currencies", () => {
    const body = showAccounts(
      [
        ...trades,
        makeTrade({ ticket: "9", accountId: "b", net: 7, closedAt: "2026-01-08T10:00:00" }),
        makeTrade({ ticket: "8", accountId: "usd", net: 1000, closedAt: "2026-01-08T10:00:00" }),
      ],
      [account("acc", "EUR"), account("usd", "USD"), account("b", "EUR")],
    );
    const select = body.querySelector("#account-switch") as HTMLSelectElement;
    expect([...select.options].map((o) => o.value)).toEqual(["acc", "usd", "b", "all:EUR"]);
    select.value = "all:EUR";
    select.dispatchEvent(new Event("change"));
    expect(body.querySelector(".metric strong")?.textContent).toBe(formatMoney(37, "EUR"));
    expect(body.querySelector(".scope-line")?.textContent).toContain("Tous les comptes en EUR (2)");
    expect((body.querySelector("#account-switch") as HTMLSelectElement).value).toBe("all:EUR");
  });

  test("a chosen account is drawn at once, while its selection is stored; drawn back if storing fails", async () => {
    const body = showAccounts(
      [...trades, makeTrade({ ticket: "9", accountId: "b", net: 7, closedAt: "2026-01-08T10:00:00" })],
      [account("acc", "EUR"), account("b", "EUR")],
    );
    const choose = (value: string) => {
      const select = body.querySelector("#account-switch") as HTMLSelectElement;
      select.value = value;
      select.dispatchEvent(new Event("change"));
    };
    const net = () => body.querySelector(".metric strong")?.textContent;
    choose("b");
    expect(getState().workspace.selectedAccount).toBe("acc");
    expect(net()).toBe(formatMoney(7, "EUR"));
    expect((body.querySelector("#account-switch") as HTMLSelectElement).value).toBe("b");
    // Drawn once: the stored selection draws nothing more, the list just used stays in place.
    const [metrics, list] = [body.querySelector(".metrics"), body.querySelector("#account-switch")];
    await vi.waitFor(() => expect(getState().workspace.selectedAccount).toBe("b"));
    expect(net()).toBe(formatMoney(7, "EUR"));
    expect(body.querySelector(".metrics")).toBe(metrics);
    expect(body.querySelector("#account-switch")).toBe(list);

    // A commit already in flight: storing the choice fails, the stored account comes back.
    const other = commitWorkspace({ ...getState().workspace, checklist: { x: true } });
    choose("acc");
    expect(net()).toBe(formatMoney(computeStats(trades).net, "EUR"));
    await vi.waitFor(() => expect(document.querySelector(".toast.error")).not.toBeNull());
    expect(net()).toBe(formatMoney(7, "EUR"));
    expect((body.querySelector("#account-switch") as HTMLSelectElement).value).toBe("b");
    await other;
    expect(getState().workspace.selectedAccount).toBe("b");
  });

  test("a note saved keeps the scope's order; the figures follow an edited result", async () => {
    const body = showAccounts([...trades]);
    const before = scopeTimeline();
    const edited = getState().workspace.trades.map((t) =>
      t.ticket === "2" ? { ...t, note: "Revu", net: t.net + 1000, profit: t.profit + 1000 } : t,
    );
    await commitWorkspace({ ...getState().workspace, trades: edited });
    expect(scopeTimeline().base.sources).toBe(before.base.sources);
    expect(body.querySelector(".metric strong")?.textContent).toBe(
      formatMoney(computeStats(edited).net, "EUR"),
    );
  });

  test("balance curve: offered once the opening deposit is known, cash movements marked", () => {
    let body = showAccounts(trades.slice(1));
    expect((body.querySelector("#curve-balance") as HTMLButtonElement).disabled).toBe(true);
    body = showAccounts(trades);
    (body.querySelector("#curve-balance") as HTMLButtonElement).click();
    expect(body.querySelector(".curve-panel h2")?.textContent).toBe("Courbe du solde");
    // Balance 1000 before the first operation, then 1100, 1050, 1030.
    expect(body.querySelector("svg.equity-chart polyline")?.getAttribute("points")).toBe(
      "40,210 326.67,40 613.33,125 900,159",
    );
    expect(body.querySelectorAll("svg.equity-chart .cash-mark.in")).toHaveLength(1);
    expect(body.querySelector("svg.equity-chart .cash-mark title")?.textContent).toBe(
      `Mouvement de fonds 2026-01-05 : ${formatMoney(1000, "EUR")}`,
    );
    // A movement whose kind the report named is marked with it.
    const named = trades.map((t) => (t.kind === "cash" ? { ...t, cashKind: "deposit" } : t));
    body = showAccounts(named);
    expect(body.querySelector("svg.equity-chart .cash-mark title")?.textContent).toBe(
      `Dépôt 2026-01-05 : ${formatMoney(1000, "EUR")}`,
    );
    body = showAccounts(trades);
    expect(body.textContent).toContain(`${formatNumber((70 / 1100) * 100, 2)} %`);
    expect(body.querySelector("svg.equity-chart")?.getAttribute("aria-label")).toBe(
      `Solde du compte : ${formatMoney(1030, "EUR")}`,
    );
  });

  test("the balance curve of every account of a currency names them all", () => {
    const body = showAccounts(
      [
        ...trades,
        makeTrade({
          ticket: "d",
          accountId: "b",
          kind: "cash",
          net: 200,
          symbol: "Mouvement de fonds",
          closedAt: "2026-01-04T10:00:00",
        }),
        makeTrade({ ticket: "9", accountId: "b", net: 7, closedAt: "2026-01-08T10:00:00" }),
      ],
      [account("acc", "EUR"), account("b", "EUR")],
    );
    const select = body.querySelector("#account-switch") as HTMLSelectElement;
    select.value = "all:EUR";
    select.dispatchEvent(new Event("change"));
    (body.querySelector("#curve-balance") as HTMLButtonElement).click();
    expect(body.querySelector("svg.equity-chart")?.getAttribute("aria-label")).toBe(
      `Solde total des comptes : ${formatMoney(1237, "EUR")}`,
    );
  });

  // Every count agrees with its noun: singular for 0 and 1, plural from 2.
  const close = (ticket: string, net: number, risk: number | null = null) =>
    makeTrade({
      ticket,
      net,
      risk,
      openedAt: "2026-01-05T08:30:00",
      closedAt: `2026-01-05T1${ticket}:00:00`,
    });
  test.each([
    {
      name: "one close",
      trades: [close("1", 100, 40)],
      tile: "1 positive · 0 négative · 0 nulle",
      texts: [
        "· 1 clôture. Chiffres",
        "sur 1 clôture dont le rapport",
        "Sur 1 clôture avec risque prévu · 0 clôture sans risque prévu",
      ],
      day: "1 clôture",
      bins: ["0 clôture", "1 clôture"],
    },
    {
      name: "several closes",
      trades: [
        close("1", 100, 40),
        close("2", 100, 40),
        close("3", -30),
        close("4", -20),
        close("5", 0),
        close("6", 0),
      ],
      tile: "2 positives · 2 négatives · 2 nulles",
      texts: [
        "· 6 clôtures. Chiffres",
        "sur 6 clôtures dont le rapport",
        "Sur 2 clôtures avec risque prévu · 4 clôtures sans risque prévu",
      ],
      day: "6 clôtures",
      bins: ["0 clôture", "2 clôtures"],
    },
    {
      name: "no close with a risk",
      trades: [close("1", 100), close("2", -40)],
      tile: "1 positive · 1 négative · 0 nulle",
      texts: [
        "· 2 clôtures. Chiffres",
        "sur 2 clôtures dont le rapport",
        "Multiples de R2 clôtures sans risque prévu",
      ],
      day: "2 clôtures",
      bins: [],
    },
  ])("count texts agree with their count: $name", ({ trades: list, tile, texts, day, bins }) => {
    const body = showAccounts(list);
    expect(body.querySelectorAll(".metric small")[1]?.textContent).toBe(tile);
    for (const text of texts) expect(body.textContent).toContain(text);
    expect(
      [...body.querySelectorAll(".calendar-day[data-day]:not(.empty) small")].map((e) => e.textContent),
    ).toEqual([day]);
    const binCounts = [...body.querySelectorAll(".r-histogram title")].map(
      (e) => e.textContent?.split(" : ")[1],
    );
    expect([...new Set(binCounts)].sort()).toEqual(bins);
  });

  test("R panel: says how many closes lack a risk; the histogram once some have one", () => {
    let body = showAccounts(trades);
    expect(body.textContent).toContain("Aucune clôture de la période n’a de risque prévu.");
    body = showAccounts(
      trades.map((t) => (t.ticket === "1" ? { ...t, risk: 40 } : t.ticket === "2" ? { ...t, risk: 25 } : t)),
    );
    // R 2.5 and -2: average 0.25, one close without risk.
    expect(body.textContent).toContain("Sur 2 clôtures avec risque prévu · 1 clôture sans risque prévu");
    expect(body.textContent).toContain(`Espérance en R${formatNumber(0.25, 2)} R`);
    expect(
      [...body.querySelectorAll(".r-histogram rect")].map((r) => Number(r.getAttribute("height")) > 0),
    ).toEqual([false, false, true, false, false, false, true, false]);
    expect(body.querySelector(".stop-share")?.textContent).toMatch(
      /^Stop renseigné sur 0 clôture sur 3 \(0 %\)/,
    );
  });

  test("R panel: a stop stands for the risk where none is typed, and the share of closes with a stop shows", () => {
    // #3 sold 0.1 lot of EURUSD at 1.1000, stop 1.1050: 50 USD at the stop, 50 / 1.105 EUR in
    // this EUR account; its -20 is then -20 ÷ 45.2489… R. #2 (GBPUSD) has a stop but no entry price.
    const body = showAccounts(
      trades.map((t) =>
        t.ticket === "3"
          ? { ...t, entry: 1.1, lots: 0.1, stopLoss: 1.105 }
          : t.ticket === "2"
            ? { ...t, stopLoss: 1.3 }
            : t,
      ),
    );
    expect(body.textContent).toContain("Sur 1 clôture avec risque prévu · 2 clôtures sans risque prévu");
    expect(body.textContent).toContain(`Total en R${formatNumber(-20 / (50 / 1.105), 2)} R`);
    expect(body.querySelector(".stop-share")?.textContent).toMatch(
      /^Stop renseigné sur 2 clôtures sur 3 \(67 %\)/,
    );
  });

  test("calendar: opens on the last month with operations of the account shown, wherever it was left", () => {
    let body = showAccounts(trades);
    (body.querySelector("#month-next") as HTMLButtonElement).click();
    (body.querySelector("#month-next") as HTMLButtonElement).click();
    expect(body.querySelector("#calendar-month")?.textContent).toBe("Mars 2026");
    // Another account whose data ended years ago.
    const old = [makeTrade({ ticket: "9", accountId: "old", closedAt: "2016-05-10T10:00:00", net: 5 })];
    body = showAccounts(old, [account("old", "EUR")]);
    expect(body.querySelector("#calendar-month")?.textContent).toBe("Mai 2016");
    expect(body.querySelectorAll(".calendar-day[data-day]:not(.empty)")).toHaveLength(1);
  });

  test("calendar: a month's days; a click opens the day's page beside its operations, and the journal from there", () => {
    const body = showAccounts(trades);
    const days = [...body.querySelectorAll<HTMLButtonElement>(".calendar-day[data-day]:not(.empty)")];
    expect(days.map((d) => [d.dataset.day, d.className])).toEqual([
      ["2026-01-05", "calendar-day up"],
      ["2026-01-06", "calendar-day down"],
      ["2026-01-07", "calendar-day down"],
    ]);
    // Every day of the month opens its page, with operations or not.
    expect(body.querySelectorAll("button.calendar-day.empty")).toHaveLength(28);
    (body.querySelector("#month-next") as HTMLButtonElement).click();
    expect(body.querySelectorAll(".calendar-day[data-day]:not(.empty)")).toHaveLength(0);
    expect(body.querySelector("#calendar-month")?.textContent).toBe("Février 2026");
    (body.querySelector("#month-previous") as HTMLButtonElement).click();
    (body.querySelector('.calendar-day[data-day="2026-01-06"]') as HTMLButtonElement).click();
    const dialog = document.getElementById("dialog") as HTMLDialogElement;
    expect(dialog.querySelector("h2")?.textContent).toBe("mardi 6 janvier 2026");
    expect([...dialog.querySelectorAll(".day-operations tbody tr")].map((r) => r.textContent)).toEqual([
      `15:00GBPUSDVente${formatMoney(-50, "EUR")}`,
    ]);
    (dialog.querySelector("#day-in-journal") as HTMLButtonElement).click();
    expect([getState().view.periodFrom, getState().view.periodTo]).toEqual(["2026-01-06", "2026-01-06"]);
    expect(window.location.hash).toBe("#journal");
  });

  test("calendar: a day page holding screenshots only is marked ✎ like a written one", async () => {
    const drawable = async () => true;
    const idle = await addImage(dayOwner("2026-01-12"), pngFile(), "", drawable);
    const traded = await addImage(dayOwner("2026-01-06"), pngFile(), "", drawable);
    // An operation's screenshot makes no day page.
    const onTrade = await addImage(tradeOwner("x"), pngFile(), "", drawable);
    const body = showAccounts(trades);
    const marked = () =>
      [...body.querySelectorAll<HTMLElement>(".calendar-day.has-page")].map((d) => [
        d.dataset.day,
        d.querySelector(".page-mark")?.textContent,
        d.querySelector(".visually-hidden")?.textContent,
      ]);
    const words = "page du journal avec des captures d’écran";
    await vi.waitFor(() =>
      expect(marked()).toEqual([
        ["2026-01-06", "✎", words],
        ["2026-01-12", "✎", words],
      ]),
    );
    await removeImage(idle.id);
    await vi.waitFor(() => expect(marked()).toEqual([["2026-01-06", "✎", words]]));
    await removeImage(traded.id);
    await removeImage(onTrade.id);
    await vi.waitFor(() => expect(marked()).toEqual([]));
  });

  test("CSV export: a summary and one table per breakdown", () => {
    showAccounts(trades);
    const timeline = scopeTimeline();
    const text = figuresCsvText(
      periodFigures(timeline, 0, timeline.base.length, "", ""),
      currentScope(),
      BREAKDOWN_LABELS,
    );
    expect(text.startsWith("\ufeff")).toBe(true);
    const tables = text.slice(1).split("\r\n\r\n");
    expect(tables.map((t) => t.split("\r\n")[0]?.split(";")[0])).toEqual([
      '"Résumé"',
      '"Par instrument"',
      '"Par sens (achat / vente)"',
      '"Par jour de clôture"',
      '"Par heure de clôture"',
      '"Par stratégie"',
      '"Par état d’esprit"',
      '"Par durée de détention"',
      '"Par playbook"',
      '"Multiple de R (à partir de)"',
      '"Jour"',
    ]);
    // Numbers unquoted with a decimal comma, so that a French spreadsheet reads them as numbers.
    expect(tables[2]?.split("\r\n").slice(1)).toEqual([
      '"Achat";1;100,00;100,00;"Sans perte"',
      '"Vente";2;-70,00;0,00;0,00',
    ]);
    expect(tables[0]).toContain('"Résultat net";30,00');
  });
});
