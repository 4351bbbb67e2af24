// The panels of "Mes résultats" drawn from the period's figures, as markup: the headline metrics,
// the contribution by market, the quality of the result and of each close, the drawdown and
// balance, the multiples of R, the breakdown table and the grid of days.
import { stopShareHtml } from "./stop-share";
import { countLabel, escapeHtml, formatNumber, metricHtml } from "../shell/helpers";
import { getState } from "../store/state";
import type { TradeStats } from "../trades/stats";
import { BREAKDOWNS, type BreakdownId, breakdownOf } from "../trades/breakdowns";
import { type Bucket, type PeriodFigures, R_BIN_COUNT, R_BIN_LOW } from "../trades/figures";
import {
  type SortColumn,
  choices,
  durationText,
  line,
  money,
  percentText,
  profitFactorText,
  rText,
} from "./figure-text";
import type { Scope } from "./period-stats";
import { breakdownNote, scopeClockHead, scopeClockMark } from "./clock-mark";

export const DAY_GRID_CAP = 62;

/** Each breakdown's label, by id (the export names its tables with them). */
export const BREAKDOWN_LABELS = Object.fromEntries(BREAKDOWNS.map((b) => [b.id, b.label])) as Record<
  BreakdownId,
  string
>;

export function metricsHtml(stats: TradeStats): string {
  return `<div class="metrics">${metricHtml(
    "Résultat net",
    money(stats.net),
    "Profit et coûts des lignes importées",
    stats.net < 0 ? "negative" : "positive",
  )}${metricHtml("Clôtures", formatNumber(stats.count, 0), `${countLabel(stats.wins, "positive", "positives")} · ${countLabel(stats.losses, "négative", "négatives")} · ${countLabel(stats.breakeven, "nulle", "nulles")}`)}${metricHtml(
    "Taux de réussite",
    `${formatNumber(stats.winRate, 1)} %`,
    "Sur les transactions de sortie",
  )}${metricHtml("Profit factor des sorties", profitFactorText(stats.profitFactor), "Gains nets des sorties / pertes nettes")}</div>`;
}

export function contributionHtml(stats: TradeStats): string {
  // Array.prototype.sort is stable: equal nets keep their order of first appearance.
  const rows = [...stats.bySymbol]
    .sort((a, b) => b[1].net - a[1].net)
    .map(
      ([symbol, s]) =>
        `<tr><td>${escapeHtml(symbol)}</td><td class="numeric">${escapeHtml(formatNumber(s.count, 0))}</td>` +
        `<td class="numeric ${s.net < 0 ? "negative" : "positive"}">${escapeHtml(money(s.net))}</td></tr>`,
    )
    .join("");
  return `<section class="panel"><div class="panel-head"><h2>Contribution par marché</h2><button type="button" class="button compact" id="instrument-groups">Regrouper les symboles</button></div>
<div class="table-wrap"><table><thead><tr><th>Marché</th><th class="numeric">Clôtures</th><th class="numeric">Net</th></tr></thead>
<tbody>${rows}</tbody></table></div></section>`;
}

export function qualityHtml(stats: TradeStats): string {
  return `<section class="panel"><div class="panel-head"><h2>Qualité du résultat</h2></div>
<div class="result-lines">${line("Résultat moyen / clôture", money(stats.average))}${line("Repli maximal du réalisé", money(stats.drawdown))}${line(
    "Commission + swap + frais",
    money(stats.fees),
  )}${line("Coûts sur entrées MT5", money(stats.entryCosts))}${line("Mouvements de fonds", money(stats.cash))}</div>
<p class="footnote">Les frais d’entrée MT5 sont inclus dans le net et la courbe, mais ne sont pas réaffectés aux sorties pour le taux de réussite ou le profit factor.</p></section>`;
}

export function perTradeHtml(figures: PeriodFigures): string {
  const q = figures.quality;
  const tile = (label: string, value: string, caption: string, cls = "") =>
    metricHtml(label, value, caption, cls);
  const sign = (v: number | null) => (v === null ? "" : v < 0 ? "negative" : "positive");
  return `<section class="panel"><div class="panel-head"><h2>Qualité par clôture</h2><small class="muted">Clôtures de la période</small></div>
<div class="metrics figures-grid">${tile("Gain moyen", money(q.averageWin), "Moyenne des clôtures gagnantes", "positive")}${tile(
    "Perte moyenne",
    money(q.averageLoss),
    "Moyenne des clôtures perdantes",
    "negative",
  )}${tile("Ratio gain / perte", q.payoffRatio === null ? "—" : formatNumber(q.payoffRatio, 2), "Gain moyen ÷ perte moyenne")}${tile(
    "Espérance par clôture",
    money(q.expectancy),
    "Résultat moyen des clôtures, hors coûts d’entrée MT5",
    sign(q.expectancy),
  )}${tile("Plus gros gain", money(q.largestWin), "Meilleure clôture")}${tile("Plus grosse perte", money(q.largestLoss), "Pire clôture")}${tile(
    "Série gagnante",
    formatNumber(q.longestWinStreak, 0),
    "Clôtures gagnantes d’affilée, au plus",
  )}${tile("Série perdante", formatNumber(q.longestLossStreak, 0), "Clôtures perdantes d’affilée, au plus")}${tile(
    "Durée moyenne",
    durationText(q.averageHolding),
    `Ouverture → clôture, sur ${countLabel(q.holdingCount, "clôture", "clôtures")} dont le rapport donne l’ouverture`,
  )}</div>
<p class="footnote">Une clôture à 0 interrompt les séries. Les entrées MT5 n’y comptent pas.</p></section>`;
}

export function drawdownHtml(figures: PeriodFigures): string {
  const { stats, balance, recoveryFactor } = figures;
  const pct = balance.drawdownPct === null ? null : balance.drawdownPct * 100;
  const pctTitle =
    balance.values === null
      ? "Solde inconnu : le dépôt initial de chaque compte manque dans les lignes importées."
      : "Chaque résultat est rapporté au solde juste avant lui ; les dépôts et retraits ne comptent ni comme repli ni comme hausse.";
  return `<section class="panel"><div class="panel-head"><h2>Repli et solde</h2></div>
<div class="result-lines">${line("Repli maximal du réalisé", money(stats.drawdown))}${line(
    "Repli maximal en % du solde",
    percentText(pct, 2),
    pctTitle,
  )}${line("Facteur de récupération", recoveryFactor === null ? "—" : formatNumber(recoveryFactor, 2), "Résultat net ÷ repli maximal du réalisé")}${line(
    "Solde en fin de période",
    balance.values === null ? "—" : money(balance.values[balance.values.length - 1]),
  )}</div>
<p class="footnote">${escapeHtml(
    balance.values === null
      ? "Le solde n’est pas connu : importe le rapport avec le dépôt initial pour voir le repli en % et la courbe du solde."
      : "Repli en % : chaque résultat est rapporté au solde juste avant lui ; les dépôts et retraits ne comptent ni comme repli ni comme hausse. Facteur de récupération : résultat net ÷ repli maximal du réalisé.",
  )}</p></section>`;
}

const SORT_HEADERS: ReadonlyArray<readonly [SortColumn, string, boolean]> = [
  ["key", "Catégorie", false],
  ["count", "Clôtures", true],
  ["net", "Net", true],
  ["winRate", "Taux de réussite", true],
  ["profitFactor", "Profit factor", true],
];

function sortValue(bucket: Bucket, column: SortColumn): number | string {
  if (column === "key") return bucket.key;
  const value = column === "" ? 0 : bucket[column];
  return value === null ? -Infinity : value;
}

export function sortedBuckets(buckets: readonly Bucket[], column: SortColumn, descending: boolean): Bucket[] {
  if (column === "") return [...buckets];
  const direction = descending ? -1 : 1;
  return [...buckets].sort((a, b) => {
    const x = sortValue(a, column);
    const y = sortValue(b, column);
    if (typeof x === "string" || typeof y === "string")
      return direction * String(x).localeCompare(String(y), "fr");
    return x === y ? 0 : direction * (x < y ? -1 : 1);
  });
}

export function breakdownHtml(figures: PeriodFigures): string {
  const available = BREAKDOWNS.filter((b) => figures.breakdowns[b.id] !== undefined);
  // A breakdown the period does not offer (no tag on it, say) shows the first one, the instruments.
  const id = available.some((b) => b.id === choices().breakdown) ? choices().breakdown : BREAKDOWNS[0].id;
  const { sort, descending } = choices();
  const options = available
    .map((b) => `<option value="${b.id}"${b.id === id ? " selected" : ""}>${escapeHtml(b.label)}</option>`)
    .join("");
  const rows = sortedBuckets(figures.breakdowns[id] ?? [], sort, descending)
    .map(
      (b) =>
        `<tr><td>${escapeHtml(b.key)}</td><td class="numeric">${escapeHtml(formatNumber(b.count, 0))}</td>` +
        `<td class="numeric ${b.net < 0 ? "negative" : "positive"}">${escapeHtml(money(b.net))}</td>` +
        `<td class="numeric">${escapeHtml(percentText(b.winRate))}</td><td class="numeric">${escapeHtml(profitFactorText(b.profitFactor))}</td></tr>`,
    )
    .join("");
  const headers = SORT_HEADERS.map(([column, text, numeric]) => {
    const active = sort === column;
    const order = active ? (descending ? "descending" : "ascending") : "none";
    return `<th class="${numeric ? "numeric" : ""}" aria-sort="${order}"><button type="button" class="sort" data-sort="${column}">${escapeHtml(text)}${
      active ? (descending ? " ↓" : " ↑") : ""
    }</button></th>`;
  }).join("");
  return `<section class="panel" id="breakdown-panel"><div class="panel-head"><h2>Résultats par catégorie</h2>
<label class="inline-field">Répartition <select id="breakdown-choice" aria-label="Répartition">${options}</select></label></div>
<p class="muted">${escapeHtml(breakdownNote(breakdownOf(id)))} Clôtures, taux de réussite et profit factor portent sur les clôtures ; le net inclut les coûts d’entrée MT5.</p>
<div class="table-wrap"><table class="breakdown"><thead><tr>${headers}</tr></thead><tbody>${rows}</tbody></table></div></section>`;
}

const R_BIN_LABELS = Array.from({ length: R_BIN_COUNT }, (_, b) => {
  const low = R_BIN_LOW + b - 1;
  if (b === 0) return `< ${formatNumber(R_BIN_LOW, 0)}`;
  if (b === R_BIN_COUNT - 1) return `≥ ${formatNumber(low, 0)}`;
  return `${formatNumber(low, 0)} à ${formatNumber(low + 1, 0)}`;
});

function rHistogramSvg(bins: readonly number[]): string {
  const max = Math.max(1, ...bins);
  const width = 56;
  const bars = bins
    .map((count, b) => {
      const h = (count / max) * 110;
      const x = 10 + b * (width + 8);
      const cls = b < 1 - R_BIN_LOW ? "loss" : "gain";
      return (
        `<g class="${cls}"><title>${escapeHtml(`${R_BIN_LABELS[b]} R : ${countLabel(count, "clôture", "clôtures")}`)}</title>` +
        `<rect x="${x}" y="${130 - h}" width="${width}" height="${h}" rx="2"/>` +
        `<text x="${x + width / 2}" y="${124 - h}" text-anchor="middle">${count}</text>` +
        `<text x="${x + width / 2}" y="146" text-anchor="middle">${escapeHtml(R_BIN_LABELS[b] as string)}</text></g>`
      );
    })
    .join("");
  return `<svg class="r-histogram" viewBox="0 0 ${20 + R_BIN_COUNT * (width + 8)} 152" role="img" aria-label="Répartition des clôtures par multiple de R">${bars}</svg>`;
}

export function rHtml(figures: PeriodFigures): string {
  const r = figures.r;
  const lacking = `${countLabel(r.lacking, "clôture", "clôtures")} sans risque prévu`;
  if (r.count === 0) {
    return `<section class="panel"><div class="panel-head"><h2>Multiples de R</h2><small class="muted">${escapeHtml(lacking)}</small></div>
<p class="muted">Aucune clôture de la période n’a de risque prévu. Saisis « Risque prévu » dans le détail d’une opération, ou associe un calcul du calculateur de lot à une opération.</p>${stopShareHtml(r)}</section>`;
  }
  return `<section class="panel"><div class="panel-head"><h2>Multiples de R</h2><small class="muted">${escapeHtml(
    `Sur ${countLabel(r.count, "clôture", "clôtures")} avec risque prévu · ${lacking}`,
  )}</small></div>
<div class="metrics two">${metricHtml("Espérance en R", rText(r.average), "R moyen par clôture : net ÷ risque prévu", r.average !== null && r.average < 0 ? "negative" : "positive")}${metricHtml(
    "R moyen des gains",
    rText(r.averageWin),
    "Clôtures gagnantes",
  )}${metricHtml("R moyen des pertes", rText(r.averageLoss), "Clôtures perdantes")}${metricHtml("Total en R", rText(r.total), "Somme des R de la période")}</div>
${rHistogramSvg(r.bins)}${stopShareHtml(r)}</section>`;
}

export function dayGridHtml(stats: TradeStats): string {
  const days = [...stats.byDay.keys()].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0)).slice(0, DAY_GRID_CAP);
  const cells = days
    .map((day) => {
      const total = stats.byDay.get(day) ?? 0;
      return `<div class="day-cell ${total >= 0 ? "up" : "down"}"><span>${escapeHtml(day)}</span><strong>${escapeHtml(money(total))}</strong></div>`;
    })
    .join("");
  return `<section class="panel"><div class="panel-head"><h2>Résultats par journée</h2><small class="muted">${escapeHtml(scopeClockHead())}</small></div>
<div class="day-grid">${cells}</div></section>`;
}

export function scopeLineHtml(scope: Scope, stats: TradeStats): string {
  const who = scope.key.startsWith("all:")
    ? `Tous les comptes en ${scope.currency} (${scope.accounts.length})`
    : `${scope.accounts[0]?.name ?? ""} · ${scope.currency}`;
  const { periodFrom: from, periodTo: to } = getState().view;
  const period =
    from === "" && to === "" ? "tout l’historique" : `du ${from || "début"} au ${to || "dernier import"}`;
  return `<p class="scope-line muted">${escapeHtml(
    `${who} · ${period} · ${countLabel(stats.count, "clôture", "clôtures")}. Chiffres réalisés, tirés des lignes importées ; dates à l’${scopeClockMark(scope)}.`,
  )}</p>`;
}
