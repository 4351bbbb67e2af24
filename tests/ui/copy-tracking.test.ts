import { describe, expect, test } from "vitest";
import { aggregateHtml, brokerBadge, brokerHtml, historyHtml } from "../../ui/member/copies";

// Markup as read on screen: tags become spaces, entities their characters.
const text = (markup: string) =>
  markup
    .replace(/<[^>]+>/g, " ")
    .replace(/&#39;/g, "'")
    .replace(/&quot;/g, '"')
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&amp;/g, "&")
    .replace(/\s+/g, " ");

test.each<[Record<string, unknown>, string, string]>([
  [{ ea_connected: true, freshness: "STALE" }, "EA connectée", "positive"],
  [{ ea_connected: false, freshness: "STALE" }, "Heartbeat ancien", "warning"],
  [{ freshness: "NO_DATA" }, "Jamais connectée", "neutral"],
  [{ ea_connected: false, freshness: "FRESH" }, "EA déconnectée", "neutral"],
])("broker badge of %j", (status, label, kind) => {
  expect(brokerBadge(status)).toEqual([label, kind]);
});

describe("broker panel", () => {
  test("without heartbeat, acknowledgement or kill switch", () => {
    const shown = text(brokerHtml({}, 1_800_000_000));
    expect(shown).toContain("Dernier heartbeat aucun jamais reçu");
    expect(shown).toContain("Dernier ack EA aucun aucune exécution confirmée par l'EA");
    expect(shown).toContain("Kill switch Aucun événement 0 événement(s) enregistré(s)");
    expect(shown).not.toContain("Equity");
    expect(shown).toContain("DB bridge : ~/.brisko/runtime/tarnwick/data/mt4_bridge.db (mode lecture seule)");
    expect(shown).toContain("signaux par statut : {}");
    expect(shown).toContain("seuil de fraîcheur EA : 120 s");
    expect(shown).toContain("kill switch (fichier collecteur) : absent");
  });

  test("a live EA with an acknowledgement and a kill event", () => {
    const shown = text(
      brokerHtml(
        {
          age_sec: 14,
          last_heartbeat_utc: "2026-12-15T08:59:46Z",
          equity: 10432.55,
          balance: 10380.2,
          dd_today_usd: 41.8,
          open_positions: 2,
          paused: true,
          killed: true,
          last_acks: [{ status: "FILLED", acked_ts: 1_799_999_880, signal_id: "vardo-1", ticket: 88 }],
          kill_switch: {
            kill_events_total: 3,
            last_kill_event: { reason: "DD max" },
            state_file: { armed: true },
          },
        },
        1_800_000_000,
      ),
    );
    expect(shown).toContain("Dernier heartbeat il y a 14 s reçu 2026-12-15T08:59:46Z");
    expect(shown).toContain("Dernier ack EA FILLED · il y a 2 min signal vardo-1 · ticket 88");
    expect(shown).toContain("Kill switch DÉCLENCHÉ DD max");
    expect(shown).toMatch(
      /Equity 10\s432,55 · balance 10\s380,20 · DD jour 41,80 \$ · 2 positions ouvertes · EA en pause · EA stoppée \(kill\)/,
    );
    expect(shown).toContain('kill switch (fichier collecteur) : {"armed":true}');
  });
});

describe("member history", () => {
  const row = (provenance: string) => ({ id: "r", symbol: "XAUUSD", provenance });

  test.each([
    [1, [row("vps_site_db")], "1 ligne pour le membre 42 · VPS · DB site · 1 File locale · 0"],
    [
      2,
      [row("vps_site_db"), row("hub_local_queue")],
      "2 lignes pour le membre 42 · VPS · DB site · 1 File locale · 1",
    ],
    // The badges count the rows received, which may differ from the total announced.
    [5, [row("x"), row("y")], "5 lignes pour le membre 42 · VPS · DB site · 0 File locale · 2"],
  ])("total %i", (total, rows, line) => {
    expect(text(historyHtml({ total, rows }, "42"))).toContain(line);
  });

  test("no rows: the empty state names the member, sources or no detail", () => {
    const shown = text(historyHtml({ rows: [] }, "42"));
    expect(shown).toContain("Aucune copie trouvée");
    expect(shown).toContain("Aucune ligne pour le membre 42 dans les sources lisibles.");
    expect(shown).toContain("Sources et provenance aucun détail");
    const withSources = text(
      historyHtml(
        {
          rows: "none",
          sources: [{ id: "site", status: "ok", lignes_lues: 0, detail: "vide", path: "/db" }],
        },
        "42",
      ),
    );
    expect(withSources).toContain("site: ok · 0 ligne(s) — vide [/db]");
  });
});

test("the aggregate view after a failed member history: the French message, then the technical text small and escaped", () => {
  const markup = aggregateHtml(
    { total: 0 },
    "Historique par membre impossible : Le hub local ne répond pas.",
    "Failed to connect <b>",
  );
  expect(text(markup)).toContain(
    "Vue agrégée (tous membres confondus). Historique par membre impossible : Le hub local ne répond pas. Failed to connect <b>",
  );
  expect(markup).toContain('<small class="failure-detail">Failed to connect &lt;b&gt;</small>');
  expect(aggregateHtml({ total: 0 }, "Sans identifiant.")).not.toContain("failure-detail");
});
