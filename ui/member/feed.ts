// "Feed Vardo": the signals published for the analyst, with their freshness and sources.
import { escapeHtml, iconSvg } from "../shell/helpers";
import { failureHtml } from "../shell/failure-text";
import { loadHubRecord } from "../shell/hub-record";
import { hubTime, plainNumber } from "../shell/hub-format";
import {
  ageText,
  badgeHtml,
  freshnessBadge,
  isNumber,
  isRecord,
  priceText,
  listOf,
  replaceContent,
  signalCountText,
  statusBadge,
  textOf,
} from "./format";
import { isLive, REFRESH_SECONDS, startRefresh, vip } from "./state";

export const SIGNALS_PATH = "/api/vaza/vardo-signals";

function head(badges: string): string {
  return `<div class="panel-head"><h2>Signaux Vardo</h2><div>${badges}</div></div>`;
}

export function sourcesText(sources: unknown): string {
  return listOf(sources)
    .filter(isRecord)
    .map((source) => {
      let line = `${textOf(source.id)}: ${textOf(source.status)}`;
      if (isNumber(source.age_sec)) line += ` · ${ageText(source.age_sec)}`;
      const detail = textOf(source.detail);
      if (detail !== "") line += ` — ${detail}`;
      return line;
    })
    .join("\n");
}

export function sourcesDetails(title: string, text: string): string {
  return `<details class="source-details"><summary>${escapeHtml(title)}</summary><pre class="mono">${escapeHtml(text === "" ? "aucun détail" : text)}</pre></details>`;
}

function signalRow(signal: unknown, index: number): string {
  const s = isRecord(signal) ? signal : {};
  const under = textOf(s.note) || textOf(s.raw_status);
  const side = s.side === "buy" ? badgeHtml("positive", "ACHAT") : badgeHtml("negative", "VENTE");
  let result = "";
  if (isNumber(s.result_r)) {
    const cls = s.result_r >= 0 ? "positive" : "negative";
    const sign = s.result_r > 0 ? "+" : "";
    result = ` <small class="${cls}">${escapeHtml(`${sign}${plainNumber(s.result_r)}R`)}</small>`;
  }
  const source = textOf(s.source) || textOf(s.channel) || "—";
  return `<tr>
    <td><strong>${escapeHtml(textOf(s.symbol))}</strong>${under ? `<small>${escapeHtml(under)}</small>` : ""}</td>
    <td>${side}</td>
    <td class="numeric">${priceText(s.entry)}</td>
    <td class="numeric">${priceText(s.sl)}</td>
    <td class="numeric">${priceText(s.tp)}</td>
    <td>${statusBadge(s.status)}${result}</td>
    <td><small class="muted">${escapeHtml(source)}</small></td>
    <td class="numeric">${escapeHtml(hubTime(s.ts))}</td>
    <td><button type="button" class="button compact" data-vip-copy="${index}">Copier</button></td>
  </tr>`;
}

function signalsHtml(signals: unknown[]): string {
  if (signals.length === 0) {
    return `<div class="empty-state">${iconSvg("activity")}<h3>Aucun signal pour le moment</h3>
      <p>Les sources répondent mais ne contiennent aucun signal récent. Le prochain signal publié apparaîtra ici automatiquement.</p></div>`;
  }
  return `<div class="table-wrap"><table>
    <thead><tr><th>Signal</th><th>Sens</th><th class="numeric">Entrée</th><th class="numeric">SL</th><th class="numeric">TP</th><th>Statut</th><th>Source</th><th class="numeric">Publié</th><th></th></tr></thead>
    <tbody>${signals.map(signalRow).join("")}</tbody></table></div>`;
}

/** Draws the feed's loading panel, then loads it. */
export function showFeed(content: HTMLElement, token: number): void {
  content.innerHTML = `<section class="panel" id="vip-feed">${head(badgeHtml("neutral", "Chargement…"))}
    <p class="muted">Lecture des signaux publiés depuis le hub local…</p></section>`;
  void loadFeed(content, token);
}

async function loadFeed(content: HTMLElement, token: number): Promise<void> {
  if (!isLive(token)) return;
  let markup: string;
  try {
    const record = await loadHubRecord(SIGNALS_PATH, { refused: "Aucune source de signaux Vardo lisible." });
    if (!isLive(token)) return;
    const signals = listOf(record.signals);
    vip.lastSignals = signals;
    const freshness = isRecord(record.fraicheur) ? record.fraicheur.value : undefined;
    markup = `${head(`${freshnessBadge(freshness)} ${badgeHtml("neutral", signalCountText(signals.length))}`)}
      ${signalsHtml(signals)}
      <p class="footnote">Rafraîchi toutes les ${REFRESH_SECONDS} s. Entrée / SL / TP affichés « — » quand la source ne les fournit pas (jamais inventés).</p>
      ${sourcesDetails("Sources et provenance", sourcesText(record.sources))}`;
  } catch (error) {
    if (!isLive(token)) return;
    markup = `${head(badgeHtml("warning", "Indisponible"))}
      <div class="notice warning"><strong>Feed indisponible — vérifie que le hub local tourne (:8791).</strong>
        <p>${failureHtml(error)}</p>
        <button type="button" class="button compact" id="vip-feed-retry">Réessayer</button></div>`;
  }
  const panel = content.querySelector<HTMLElement>("#vip-feed");
  if (!panel) return;
  replaceContent(panel, markup);
  startRefresh(token, () => void loadFeed(content, token));
}
