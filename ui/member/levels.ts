// "Niveaux du jour": the day's levels per symbol and the TradingView Pine script that draws them.
import { escapeHtml, iconSvg, showToast } from "../shell/helpers";
import { failureHtml, showFailureToast } from "../shell/failure-text";
import { loadHubRecord } from "../shell/hub-record";
import { badgeHtml, isRecord, priceText, textOf } from "./format";
import { isLive } from "./state";

export const LEVELS_PATH = "/api/vaza/vardo-niveaux";

interface PineScript {
  script: unknown;
  version: string;
  date: string;
}

// The script of the answer shown, for the copy button.
let shownPine: PineScript | null = null;

function head(badge: string): string {
  return `<div class="panel-head"><h2>Niveaux Vardo du jour</h2>${badge}</div>`;
}

function liquidityCell(value: unknown): string {
  const level = isRecord(value) ? value : {};
  const label = textOf(level.label);
  return `${priceText(level.price)}${label ? `<small>${escapeHtml(label)}</small>` : ""}`;
}

function levelRow(symbol: string, value: unknown): string {
  const l = isRecord(value) ? value : {};
  const figure = textOf(l.figure) || "—";
  return `<tr><td><strong>${escapeHtml(symbol)}</strong></td>
    <td class="numeric">${priceText(l.vwap)}</td><td class="numeric">${priceText(l.poc)}</td>
    <td class="numeric">${priceText(l.vah)}</td><td class="numeric">${priceText(l.val)}</td>
    <td>${liquidityCell(l.liquidity_high)}</td><td>${liquidityCell(l.liquidity_low)}</td>
    <td><small>${escapeHtml(figure)}</small></td></tr>`;
}

export function showLevels(content: HTMLElement, token: number): void {
  shownPine = null;
  content.innerHTML = `<section class="panel" id="vip-niveaux">${head(badgeHtml("neutral", "Chargement…"))}
    <p class="muted">Lecture des niveaux publiés depuis le hub local…</p></section>`;
  void loadLevels(content, token);
}

async function loadLevels(content: HTMLElement, token: number): Promise<void> {
  let markup: string;
  try {
    const record = await loadHubRecord(LEVELS_PATH, {
      refused: "La source des niveaux Vardo est indisponible.",
    });
    if (!isLive(token)) return;
    const symbols = isRecord(record.symbols) ? Object.entries(record.symbols) : [];
    if (symbols.length === 0) throw new Error("Le hub répond mais ne publie aucun niveau pour le moment.");
    const date = textOf(record.date);
    const session = textOf(record.session);
    const version = textOf(record.version);
    shownPine = { script: record.pine_script, version, date };
    const badge = `${date || "date inconnue"}${session ? ` · ${session}` : ""}`;
    const pineLabel = `Copier le script Pine · ${version || "version inconnue"} · ${date}`;
    markup = `${head(badgeHtml("gold", badge))}
      <div class="table-wrap"><table>
        <thead><tr><th>Symbole</th><th class="numeric">VWAP</th><th class="numeric">POC</th><th class="numeric">VAH</th><th class="numeric">VAL</th><th>Liquidité haute</th><th>Liquidité basse</th><th>Figure</th></tr></thead>
        <tbody>${symbols.map(([symbol, levels]) => levelRow(symbol, levels)).join("")}</tbody></table></div>
      <div class="button-row"><button type="button" class="button primary" id="vip-copy-pine">${iconSvg("copy")}${escapeHtml(pineLabel)}</button></div>
      <p class="footnote">Niveaux publiés pour la séance du ${escapeHtml(date || "—")}. Colle le script dans l'éditeur Pine de TradingView, « Ajouter au graphique ».</p>`;
  } catch (error) {
    if (!isLive(token)) return;
    markup = `${head(badgeHtml("warning", "Indisponible"))}
      <div class="notice warning"><strong>Hub indisponible — lance le hub local :8791.</strong>
        <p>${failureHtml(error)}</p>
        <button type="button" class="button compact" id="vip-niveaux-retry">Réessayer</button></div>`;
  }
  const panel = content.querySelector<HTMLElement>("#vip-niveaux");
  if (panel) panel.innerHTML = markup;
}

export async function copyPineScript(): Promise<void> {
  const pine = shownPine;
  if (!pine || typeof pine.script !== "string" || pine.script === "") {
    showToast("Le hub n’a pas fourni le script Pine.", "error");
    return;
  }
  try {
    await navigator.clipboard.writeText(pine.script);
    showToast(`Script Pine copié (${pine.version || pine.date}).`);
  } catch (error) {
    showFailureToast(error);
  }
}
