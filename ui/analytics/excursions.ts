// "Excursions (MAE / MFE)" in "Mes résultats": the period's closes measured on the imported
// history, their averages, how many have them, and the MAE of each against its result; a point
// opens its operation. The measuring runs in a worker; the panel is drawn again when results come.
import { countLabel, escapeHtml, formatNumber, metricHtml } from "../shell/helpers";
import { OPEN_TRADE_EVENT } from "../shell/navigation";
import { type State, getState } from "../store/state";
import type { Trade } from "../store/workspace";
import { periodName } from "../chart/trade-frame";
import { CANDLES_CHANGED } from "../candles/database";
import { excursionOf, excursionVersion, onExcursions, refreshExcursions } from "../trades/excursion-service";
import { candleSource } from "../trades/excursion-source";
import { summariseExcursions, type ExcursionSummary } from "../trades/excursion-summary";
import { inPeriod } from "../trades/period";
import { money, percentText, rText } from "./figure-text";
import type { Scope } from "./period-stats";

const W = 940;
const H = 250;
const LEFT = 70;
const RIGHT = 920;
const TOP = 16;
const BOTTOM = 210;

// The closes that have a result, picked once per trade list and per batch of results: a period
// change then walks those alone, and only counts the others.
let picked: { trades: readonly Trade[]; version: number; closes: Trade[] } | null = null;

function measuredCloses(trades: readonly Trade[]): Trade[] {
  const version = excursionVersion();
  if (picked === null || picked.trades !== trades || picked.version !== version)
    picked = { trades, version, closes: trades.filter((t) => t.kind === "close" && excursionOf(t.id)) };
  return picked.closes;
}

/** The scope's measured closes over the chosen period, and how many closes it has in all. */
function periodCloses(scope: Scope, state: State): { closes: Trade[]; count: number } {
  const ids = new Set(scope.accounts.map((a) => a.id));
  const { periodFrom: from, periodTo: to } = state.view;
  const shown = (t: Trade) => ids.has(t.accountId) && inPeriod(t.closedAt, from, to);
  let count = 0;
  for (const t of state.workspace.trades) if (t.kind === "close" && shown(t)) count++;
  return { closes: measuredCloses(state.workspace.trades).filter(shown), count };
}

const c = (v: number) => String(Math.round(v * 10) / 10);

/** The point that holds the scatter's one tab stop, kept across redraws (results come later). */
let activeId: string | null = null;

/**
 * MAE (points) across, result down; one dot per drawing unit, the first operation met keeps it.
 * The dots are listed by MAE, then result, which is the order the arrow keys walk: the scatter
 * is a single tab stop (thousands of closes would otherwise be as many).
 */
export function scatterSvg(summary: ExcursionSummary): string {
  const points = summary.points;
  let maxX = 0;
  let low = 0;
  let high = 0;
  for (const p of points) {
    if (p.adversePoints > maxX) maxX = p.adversePoints;
    if (p.net < low) low = p.net;
    if (p.net > high) high = p.net;
  }
  const spanX = maxX > 0 ? maxX : 1;
  const spanY = high - low > 0 ? high - low : 1;
  const x = (v: number) => LEFT + (v / spanX) * (RIGHT - LEFT);
  const y = (v: number) => BOTTOM - ((v - low) / spanY) * (BOTTOM - TOP);
  const taken = new Set<string>();
  const kept: { p: (typeof points)[number]; px: number; py: number }[] = [];
  for (const p of points) {
    const px = x(p.adversePoints);
    const py = y(p.net);
    const cell = `${Math.round(px)}:${Math.round(py)}`;
    if (taken.has(cell)) continue;
    taken.add(cell);
    kept.push({ p, px, py });
  }
  kept.sort((a, b) => a.p.adversePoints - b.p.adversePoints || a.p.net - b.p.net);
  const active = kept.some((k) => k.p.id === activeId) ? activeId : kept[0]?.p.id;
  let dots = "";
  for (const { p, px, py } of kept) {
    const label = `Opération #${p.ticket} : MAE ${formatNumber(p.adversePoints, 1)} points, résultat ${money(p.net)}`;
    dots += `<circle class="scatter-point ${p.net < 0 ? "loss" : "gain"}" cx="${c(px)}" cy="${c(py)}" r="4" fill="${p.net < 0 ? "#ee9292" : "#72c8ac"}" fill-opacity="0.8" tabindex="${p.id === active ? 0 : -1}" role="button" data-trade-id="${escapeHtml(p.id)}" aria-label="${escapeHtml(label)}"><title>${escapeHtml(label)}</title></circle>`;
  }
  const zero = y(0);
  return (
    `<svg class="excursion-scatter" viewBox="0 0 ${W} ${H}" role="group" aria-label="MAE de chaque clôture contre son résultat" aria-describedby="scatter-keys">` +
    `<line x1="${LEFT}" y1="${c(zero)}" x2="${RIGHT}" y2="${c(zero)}" stroke="#27313a" stroke-dasharray="4 6"/>` +
    `<line x1="${LEFT}" y1="${TOP}" x2="${LEFT}" y2="${BOTTOM}" stroke="#27313a"/>` +
    `<g fill="#909ca7" font-size="11">` +
    `<text x="${LEFT - 6}" y="${c(y(high) + 4)}" text-anchor="end">${escapeHtml(money(high))}</text>` +
    `<text x="${LEFT - 6}" y="${c(y(low) + 4)}" text-anchor="end">${escapeHtml(money(low))}</text>` +
    `<text x="${LEFT}" y="${BOTTOM + 18}">0</text>` +
    `<text x="${RIGHT}" y="${BOTTOM + 18}" text-anchor="end">${escapeHtml(formatNumber(maxX, 1))}</text>` +
    `<text x="${(LEFT + RIGHT) / 2}" y="${BOTTOM + 34}" text-anchor="middle">MAE en points (pire écart contre l’opération) · résultat net en hauteur</text>` +
    `</g>${dots}</svg>`
  );
}

export function excursionPanelHtml(scope: Scope, state: State = getState()): string {
  const { closes, count } = periodCloses(scope, state);
  const s = { ...summariseExcursions(closes, excursionOf), closes: count };
  const head = `<div class="panel-head"><h2>Excursions (MAE / MFE)</h2><small class="muted">${escapeHtml(
    `${countLabel(s.measured, "clôture mesurée", "clôtures mesurées")} sur ${s.closes}`,
  )}</small></div>`;
  if (s.measured === 0)
    return `<section class="panel" id="excursion-panel">${head}<p class="muted">Aucune clôture de la période n’est couverte par un historique importé. Importe les bougies de tes instruments (fichiers .hst de MetaTrader 4, export des barres de MetaTrader 5) dans « Sauvegarde & données » pour voir le pire et le meilleur prix atteints pendant chaque opération.</p></section>`;
  const points = (v: number | null) => (v === null ? "—" : `${formatNumber(v, 1)} points`);
  const resolution = s.periods.map(periodName).join(", ");
  return `<section class="panel" id="excursion-panel">${head}
<div class="metrics figures-grid">${metricHtml("MAE moyenne", points(s.adversePoints), "Pire écart contre l’opération")}${metricHtml(
    "MFE moyenne",
    points(s.favourablePoints),
    "Meilleur écart en sa faveur",
  )}${metricHtml("MAE moyenne en R", rText(s.adverseR), countLabel(s.withR, "clôture avec stop ou risque prévu", "clôtures avec stop ou risque prévu"))}${metricHtml(
    "MFE moyenne en R",
    rText(s.favourableR),
    countLabel(s.withR, "clôture avec stop ou risque prévu", "clôtures avec stop ou risque prévu"),
  )}${metricHtml("Efficacité de sortie", percentText(s.efficiency === null ? null : s.efficiency * 100, 0), "Part du meilleur mouvement gardée à la sortie")}</div>
${scatterSvg(s)}
<p class="footnote">${escapeHtml(
    `Mesurées sur les bougies importées (${resolution}) : la bougie de l’ouverture et celle de la clôture comptent entières. Un point ouvre son opération.`,
  )} <span id="scatter-keys">Au clavier, les flèches passent d’un point à l’autre et Entrée ouvre l’opération.</span></p></section>`;
}

/** Keys that move the scatter's focus: to a neighbour in MAE order, or to either end. */
const MOVES: Record<string, (at: number, last: number) => number> = {
  ArrowRight: (at, last) => Math.min(at + 1, last),
  ArrowDown: (at, last) => Math.min(at + 1, last),
  ArrowLeft: (at) => Math.max(at - 1, 0),
  ArrowUp: (at) => Math.max(at - 1, 0),
  Home: () => 0,
  End: (_, last) => last,
};

/** Wires the scatter's points to their operation's detail, and its roving focus. */
export function bindExcursionPanel(body: HTMLElement): void {
  const svg = body.querySelector<SVGSVGElement>("#excursion-panel .excursion-scatter");
  if (!svg) return;
  const pointOf = (target: EventTarget | null) =>
    (target as Element | null)?.closest?.<SVGElement>("[data-trade-id]") ?? null;
  const open = (target: EventTarget | null) => {
    const id = pointOf(target)?.getAttribute("data-trade-id");
    if (id) window.dispatchEvent(new CustomEvent(OPEN_TRADE_EVENT, { detail: { id } }));
  };
  // The focused point becomes the tab stop, however it got the focus (arrow, click, script).
  svg.addEventListener("focusin", (event) => {
    const point = pointOf(event.target);
    if (!point) return;
    for (const other of svg.querySelectorAll<SVGElement>('.scatter-point[tabindex="0"]'))
      if (other !== point) other.setAttribute("tabindex", "-1");
    point.setAttribute("tabindex", "0");
    activeId = point.getAttribute("data-trade-id");
  });
  svg.addEventListener("click", (event) => open(event.target));
  svg.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      open(event.target);
      return;
    }
    const move = MOVES[event.key];
    const point = pointOf(event.target);
    if (!move || !point) return;
    event.preventDefault();
    const all = [...svg.querySelectorAll<SVGElement>(".scatter-point")];
    const next = all[move(all.indexOf(point), all.length - 1)];
    next?.focus();
  });
}

/** The trade list and corrections last measured (null: measure at the next ask). */
let measured: readonly [unknown, unknown] | null = null;

/**
 * Asks for the MAE/MFE of the journal's closes now (histories may have been imported since the
 * view was last shown), then whenever the trade list or the instrument corrections change; the worker measures only the
 * operations whose signature changed. `redraw` runs when results come. Returns the way to stop.
 */
export function followExcursions(redraw: () => void): () => void {
  const stop = onExcursions(redraw);
  const again = () => {
    measured = null;
    measureChanged();
  };
  window.addEventListener(CANDLES_CHANGED, again);
  again();
  return () => {
    stop();
    window.removeEventListener(CANDLES_CHANGED, again);
  };
}

export function measureChanged(state: State = getState()): void {
  const { trades } = state.workspace;
  const corrections = state.workspace.instrumentCorrections;
  if (measured !== null && measured[0] === trades && measured[1] === corrections) return;
  measured = [trades, corrections];
  void refreshExcursions(trades, candleSource(), corrections);
}
