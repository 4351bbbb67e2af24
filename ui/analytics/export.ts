// The results as a CSV file: a summary, then one table per breakdown, the R distribution and the
// days, separated by empty lines. Same cell rules as the journal's export: semicolons, every value
// quoted, values a spreadsheet would run as a formula defused with a leading apostrophe, CR LF,
// UTF-8 with a byte-order mark.
import type { BreakdownId, PeriodFigures } from "../trades/figures";
import { R_BIN_COUNT, R_BIN_LOW } from "../trades/figures";
import type { Scope } from "./period-stats";
import { getState } from "../store/state";

export const FIGURES_CSV_NAME = "qel-resultats.csv";
export const FIGURES_CSV_TYPE = "text/csv;charset=utf-8";

function cell(value: unknown): string {
  let text = value === null || value === undefined ? "" : value === Infinity ? "Sans perte" : String(value);
  const first = text.charAt(0);
  if (first === "=" || first === "+" || first === "@" || first === "-") text = "'" + text;
  return '"' + text.replaceAll('"', '""') + '"';
}

const row = (...values: unknown[]) => values.map(cell).join(";");

export function figuresCsvText(figures: PeriodFigures, scope: Scope, labels: Record<BreakdownId, string>): string {
  const { stats, quality: q, balance, r } = figures;
  const { periodFrom, periodTo } = getState().view;
  const who = scope.key.startsWith("all:") ? `Tous les comptes ${scope.currency}` : (scope.accounts[0]?.name ?? "");
  const lines: string[] = [
    row("Résumé", "Valeur"),
    row("Périmètre", who),
    row("Devise", scope.currency),
    row("Du", periodFrom),
    row("Au", periodTo),
    row("Résultat net", stats.net),
    row("Clôtures", stats.count),
    row("Positives", stats.wins),
    row("Négatives", stats.losses),
    row("Nulles", stats.breakeven),
    row("Taux de réussite (%)", stats.winRate),
    row("Profit factor des sorties", stats.profitFactor),
    row("Résultat moyen / clôture", stats.average),
    row("Gain moyen", q.averageWin),
    row("Perte moyenne", q.averageLoss),
    row("Ratio gain / perte", q.payoffRatio),
    row("Espérance par clôture", q.expectancy),
    row("Plus gros gain", q.largestWin),
    row("Plus grosse perte", q.largestLoss),
    row("Série gagnante la plus longue", q.longestWinStreak),
    row("Série perdante la plus longue", q.longestLossStreak),
    row("Durée moyenne de détention (s)", q.averageHolding),
    row("Repli maximal du réalisé", stats.drawdown),
    row("Repli maximal en % du solde", balance.drawdownPct === null ? null : balance.drawdownPct * 100),
    row("Facteur de récupération", figures.recoveryFactor),
    row("Commission + swap + frais", stats.fees),
    row("Coûts sur entrées MT5", stats.entryCosts),
    row("Mouvements de fonds", stats.cash),
    row("Clôtures avec risque prévu", r.count),
    row("Clôtures sans risque prévu", r.lacking),
    row("Espérance en R", r.average),
  ];
  for (const [id, buckets] of Object.entries(figures.breakdowns) as [BreakdownId, PeriodFigures["breakdowns"]["symbol"]][]) {
    lines.push("", row(`Par ${labels[id].toLowerCase()}`, "Clôtures", "Net", "Taux de réussite (%)", "Profit factor"));
    for (const b of buckets ?? []) lines.push(row(b.key, b.count, b.net, b.winRate, b.profitFactor));
  }
  lines.push("", row("Multiple de R (à partir de)", "Jusqu’à", "Clôtures"));
  for (let b = 0; b < R_BIN_COUNT; b++) {
    lines.push(row(b === 0 ? "" : R_BIN_LOW + b - 1, b === R_BIN_COUNT - 1 ? "" : R_BIN_LOW + b, r.bins[b]));
  }
  lines.push("", row("Jour", "Net"));
  for (const [day, net] of stats.byDay) lines.push(row(day, net));
  return "\ufeff" + lines.join("\r\n");
}
