// The terminal's dashboard of hub data: the signals published for the analyst Vardo and the
// aggregates of the members' copy requests. Reading the answers and building the markup are kept
// apart from the DOM so that both are tested (and benchmarked) alone.
import { errorMessage, escapeHtml, nounFor } from "../shell/helpers";
import { failureHtml } from "../shell/failure-text";
import { hubCall } from "../shell/host";
import { ageText, hubTime, plainNumber, wholeEuros } from "../shell/hub-format";

export const SIGNALS_PATH = "/api/vaza/vardo-signals";
export const COPY_PATH = "/api/vaza/copy-performance";

export interface VardoSignal {
  id?: string | number;
  symbol?: string;
  note?: string;
  raw_status?: string;
  side?: string;
  entry?: number;
  sl?: number;
  tp?: number;
  status?: string;
  result_r?: number;
  source?: string;
  channel?: string;
  ts?: number;
}

export interface SignalsAnswer {
  signals: VardoSignal[];
  ok?: boolean;
  erreur?: string;
  fraicheur?: { value?: number };
  sources?: { id?: string; status?: string; age_sec?: number; detail?: string }[];
}

export interface CopyRecent {
  id?: string | number;
  symbole?: string;
  trade_id?: string;
  sens?: string;
  lots?: number;
  statut?: string;
  capital_eur?: number;
  risque_eur?: number;
  age_min?: number;
}

export interface CopyPerformance {
  total: number;
  actifs?: number;
  capital_eur_total?: number;
  risque_eur_total?: number;
  par_statut: Record<string, unknown>;
  recents?: CopyRecent[];
  pnl_note?: string;
  ok?: boolean;
  erreur?: string;
}

export type Outcome<T> = { ok: true; data: T } | { ok: false; error: string; hint?: string };

const SIGNALS_FORMAT_ERROR = "Format de réponse inattendu";
const SIGNALS_FORMAT_HINT = "Endpoint présent mais données non conformes.";
const SIGNALS_UNREACHABLE = "Endpoint /api/vaza/vardo-signals injoignable.";
const SIGNALS_FAILURE_HINT =
  "Sources hub : hub/state/vardo_signals_seen.jsonl (vardo_worker) + state/forward_test/pine_inbox.jsonl (alertes TradingView). Vérifier que le hub :8791 tourne et que vardo_worker a vu des signaux.";
const COPY_FORMAT_ERROR = "Réponse hub inattendue sur /api/vaza/copy-performance.";
const COPY_UNREACHABLE = "Endpoint /api/vaza/copy-performance injoignable.";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function failureText(error: unknown, fallback: string): string {
  const text = errorMessage(error);
  return text.trim() === "" ? fallback : text;
}

/** Reads a signals answer: a record with a list `signals`, or the malformed-answer outcome. */
export function readSignals(answer: unknown): Outcome<SignalsAnswer> {
  if (isRecord(answer) && Array.isArray(answer.signals))
    return { ok: true, data: answer as unknown as SignalsAnswer };
  return { ok: false, error: SIGNALS_FORMAT_ERROR, hint: SIGNALS_FORMAT_HINT };
}

/** Reads a copy aggregates answer: a number `total` and a record `par_statut` are required. */
export function readCopyPerformance(answer: unknown): Outcome<CopyPerformance> {
  if (isRecord(answer) && typeof answer.total === "number" && isRecord(answer.par_statut)) {
    return { ok: true, data: answer as unknown as CopyPerformance };
  }
  return { ok: false, error: COPY_FORMAT_ERROR };
}

export async function fetchVardoSignals(): Promise<Outcome<SignalsAnswer>> {
  try {
    return readSignals(await hubCall(SIGNALS_PATH));
  } catch (error) {
    return { ok: false, error: failureText(error, SIGNALS_UNREACHABLE), hint: SIGNALS_FAILURE_HINT };
  }
}

export async function fetchCopyPerformance(): Promise<Outcome<CopyPerformance>> {
  try {
    return readCopyPerformance(await hubCall(COPY_PATH));
  } catch (error) {
    return { ok: false, error: failureText(error, COPY_UNREACHABLE) };
  }
}

/** A no-data card: icon, title, message and hint, all escaped. */
export function nodataCardHtml(icon: string, title: string, message: string, hint = ""): string {
  return (
    `<div class="nodata-card"><div class="nd-icon" aria-hidden="true">${escapeHtml(icon)}</div>` +
    `<div class="nd-title">${escapeHtml(title)}</div>` +
    (message ? `<div class="nd-msg">${failureHtml(message)}</div>` : "") +
    (hint ? `<div class="nd-hint">${escapeHtml(hint)}</div>` : "") +
    `</div>`
  );
}

function sectionTitle(title: string, note = ""): string {
  return `<h3 class="v3-section-title">${escapeHtml(title)}${note ? ` <span class="muted">${escapeHtml(note)}</span>` : ""}</h3>`;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const shown = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" ? plainNumber(value) : "";

function signalStatusClass(status: string): string {
  if (status === "OPEN") return "gold";
  if (status === "TP_HIT") return "positive";
  if (status === "SL_HIT") return "negative";
  return "neutral";
}

function signalRow(raw: unknown): string {
  const s: Record<string, unknown> = isRecord(raw) ? raw : {};
  const symbol = text(s.symbol) || "?";
  const side = text(s.side);
  const sideClass = side === "buy" || side === "sell" ? ` ${side}` : "";
  const status = text(s.status);
  const result =
    typeof s.result_r === "number" && Number.isFinite(s.result_r)
      ? ` <small class="muted">${s.result_r > 0 ? "+" : ""}${plainNumber(s.result_r)}R</small>`
      : "";
  const source = text(s.source) || text(s.channel) || "—";
  return (
    `<div class="ms-row">` +
    `<div class="ms-sym"><strong>${escapeHtml(symbol)}</strong><small>${escapeHtml(text(s.note))}</small></div>` +
    `<div class="ms-dir"><span class="side-pill${sideClass}">${side === "buy" ? "ACHAT" : "VENTE"}</span>` +
    `<span class="ms-prices"><span class="px-entry">${plainNumber(s.entry)}</span>` +
    `<span class="px-sl">SL ${plainNumber(s.sl)}</span><span class="px-tp">TP ${plainNumber(s.tp)}</span></span></div>` +
    `<div class="ms-status"><span class="badge ${signalStatusClass(status)}">${escapeHtml(status || "—")}</span>${result}</div>` +
    `<div class="ms-num ms-source" title="${escapeHtml(source)}">${escapeHtml(source)}</div>` +
    `<div class="ms-num">${escapeHtml(hubTime(s.ts))}</div>` +
    `</div>`
  );
}

/** Signal rows drawn at once; the list draws the next ones as it is scrolled towards its end. */
export const SIGNAL_ROWS_FIRST = 60;
export const SIGNAL_ROWS_STEP = 100;

/** Markup of the signal rows from index `from` (included) to `to` (excluded). */
export function signalRowsHtml(signals: readonly unknown[], from: number, to: number): string {
  let out = "";
  for (let i = from; i < Math.min(to, signals.length); i++) out += signalRow(signals[i]);
  return out;
}

/**
 * The signals section. With many signals only the first `rows` rows are drawn; the table's body
 * records how many in `data-rows` and the view adds the others as the list is scrolled.
 */
export function signalsSectionHtml(outcome: Outcome<SignalsAnswer>, rows = SIGNAL_ROWS_FIRST): string {
  if (outcome.ok && outcome.data.signals.length > 0) {
    const signals = outcome.data.signals;
    const drawn = Math.min(signals.length, Math.max(rows, SIGNAL_ROWS_FIRST));
    return (
      sectionTitle("Signaux Vardo", `${signals.length} ${nounFor(signals.length, "publié", "publiés")}`) +
      `<div class="ms-table signals-table"><div class="ms-head"><span>Signal</span><span>Sens · Niv.</span><span>Statut</span>` +
      `<span class="ms-num">Source</span><span class="ms-num">Publié</span></div>` +
      `<div class="ms-body" data-rows="${drawn}">${signalRowsHtml(signals, 0, drawn)}</div></div>`
    );
  }
  const error = outcome.ok ? "" : outcome.error;
  const hint = outcome.ok ? "" : (outcome.hint ?? "");
  return (
    sectionTitle("Signaux Vardo") +
    nodataCardHtml(
      "📡",
      "Aucun signal récupéré du hub",
      error || "Endpoint absent ou vide.",
      hint || "Vérifier le hub :8791 et les sources jsonl de signaux.",
    )
  );
}

function metricCard(label: string, value: string, caption: string): string {
  return (
    `<div class="metric-card"><div class="lbl">${escapeHtml(label)}</div>` +
    `<div class="val">${escapeHtml(value)}</div><div class="sub">${escapeHtml(caption)}</div></div>`
  );
}

function copyStatusClass(status: string): string {
  if (status === "EXECUTE") return "positive";
  if (status === "DEMANDE") return "gold";
  return "neutral";
}

function recentRow(raw: unknown): string {
  const r: Record<string, unknown> = isRecord(raw) ? raw : {};
  const sens = text(r.sens);
  const buy = ["LONG", "BUY"].includes(sens.toUpperCase());
  const tradeId = shown(r.trade_id);
  const statut = text(r.statut);
  return (
    `<div class="ms-row">` +
    `<div class="ms-sym"><strong>${escapeHtml(text(r.symbole) || "?")}</strong>` +
    `<small>#${escapeHtml(shown(r.id))}${tradeId ? ` · ${escapeHtml(tradeId)}` : ""}</small></div>` +
    `<div class="ms-dir"><span class="side-pill ${buy ? "buy" : "sell"}">${escapeHtml(sens || "—")}</span>` +
    `<span class="ms-lots">${escapeHtml(plainNumber(r.lots))} ${nounFor(r.lots, "lot", "lots")}</span></div>` +
    `<div class="ms-status"><span class="badge ${copyStatusClass(statut)}">${escapeHtml(statut || "?")}</span></div>` +
    `<div class="ms-num">${escapeHtml(wholeEuros(r.risque_eur))}</div>` +
    `<div class="ms-num">${escapeHtml(ageText(r.age_min))}</div>` +
    `</div>`
  );
}

export function copySectionHtml(outcome: Outcome<CopyPerformance>): string {
  if (!outcome.ok) {
    return (
      sectionTitle("Demandes de copie") +
      nodataCardHtml(
        "📊",
        "Agrégats copy_trades indisponibles",
        outcome.error || "Endpoint /api/vaza/copy-performance absent du hub.",
        "Source hub : table copy_trades de la DB site (VPS /opt/qel/site-data). Sur ce poste la DB n'existe pas — c'est normal, rien n'est simulé.",
      )
    );
  }
  const d = outcome.data;
  let out =
    sectionTitle(
      "Demandes de copie",
      `${plainNumber(d.total)} ${nounFor(d.total, "enregistrée", "enregistrées")} · ${plainNumber(d.actifs)} en cours`,
    ) +
    `<div class="metric-grid">` +
    metricCard("Demandes totales", plainNumber(d.total), "table copy_trades") +
    metricCard("En cours", plainNumber(d.actifs), "DEMANDE + VAZA_NOTIFIED + PREPARE") +
    metricCard("Capital engagé", wholeEuros(d.capital_eur_total), "cumul déclaré") +
    metricCard("Risque déclaré", wholeEuros(d.risque_eur_total), "cumul déclaré") +
    `</div>`;
  const statuses = Object.entries(d.par_statut);
  if (statuses.length > 0) {
    out +=
      `<div class="v3-card status-card"><div class="lbl">Répartition par statut</div><div class="badges">` +
      statuses
        .map(
          ([status, count]) =>
            `<span class="badge neutral">${escapeHtml(status)} · ${escapeHtml(shown(count))}</span>`,
        )
        .join("") +
      `</div></div>`;
  }
  const recents = Array.isArray(d.recents) ? d.recents : [];
  if (recents.length > 0) {
    out +=
      `<div class="ms-table"><div class="ms-head"><span>Copie</span><span>Sens · Lots</span><span>Statut</span>` +
      `<span class="ms-num">Risque</span><span class="ms-num">Âge</span></div>` +
      `<div class="ms-body">${recents.map(recentRow).join("")}</div></div>`;
  }
  const note = text(d.pnl_note);
  out += nodataCardHtml(
    "🧭",
    "P&L des copies non calculable pour l'instant",
    note ||
      "La table copy_trades ne stocke aucun résultat : win rate, profit factor et courbe equity ne peuvent pas être calculés honnêtement.",
  );
  return out;
}

export function dashboardHtml(
  signals: Outcome<SignalsAnswer>,
  copy: Outcome<CopyPerformance>,
  signalRows = SIGNAL_ROWS_FIRST,
): string {
  return signalsSectionHtml(signals, signalRows) + copySectionHtml(copy);
}

/** Distance from the end of the signals list at which the next rows are drawn, in pixels. */
const MORE_ROWS_MARGIN = 600;

/** Draws further signal rows into the table body whenever it is scrolled near its end. */
export function wireSignalRows(dash: HTMLElement, outcome: Outcome<SignalsAnswer>): void {
  const body = dash.querySelector<HTMLElement>(".signals-table .ms-body");
  if (!body || !outcome.ok) return;
  const signals = outcome.data.signals;
  const more = (): void => {
    let drawn = Number(body.dataset.rows);
    while (
      drawn < signals.length &&
      body.scrollTop + body.clientHeight >= body.scrollHeight - MORE_ROWS_MARGIN
    ) {
      const next = Math.min(signals.length, drawn + SIGNAL_ROWS_STEP);
      body.insertAdjacentHTML("beforeend", signalRowsHtml(signals, drawn, next));
      drawn = next;
      body.dataset.rows = String(drawn);
    }
  };
  body.addEventListener("scroll", more, { passive: true });
}
