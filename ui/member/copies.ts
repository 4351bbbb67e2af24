// "Mes copies": the MT4 bridge status and the member's copy requests, or the aggregate of all
// members' requests when no member id is known. Read-only: nothing here drives the bridge.
import { escapeHtml, formatMoney, formatNumber, iconSvg, metricHtml, nounFor } from "../shell/helpers";
import { explainFailure, failureHtml } from "../shell/failure-text";
import { loadHubRecord } from "../shell/hub-record";
import { ageText as requestAge, hubTime, plainNumber } from "../shell/hub-format";
import { memberHistoryPath } from "./copy-request";
import { sourcesDetails } from "./feed";
import {
  ageText,
  badgeHtml,
  isNumber,
  isRecord,
  listOf,
  replaceContent,
  sideBadge,
  statusBadge,
  textOf,
} from "./format";
import { isLive, REFRESH_SECONDS, startRefresh, stopRefresh, storeMemberId, vip } from "./state";

export const BROKER_PATH = "/api/vaza/broker-status";
export const AGGREGATE_PATH = "/api/vaza/copy-performance";
const DEFAULT_BRIDGE_DB = "~/.brisko/runtime/tarnwick/data/mt4_bridge.db";

const euros = (value: unknown) => formatMoney(value, "EUR");
const countText = (value: unknown) => (isNumber(value) ? plainNumber(value) : "—");

export function showCopies(content: HTMLElement, token: number): void {
  stopRefresh();
  content.innerHTML = `<section class="panel">
      <div class="panel-head"><h2>Broker MT4</h2>${badgeHtml("neutral", "Chargement…", "vip-broker-badge")}</div>
      <div id="vip-broker-body"><p class="muted">Lecture de l'état du bridge MT4 (DB locale, lecture seule — jamais de démarrage ni de pilotage depuis ce panneau)…</p></div>
    </section>
    <section class="panel">
      <div class="panel-head"><h2>Mes copies · historique</h2>${badgeHtml("neutral", `Rafraîchi toutes les ${REFRESH_SECONDS} s`)}</div>
      <div class="toolbar">
        <label for="vip-member-id">Identifiant membre (user_id du compte site)</label>
        <input id="vip-member-id" type="text" inputmode="numeric" autocomplete="off" placeholder="Ex. 42" style="max-width:320px" value="${escapeHtml(vip.memberId)}">
        <button type="button" class="button compact" id="vip-member-save">Filtrer mes demandes</button>
      </div>
      <div id="vip-copies-body"><p class="muted">Lecture de l'historique depuis le hub local…</p></div>
    </section>`;
  void refreshBoth(content, token);
}

async function refreshBoth(content: HTMLElement, token: number): Promise<void> {
  await Promise.all([refreshBroker(content, token), refreshHistory(content, token)]);
  startRefresh(token, () => void refreshBoth(content, token));
}

/** Reads the member id field, stores it and rebuilds the tab. */
export function saveMemberId(content: HTMLElement, token: number): void {
  const field = content.querySelector<HTMLInputElement>("#vip-member-id");
  if (!field) return;
  storeMemberId(field.value.trim());
  showCopies(content, token);
}

export function brokerBadge(status: Record<string, unknown>): [string, "positive" | "warning" | "neutral"] {
  if (status.ea_connected === true) return ["EA connectée", "positive"];
  if (status.freshness === "STALE") return ["Heartbeat ancien", "warning"];
  if (status.freshness === "NO_DATA") return ["Jamais connectée", "neutral"];
  return ["EA déconnectée", "neutral"];
}

function jsonText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? "";
  } catch {
    return String(value);
  }
}

export function brokerHtml(status: Record<string, unknown>, nowSec: number): string {
  const acks = listOf(status.last_acks);
  const ack = isRecord(acks[0]) ? acks[0] : null;
  const kill = isRecord(status.kill_switch)
    ? status.kill_switch
    : { kill_events_total: null, last_kill_event: null, state_file: null };
  const ackAge = ack && isNumber(ack.acked_ts) ? ageText(Math.max(0, nowSec - ack.acked_ts)) : "";

  const heartbeat = isNumber(status.age_sec) ? ageText(status.age_sec) : "aucun";
  const lastUtc = textOf(status.last_heartbeat_utc);
  const metrics = [
    metricHtml("Dernier heartbeat", heartbeat, lastUtc ? `reçu ${lastUtc}` : "jamais reçu"),
    metricHtml(
      "Signaux en attente",
      countText(status.pending_signals),
      "PENDING + SENT dans la file du bridge",
    ),
  ];
  if (ack) {
    const ticket = textOf(ack.ticket);
    metrics.push(
      metricHtml(
        "Dernier ack EA",
        `${textOf(ack.status)} · ${ackAge}`,
        `signal ${textOf(ack.signal_id)}${ticket ? ` · ticket ${ticket}` : ""}`,
      ),
    );
  } else {
    metrics.push(metricHtml("Dernier ack EA", "aucun", "aucune exécution confirmée par l'EA"));
  }
  const lastKill = isRecord(kill.last_kill_event) ? kill.last_kill_event : null;
  if (lastKill) {
    const when = lastKill.ts !== undefined && lastKill.ts !== null ? ` · ${hubTime(lastKill.ts)}` : "";
    metrics.push(metricHtml("Kill switch", "DÉCLENCHÉ", `${textOf(lastKill.reason) || "?"}${when}`));
  } else {
    const total = isNumber(kill.kill_events_total) ? plainNumber(kill.kill_events_total) : "0";
    metrics.push(
      metricHtml(
        "Kill switch",
        status.killed === true ? "Actif (flag EA)" : "Aucun événement",
        `${total} événement(s) enregistré(s)`,
      ),
    );
  }

  let account = "";
  if (isNumber(status.age_sec)) {
    let line = `Equity ${formatNumber(status.equity)} · balance ${formatNumber(status.balance)} · DD jour ${formatNumber(status.dd_today_usd)} $ · ${countText(status.open_positions)} ${nounFor(status.open_positions, "position ouverte", "positions ouvertes")}`;
    if (status.paused === true) line += " · EA en pause";
    if (status.killed === true) line += " · EA stoppée (kill)";
    account = `<p class="muted">${escapeHtml(line)}</p>`;
  }
  const note = textOf(status.note);
  const stateFile =
    kill.state_file === undefined || kill.state_file === null ? "absent" : jsonText(kill.state_file);
  const provenance = [
    `DB bridge : ${textOf(status.db) || DEFAULT_BRIDGE_DB} (mode lecture seule)`,
    `heartbeats enregistrés : ${countText(status.heartbeats_total)}`,
    `signaux par statut : ${jsonText(status.signals_by_status ?? {})}`,
    `seuil de fraîcheur EA : ${isNumber(status.seuil_fraicheur_sec) ? plainNumber(status.seuil_fraicheur_sec) : "120"} s`,
    `kill switch (fichier collecteur) : ${stateFile}`,
  ].join("\n");
  return `<div class="metrics">${metrics.join("")}</div>${account}
    ${note ? `<div class="notice">${escapeHtml(note)}</div>` : ""}
    <details class="source-details"><summary>Source et provenance</summary><pre class="mono">${escapeHtml(provenance)}</pre></details>`;
}

async function refreshBroker(content: HTMLElement, token: number): Promise<void> {
  const present = () => isLive(token) && content.querySelector("#vip-broker-body")?.isConnected === true;
  if (!present()) return;
  let badge: [string, "positive" | "warning" | "neutral"];
  let markup: string;
  try {
    const status = await loadHubRecord(BROKER_PATH);
    if (!present()) return;
    badge = brokerBadge(status);
    markup = brokerHtml(status, Date.now() / 1000);
  } catch (error) {
    if (!present()) return;
    badge = ["Statut inconnu", "neutral"];
    markup = `<div class="notice warning"><strong>Statut broker indisponible.</strong>
      <p>${failureHtml(error)}</p>
      <p class="footnote">Le bridge MT4 (hub/mt4_bridge_api) écrit son état dans ~/.brisko/runtime/tarnwick/data/mt4_bridge.db. Sans cette DB, aucun statut n'est simulé.</p></div>`;
  }
  const badgeEl = content.querySelector("#vip-broker-badge");
  if (badgeEl) badgeEl.outerHTML = badgeHtml(badge[1], badge[0], "vip-broker-badge");
  const body = content.querySelector("#vip-broker-body");
  if (body) replaceContent(body, markup);
}

function historySourcesText(sources: unknown): string {
  return listOf(sources)
    .filter(isRecord)
    .map((source) => {
      let line = `${textOf(source.id)}: ${textOf(source.status)}`;
      if (isNumber(source.lignes_lues)) line += ` · ${plainNumber(source.lignes_lues)} ligne(s)`;
      const detail = textOf(source.detail);
      if (detail !== "") line += ` — ${detail}`;
      return `${line} [${textOf(source.path)}]`;
    })
    .join("\n");
}

function timelineHtml(timeline: unknown): string {
  const steps = listOf(timeline).filter(isRecord);
  if (steps.length === 0) return "—";
  return steps
    .map((step) => {
      const when =
        step.ts !== undefined && step.ts !== null
          ? ` <span class="muted">${escapeHtml(hubTime(step.ts))}</span>`
          : "";
      return `${escapeHtml(textOf(step.statut))}${when}`;
    })
    .join(" → ");
}

function historyRow(row: Record<string, unknown>): string {
  const tradeId = textOf(row.trade_id);
  const site = row.provenance === "vps_site_db";
  const queueKind = textOf(row.queue_kind);
  const provenance = site
    ? badgeHtml("gold", "VPS · DB site")
    : `${badgeHtml("neutral", "File locale")}${queueKind ? `<small class="muted">${escapeHtml(queueKind)}</small>` : ""}`;
  const pnl = isNumber(row.pnl)
    ? `<span class="${row.pnl >= 0 ? "positive" : "negative"}">${escapeHtml(euros(row.pnl))}</span>`
    : "—";
  return `<tr>
    <td><strong>${escapeHtml(textOf(row.symbol) || "?")}</strong><small>${escapeHtml(textOf(row.id))}${tradeId ? ` · ${escapeHtml(tradeId)}` : ""}</small></td>
    <td>${sideBadge(row.direction)} ${escapeHtml(countText(row.lots))} ${nounFor(row.lots, "lot", "lots")}</td>
    <td>${statusBadge(textOf(row.statut) || "?")}<small>${timelineHtml(row.timeline)}</small></td>
    <td>${provenance}</td>
    <td class="numeric">${escapeHtml(euros(row.capital_eur))}</td>
    <td class="numeric">${escapeHtml(euros(row.risque_eur))}</td>
    <td class="numeric">${pnl}</td>
    <td class="numeric"><small>${escapeHtml(hubTime(row.created_ts))}</small></td>
  </tr>`;
}

export function historyHtml(answer: Record<string, unknown>, member: string): string {
  const rows = listOf(answer.rows).filter(isRecord);
  const sources = sourcesDetails("Sources et provenance", historySourcesText(answer.sources));
  if (rows.length === 0) {
    return `<div class="empty-state">${iconSvg("copy")}<h3>Aucune copie trouvée</h3>
      <p>${escapeHtml(`Aucune ligne pour le membre ${member} dans les sources lisibles. Fais ta première demande dans « Demander une copie » : elle apparaîtra ici avec la provenance « File locale ».`)}</p></div>${sources}`;
  }
  const siteRows = rows.filter((row) => row.provenance === "vps_site_db").length;
  const total = answer.total;
  const word = isNumber(total) && total > 1 ? "lignes" : "ligne";
  const pnlNote =
    textOf(answer.pnl_note) ||
    "Aucun champ résultat dans les sources : colonne P&L affichée « — », jamais inventée.";
  return `<p class="muted">${escapeHtml(`${countText(total)} ${word} pour le membre ${member} · `)}${badgeHtml("gold", `VPS · DB site · ${siteRows}`)} ${badgeHtml("neutral", `File locale · ${rows.length - siteRows}`)}</p>
    <div class="table-wrap"><table>
      <thead><tr><th>Copie</th><th>Sens · Lots</th><th>Statut · chronologie</th><th>Provenance</th><th class="numeric">Capital</th><th class="numeric">Risque</th><th class="numeric">P&amp;L</th><th class="numeric">Créée</th></tr></thead>
      <tbody>${rows.map(historyRow).join("")}</tbody></table></div>
    <div class="notice"><strong>P&amp;L par copie.</strong> ${escapeHtml(pnlNote)}</div>
    ${sources}`;
}

async function refreshHistory(content: HTMLElement, token: number): Promise<void> {
  const present = () => isLive(token) && content.querySelector("#vip-copies-body")?.isConnected === true;
  if (!present()) return;
  const member = vip.memberId;
  if (member === "") {
    await showAggregate(
      content,
      token,
      "Aucune session site dans l'app : renseigne ton identifiant membre ci-dessus pour filtrer tes propres demandes. Sans identifiant, seule la vue agrégée (réelle, tous membres) est affichable.",
    );
    return;
  }
  let answer: Record<string, unknown>;
  try {
    answer = await loadHubRecord(memberHistoryPath(member));
  } catch (error) {
    if (!present()) return;
    const { sentence, detail } = explainFailure(error);
    await showAggregate(content, token, `Historique par membre impossible : ${sentence}`, detail);
    return;
  }
  if (!present()) return;
  const body = content.querySelector("#vip-copies-body");
  if (body) replaceContent(body, historyHtml(answer, member));
}

function recentRow(recent: Record<string, unknown>): string {
  const tradeId = textOf(recent.trade_id);
  const age = requestAge(recent.age_min);
  return `<tr>
    <td><strong>${escapeHtml(textOf(recent.symbole) || "?")}</strong><small>#${escapeHtml(textOf(recent.id))}${tradeId ? ` · ${escapeHtml(tradeId)}` : ""}</small></td>
    <td>${sideBadge(recent.sens)} ${escapeHtml(countText(recent.lots))} ${nounFor(recent.lots, "lot", "lots")}</td>
    <td>${statusBadge(textOf(recent.statut) || "?")}</td>
    <td class="numeric">${escapeHtml(euros(recent.capital_eur))}</td>
    <td class="numeric">${escapeHtml(euros(recent.risque_eur))}</td>
    <td class="numeric"><small>${escapeHtml(age)}</small></td>
  </tr>`;
}

/** `detail`: the technical text of the failure that led here, shown small after the message. */
export function aggregateHtml(answer: Record<string, unknown>, message: string, detail = ""): string {
  const byStatus = isRecord(answer.par_statut) ? Object.entries(answer.par_statut) : [];
  const recents = listOf(answer.recents).filter(isRecord);
  const pnlNote =
    textOf(answer.pnl_note) ||
    "La table copy_trades ne stocke aucun résultat : win rate, profit factor et courbe equity ne peuvent pas être calculés honnêtement.";
  const statusLine = byStatus.length
    ? `<p>${byStatus.map(([status, count]) => badgeHtml("neutral", `${status} · ${countText(count)}`)).join(" ")}</p>`
    : "";
  const table = recents.length
    ? `<div class="table-wrap"><table>
        <thead><tr><th>Copie</th><th>Sens · Lots</th><th>Statut</th><th class="numeric">Capital</th><th class="numeric">Risque</th><th class="numeric">Âge</th></tr></thead>
        <tbody>${recents.map(recentRow).join("")}</tbody></table></div>`
    : "";
  const technical = detail ? ` <small class="failure-detail">${escapeHtml(detail)}</small>` : "";
  return `<div class="notice"><strong>Vue agrégée (tous membres confondus).</strong> ${escapeHtml(message)}${technical}</div>
    <div class="metrics">
      ${metricHtml("Demandes totales", countText(answer.total), "table copy_trades")}
      ${metricHtml("En cours", countText(answer.actifs), "DEMANDE + VAZA_NOTIFIED + PREPARE")}
      ${metricHtml("Capital engagé", euros(answer.capital_eur_total), "cumul déclaré")}
      ${metricHtml("Risque déclaré", euros(answer.risque_eur_total), "cumul déclaré")}
    </div>
    ${statusLine}${table}
    <div class="notice"><strong>P&amp;L des copies non calculable.</strong> ${escapeHtml(pnlNote)}</div>`;
}

async function showAggregate(
  content: HTMLElement,
  token: number,
  message: string,
  detail = "",
): Promise<void> {
  const present = () => isLive(token) && content.querySelector("#vip-copies-body")?.isConnected === true;
  let markup: string;
  try {
    const record = await loadHubRecord(AGGREGATE_PATH, { refused: "Agrégats copy_trades indisponibles." });
    if (!present()) return;
    markup = aggregateHtml(record, message, detail);
  } catch (error) {
    if (!present()) return;
    markup = `<div class="notice warning"><strong>Demandes de copie illisibles depuis ce poste.</strong>
      <p>${escapeHtml(message)}</p><p>${failureHtml(error)}</p>
      <p class="footnote">La DB site (copy_trades) vit sur le VPS (/opt/qel/site-data). Sur ce poste elle est absente : aucune donnée de copie n'est simulée.</p></div>`;
  }
  const body = content.querySelector("#vip-copies-body");
  if (body) replaceContent(body, markup);
}
