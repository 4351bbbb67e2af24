// @vitest-environment happy-dom
import { beforeEach, describe, expect, test, vi } from "vitest";

const hub = vi.hoisted(() => ({ answers: new Map<string, () => Promise<unknown>>() }));
vi.mock("../../ui/shell/host", () => ({
  hubCall: (path: string) => (hub.answers.get(path) ?? (() => Promise.reject(new Error(""))))(),
}));

import {
  copySectionHtml,
  fetchCopyPerformance,
  fetchVardoSignals,
  signalsSectionHtml,
  type Outcome,
  type SignalsAnswer,
} from "../../ui/terminal/dashboard";
import { hubTime } from "../../ui/shell/hub-format";

function dom(markup: string): HTMLElement {
  const div = document.createElement("div");
  div.innerHTML = markup;
  return div;
}
const texts = (root: Element, selector: string) =>
  [...root.querySelectorAll(selector)].map((e) => e.textContent);

beforeEach(() => hub.answers.clear());

describe("signals", () => {
  test.each([
    [
      "an empty list",
      () => Promise.resolve({ signals: [] }),
      "Endpoint absent ou vide.",
      "Vérifier le hub :8791 et les sources jsonl de signaux.",
    ],
    [
      "no signals list",
      () => Promise.resolve({ ok: true, items: [] }),
      "Format de réponse inattendu",
      "Endpoint présent mais données non conformes.",
    ],
    [
      "a list instead of a record",
      () => Promise.resolve([{ symbol: "X" }]),
      "Format de réponse inattendu",
      "Endpoint présent mais données non conformes.",
    ],
    [
      "a hub error",
      () => Promise.reject(new Error("Hub injoignable (127.0.0.1:8791).")),
      "Hub injoignable (127.0.0.1:8791).",
      "Sources hub : hub/state/vardo_signals_seen.jsonl (vardo_worker) + state/forward_test/pine_inbox.jsonl (alertes TradingView). Vérifier que le hub :8791 tourne et que vardo_worker a vu des signaux.",
    ],
    [
      "a failure without text",
      () => Promise.reject(new Error("")),
      "Endpoint /api/vaza/vardo-signals injoignable.",
      "Sources hub",
    ],
    // The network stack's text comes after a French sentence.
    [
      "a plain-text rejection",
      () => Promise.reject("client: timeout"),
      "Le hub local n’a pas répondu à temps. client: timeout",
      "Sources hub",
    ],
  ])("%s gives the no-data card", async (_name, answer, message, hint) => {
    hub.answers.set("/api/vaza/vardo-signals", answer);
    const card = dom(signalsSectionHtml(await fetchVardoSignals()));
    expect(card.querySelector(".v3-section-title")!.textContent).toBe("Signaux Vardo");
    expect(texts(card, ".nd-icon, .nd-title, .nd-msg")).toEqual([
      "📡",
      "Aucun signal récupéré du hub",
      message,
    ]);
    expect(card.querySelector(".nd-hint")!.textContent!.startsWith(hint)).toBe(true);
  });

  test("rows: escaped texts, pills, plain prices, status badges, result and time", async () => {
    const signals = [
      {
        id: 1,
        symbol: "XAUUSD",
        note: "<b>cassure</b>",
        side: "buy",
        entry: 2345.5,
        sl: 2338,
        tp: 2360.25,
        status: "OPEN",
        result_r: 0,
        source: "vardo",
        ts: 1_765_793_100,
      },
      {
        id: "2",
        symbol: "EURUSD",
        side: "sell",
        entry: 1.0812,
        status: "SL_HIT",
        result_r: -1,
        channel: "tv",
        ts: 1_765_793_100_000,
      },
      { id: 3, side: "short", status: "WEIRD", result_r: 2.5, sl: Number.NaN, ts: "hier" },
      { symbol: "BTC", status: "TP_HIT", source: "", channel: "" },
    ];
    hub.answers.set("/api/vaza/vardo-signals", () => Promise.resolve({ signals, ok: true }));
    const out = dom(signalsSectionHtml(await fetchVardoSignals()));
    expect(out.querySelector(".v3-section-title")!.textContent).toBe("Signaux Vardo 4 publiés");
    expect(texts(out, ".ms-head span")).toEqual(["Signal", "Sens · Niv.", "Statut", "Source", "Publié"]);
    const rows = [...out.querySelectorAll(".ms-row")];
    expect(rows).toHaveLength(4);
    expect(rows[0]!.querySelector(".ms-sym small")!.textContent).toBe("<b>cassure</b>");
    expect(rows[0]!.querySelector("b")).toBeNull();
    expect(rows.map((r) => r.querySelector(".side-pill")!.className)).toEqual([
      "side-pill buy",
      "side-pill sell",
      "side-pill",
      "side-pill",
    ]);
    expect(texts(out, ".side-pill")).toEqual(["ACHAT", "VENTE", "VENTE", "VENTE"]);
    expect(texts(rows[0]!, ".ms-prices span")).toEqual(["2345.5", "SL 2338", "TP 2360.25"]);
    expect(texts(rows[2]!, ".ms-prices span")).toEqual(["—", "SL —", "TP —"]);
    expect(rows.map((r) => r.querySelector(".badge")!.className)).toEqual([
      "badge gold",
      "badge negative",
      "badge neutral",
      "badge positive",
    ]);
    expect(rows.map((r) => r.querySelector(".ms-status small")?.textContent ?? null)).toEqual([
      "0R",
      "-1R",
      "+2.5R",
      null,
    ]);
    expect(rows.map((r) => r.querySelectorAll(".ms-num")[0]!.textContent)).toEqual(["vardo", "tv", "—", "—"]);
    const times = rows.map((r) => r.querySelectorAll(".ms-num")[1]!.textContent);
    expect(times[0]).toBe(hubTime(1_765_793_100));
    expect(times[1]).toBe(times[0]);
    expect(times.slice(2)).toEqual(["—", "—"]);
    expect(rows[3]!.querySelector(".ms-sym strong")!.textContent).toBe("BTC");
    expect(rows[2]!.querySelector(".ms-sym strong")!.textContent).toBe("?");
  });
});

test("a long list draws its first 60 rows, or as many as were drawn before", () => {
  const many = {
    ok: true as const,
    data: { signals: Array.from({ length: 150 }, (_, i) => ({ id: i, symbol: `S${i}` })) },
  };
  const first = dom(signalsSectionHtml(many));
  expect(first.querySelector(".v3-section-title")!.textContent).toBe("Signaux Vardo 150 publiés");
  expect(first.querySelectorAll(".ms-row")).toHaveLength(60);
  expect(first.querySelector<HTMLElement>(".ms-body")!.dataset.rows).toBe("60");
  expect(first.querySelector(".ms-row:last-child strong")!.textContent).toBe("S59");
  const again = dom(signalsSectionHtml(many, 130));
  expect(again.querySelectorAll(".ms-row")).toHaveLength(130);
  expect(dom(signalsSectionHtml(many, 400)).querySelectorAll(".ms-row")).toHaveLength(150);
});

describe("copy aggregates", () => {
  const perf = {
    total: 12,
    actifs: 3,
    capital_eur_total: 25000.4,
    risque_eur_total: 250,
    par_statut: { DEMANDE: 2, EXECUTE: 9, PREPARE: 1 },
    recents: [
      {
        id: 41,
        symbole: "XAUUSD",
        trade_id: "vardo-7",
        sens: "long",
        lots: 0.15,
        statut: "EXECUTE",
        risque_eur: 100,
        age_min: 119,
      },
      { id: 42, sens: "SELL", statut: "DEMANDE", risque_eur: "x", age_min: 150 },
      { id: 43, symbole: "EURUSD", sens: "Buy", lots: 1, statut: "ANNULE", risque_eur: 50, age_min: 120 },
    ],
  };

  test("metric cards, status breakdown, recent requests and the P&L card", async () => {
    hub.answers.set("/api/vaza/copy-performance", () => Promise.resolve(perf));
    const out = dom(copySectionHtml(await fetchCopyPerformance()));
    expect(out.querySelector(".v3-section-title")!.textContent).toBe(
      "Demandes de copie 12 enregistrées · 3 en cours",
    );
    expect(texts(out, ".metric-card .val")).toEqual(["12", "3", "25\u202f000\u00a0€", "250\u00a0€"]);
    expect(texts(out, ".metric-card .sub")).toEqual([
      "table copy_trades",
      "DEMANDE + VAZA_NOTIFIED + PREPARE",
      "cumul déclaré",
      "cumul déclaré",
    ]);
    expect(texts(out, ".status-card .badge")).toEqual(["DEMANDE · 2", "EXECUTE · 9", "PREPARE · 1"]);
    const rows = [...out.querySelectorAll(".ms-row")];
    expect(texts(out, ".ms-sym strong")).toEqual(["XAUUSD", "?", "EURUSD"]);
    expect(texts(out, ".ms-sym small")).toEqual(["#41 · vardo-7", "#42", "#43"]);
    expect(rows.map((r) => r.querySelector(".side-pill")!.className)).toEqual([
      "side-pill buy",
      "side-pill sell",
      "side-pill buy",
    ]);
    expect(texts(out, ".ms-lots")).toEqual(["0.15 lot", "— lots", "1 lot"]);
    expect(rows.map((r) => r.querySelector(".badge")!.className)).toEqual([
      "badge positive",
      "badge gold",
      "badge neutral",
    ]);
    expect(rows.map((r) => texts(r, ".ms-num"))).toEqual([
      ["100\u00a0€", "119 min"],
      ["—", "3 h"],
      ["50\u00a0€", "2 h"],
    ]);
    expect(out.querySelector(".nodata-card:last-child .nd-title")!.textContent).toBe(
      "P&L des copies non calculable pour l'instant",
    );
    expect(out.querySelector(".nodata-card:last-child .nd-msg")!.textContent).toMatch(
      /^La table copy_trades ne stocke aucun résultat/,
    );
  });

  test("an empty breakdown and no recents still succeed, without those blocks", async () => {
    hub.answers.set("/api/vaza/copy-performance", () =>
      Promise.resolve({ total: 0, par_statut: {}, pnl_note: "Pas de P&L." }),
    );
    const out = dom(copySectionHtml(await fetchCopyPerformance()));
    expect(out.querySelector(".status-card")).toBeNull();
    expect(out.querySelector(".ms-table")).toBeNull();
    expect(texts(out, ".metric-card .val")).toEqual(["0", "—", "—", "—"]);
    expect(out.querySelector(".nd-msg")!.textContent).toBe("Pas de P&L.");
  });

  test.each([
    [
      "total as text",
      () => Promise.resolve({ total: "12", par_statut: {} }),
      "Réponse hub inattendue sur /api/vaza/copy-performance.",
    ],
    [
      "no breakdown",
      () => Promise.resolve({ total: 1 }),
      "Réponse hub inattendue sur /api/vaza/copy-performance.",
    ],
    [
      "a hub error",
      () => Promise.reject(new Error("Le service répond avec une erreur (502).")),
      "Le service répond avec une erreur (502).",
    ],
    [
      "a failure without text",
      () => Promise.reject(new Error("")),
      "Endpoint /api/vaza/copy-performance injoignable.",
    ],
  ])("%s gives the no-data card", async (_name, answer, message) => {
    hub.answers.set("/api/vaza/copy-performance", answer);
    const out = dom(copySectionHtml(await fetchCopyPerformance()));
    expect(texts(out, ".nd-icon, .nd-title, .nd-msg")).toEqual([
      "📊",
      "Agrégats copy_trades indisponibles",
      message,
    ]);
    expect(out.querySelector(".nd-hint")!.textContent).toBe(
      "Source hub : table copy_trades de la DB site (VPS /opt/qel/site-data). Sur ce poste la DB n'existe pas — c'est normal, rien n'est simulé.",
    );
  });

  test("an unsuccessful outcome without text uses the fallback message", () => {
    const out = dom(copySectionHtml({ ok: false, error: "" } as Outcome<never>));
    expect(out.querySelector(".nd-msg")!.textContent).toBe(
      "Endpoint /api/vaza/copy-performance absent du hub.",
    );
    const sig = dom(signalsSectionHtml({ ok: false, error: "" } as Outcome<SignalsAnswer>));
    expect(sig.querySelector(".nd-msg")!.textContent).toBe("Endpoint absent ou vide.");
  });
});
