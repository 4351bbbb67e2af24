// "Mes résultats": the realised result of the selected account over the chosen period, computed
// from the imported operations at each drawing; nothing here is stored.
import {
  emptyStateHtml,
  escapeHtml,
  formatAccountMoney,
  formatNumber,
  linkButtonHtml,
  metricHtml,
} from "../shell/helpers";
import { accountCurrency, currentWorkspace } from "../store/workspace";
import { bindPeriodToolbar, noAccountStateHtml, periodToolbarHtml } from "../trades/period";
import type { TradeStats } from "../journal/stats";
import { viewState } from "../trades/period";
import { curveBounds, curvePoints } from "./curve";
import { periodStats } from "./period-stats";

export const DAY_GRID_CAP = 62;

function profitFactorText(value: number | null): string {
  if (value === null) return "—";
  if (value === Infinity) return "Sans perte";
  return formatNumber(value, 2);
}

function metricsHtml(stats: TradeStats): string {
  return `<div class="metrics">${metricHtml(
    "Résultat net",
    formatAccountMoney(stats.net),
    "Profit et coûts des lignes importées",
    stats.net < 0 ? "negative" : "positive",
  )}${metricHtml("Clôtures", formatNumber(stats.count, 0), `${stats.wins} positives · ${stats.losses} négatives · ${stats.breakeven} nulles`)}${metricHtml(
    "Taux de réussite",
    `${formatNumber(stats.winRate, 1)} %`,
    "Sur les transactions de sortie",
  )}${metricHtml("Profit factor des sorties", profitFactorText(stats.profitFactor), "Gains nets des sorties / pertes nettes")}</div>`;
}

/**
 * The curve drawing. Its two point lists are left out of the markup and set on the elements
 * afterwards (setCurvePoints): with many operations they are megabytes of text that the HTML
 * parser need not read.
 */
export function curveSvg(stats: TradeStats, low: number, high: number): string {
  const dates = stats.curveDates;
  const first = dates[0]?.slice(0, 10) ?? "";
  const last = dates[dates.length - 1]?.slice(0, 10) ?? "";
  const grid = [40, 125, 210]
    .map((y) => `<line x1="40" y1="${y}" x2="900" y2="${y}" stroke="#27313a" stroke-dasharray="4 6"/>`)
    .join("");
  const label = (x: number, y: number, text: string, end = false) =>
    `<text x="${x}" y="${y}" fill="#909ca7" font-size="11"${end ? ' text-anchor="end"' : ""}>${escapeHtml(text)}</text>`;
  return (
    `<svg class="equity-chart" viewBox="0 0 940 250" role="img" aria-label="${escapeHtml(
      `Résultat réalisé cumulé : ${formatAccountMoney(stats.net)}`,
    )}">` +
    '<defs><linearGradient id="area" x1="0" y1="0" x2="0" y2="1">' +
    '<stop offset="0" stop-color="#d5b36f" stop-opacity="0.2"/><stop offset="1" stop-color="#d5b36f" stop-opacity="0"/>' +
    "</linearGradient></defs>" +
    grid +
    '<polygon fill="url(#area)"/>' +
    '<polyline fill="none" stroke="#d5b36f" stroke-width="2.4"/>' +
    label(40, 245, first) +
    label(900, 245, last, true) +
    label(45, 28, `Max. ${formatAccountMoney(high)} · Min. ${formatAccountMoney(low)}`) +
    "</svg>"
  );
}

/** Curves of more points than this get their point lists just after the rest of the view is shown. */
export const LARGE_CURVE_POINTS = 20_000;

function setCurvePoints(svg: Element, stats: TradeStats, low: number, high: number): void {
  const points = curvePoints(stats.curveValues, low, high);
  svg.querySelector("polyline")?.setAttribute("points", points);
  svg.querySelector("polygon")?.setAttribute("points", `40,225 ${points} 900,225`);
}

/**
 * Writing and reading back the exact point lists of a long curve takes longer than the rest of
 * the view: the figures are shown first and the curve in the task after that frame. Both lists
 * are set in the same task, so the drawing is painted once. A drawing replaced in the meantime is
 * left alone.
 */
function setCurvePointsAfterFrame(svg: Element, stats: TradeStats, low: number, high: number): void {
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (svg.isConnected) setCurvePoints(svg, stats, low, high);
    }, 0),
  );
}

/**
 * The last figures drawn, with what they were computed from. Workspaces are replaced, never
 * changed in place, so the same workspace, trade list, account and period give the same figures.
 */
let drawn: {
  workspace: object;
  trades: object;
  length: number;
  account: string;
  from: string;
  to: string;
  stats: TradeStats;
  low: number;
  high: number;
} | null = null;

function currentStats(): { stats: TradeStats; low: number; high: number } {
  const { trades, selectedAccount } = currentWorkspace;
  if (
    drawn === null ||
    drawn.workspace !== currentWorkspace ||
    drawn.trades !== trades ||
    drawn.length !== trades.length ||
    drawn.account !== selectedAccount ||
    drawn.from !== viewState.periodFrom ||
    drawn.to !== viewState.periodTo
  ) {
    const stats = periodStats();
    drawn = {
      workspace: currentWorkspace,
      trades,
      length: trades.length,
      account: selectedAccount,
      from: viewState.periodFrom,
      to: viewState.periodTo,
      stats,
      ...curveBounds(stats.curveValues),
    };
  }
  return drawn;
}

/** The drawing on the page, its markup and the figures it shows. */
const CURVE_MARKUP = new WeakMap<Element, { markup: string; stats: TradeStats }>();

function contributionHtml(stats: TradeStats): string {
  // Array.prototype.sort is stable: equal nets keep their order of first appearance.
  const rows = [...stats.bySymbol]
    .sort((a, b) => b[1].net - a[1].net)
    .map(
      ([symbol, s]) =>
        `<tr><td>${escapeHtml(symbol)}</td><td class="numeric">${escapeHtml(formatNumber(s.count, 0))}</td>` +
        `<td class="numeric ${s.net < 0 ? "negative" : "positive"}">${escapeHtml(formatAccountMoney(s.net))}</td></tr>`,
    )
    .join("");
  return `<section class="panel"><div class="panel-head"><h2>Contribution par marché</h2></div>
<div class="table-wrap"><table><thead><tr><th>Marché</th><th class="numeric">Clôtures</th><th class="numeric">Net</th></tr></thead>
<tbody>${rows}</tbody></table></div></section>`;
}

function qualityHtml(stats: TradeStats): string {
  const line = (label: string, value: number | null) =>
    `<div><span>${escapeHtml(label)}</span><strong>${escapeHtml(formatAccountMoney(value))}</strong></div>`;
  return `<section class="panel"><div class="panel-head"><h2>Qualité du résultat</h2></div>
<div class="result-lines">${line("Résultat moyen / clôture", stats.average)}${line("Repli maximal du réalisé", stats.drawdown)}${line(
    "Commission + swap + frais",
    stats.fees,
  )}${line("Coûts sur entrées MT5", stats.entryCosts)}${line("Mouvements de fonds", stats.cash)}</div>
<p class="footnote">Les frais d’entrée MT5 sont inclus dans le net et la courbe, mais ne sont pas réaffectés aux sorties pour le taux de réussite ou le profit factor.</p></section>`;
}

function dayGridHtml(stats: TradeStats): string {
  const days = [...stats.byDay.keys()].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0)).slice(0, DAY_GRID_CAP);
  const cells = days
    .map((day) => {
      const total = stats.byDay.get(day) ?? 0;
      return `<div class="day-cell ${total >= 0 ? "up" : "down"}"><span>${escapeHtml(day)}</span><strong>${escapeHtml(
        formatAccountMoney(total),
      )}</strong></div>`;
    })
    .join("");
  return `<section class="panel"><div class="panel-head"><h2>Résultats par journée</h2><small class="muted">Heure du rapport</small></div>
<div class="day-grid">${cells}</div></section>`;
}

export function renderAnalytics(): void {
  const body = document.getElementById("page-body");
  if (!body) return;
  if (currentWorkspace.accounts.length === 0) {
    body.innerHTML = noAccountStateHtml();
    return;
  }
  const { stats, low, high } = currentStats();
  let content: string;
  let markup = "";
  if (stats.count === 0) {
    content = emptyStateHtml(
      "Les résultats apparaîtront après ton premier import",
      "Choisis une période qui contient des clôtures, ou importe un rapport de compte.",
      linkButtonHtml("journal", "Ouvrir le journal", true),
    );
  } else {
    markup = curveSvg(stats, low, high);
    content =
      metricsHtml(stats) +
      `<section class="panel"><div class="panel-head"><h2>Courbe du résultat réalisé</h2><span class="badge neutral">${escapeHtml(
        accountCurrency(),
      )} · hors dépôts</span></div>
<p class="muted">Cumul des profits et coûts importés. Cette courbe ne représente pas l’equity en temps réel.</p>${markup}</section>` +
      `<div class="two-columns">${contributionHtml(stats)}${qualityHtml(stats)}</div>` +
      dayGridHtml(stats);
  }
  // A drawing of the same figures as the one on the page is kept rather than built again: its
  // point lists are megabytes of text to read back into points.
  const previous = body.querySelector("svg.equity-chart");
  const previousCurve = previous ? CURVE_MARKUP.get(previous) : undefined;
  const keep = previous !== null && previousCurve !== undefined && previousCurve.markup === markup && previousCurve.stats === stats;
  if (keep) previous.remove();
  body.innerHTML = periodToolbarHtml() + content;
  const fresh = markup === "" ? null : body.querySelector("svg.equity-chart");
  if (fresh && keep) {
    fresh.replaceWith(previous);
  } else if (fresh) {
    CURVE_MARKUP.set(fresh, { markup, stats });
    if (stats.curveValues.length > LARGE_CURVE_POINTS) setCurvePointsAfterFrame(fresh, stats, low, high);
    else setCurvePoints(fresh, stats, low, high);
  }
  bindPeriodToolbar(renderAnalytics);
}
