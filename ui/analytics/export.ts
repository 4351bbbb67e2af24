// The results as a CSV file: a summary, then one table per breakdown, the R distribution and the
// days, separated by empty lines. Same cells as the journal's export (../shell/csv-fr): numbers a
// French spreadsheet reads as numbers, amounts rounded to the cent, texts quoted and defused.
import type { BreakdownId, PeriodFigures } from "../trades/figures";
import { R_BIN_COUNT, R_BIN_LOW } from "../trades/figures";
import type { Scope } from "./period-stats";
import { getState } from "../store/state";
import { csvDate, csvFile, csvLine, csvNumber, csvText } from "../shell/csv-fr";

export const FIGURES_CSV_NAME = "qel-resultats.csv";
export const FIGURES_CSV_TYPE = "text/csv;charset=utf-8";

/** Whole counts. */
const count = (value: unknown) => csvNumber(value, 0);
/** Amounts, to the cent. */
const money = (value: unknown) => csvNumber(value, 2);
/** Ratios and percentages: two decimals; a profit factor without loss reads "Sans perte". */
const ratio = (value: unknown) => (value === Infinity ? csvText("Sans perte") : csvNumber(value, 2));

const row = (...cells: string[]) => csvLine(cells);
const summary = (label: string, cell: string) => row(csvText(label), cell);

export function figuresCsvText(
  figures: PeriodFigures,
  scope: Scope,
  labels: Record<BreakdownId, string>,
): string {
  const { stats, quality: q, balance, r } = figures;
  const { periodFrom, periodTo } = getState().view;
  const who = scope.key.startsWith("all:")
    ? `Tous les comptes ${scope.currency}`
    : (scope.accounts[0]?.name ?? "");
  const lines: string[] = [
    row(csvText("Résumé"), csvText("Valeur")),
    summary("Périmètre", csvText(who)),
    summary("Devise", csvText(scope.currency)),
    summary("Du", csvDate(periodFrom)),
    summary("Au", csvDate(periodTo)),
    summary("Résultat net", money(stats.net)),
    summary("Clôtures", count(stats.count)),
    summary("Positives", count(stats.wins)),
    summary("Négatives", count(stats.losses)),
    summary("Nulles", count(stats.breakeven)),
    summary("Taux de réussite (%)", ratio(stats.winRate)),
    summary("Profit factor des sorties", ratio(stats.profitFactor)),
    summary("Résultat moyen / clôture", money(stats.average)),
    summary("Gain moyen", money(q.averageWin)),
    summary("Perte moyenne", money(q.averageLoss)),
    summary("Ratio gain / perte", ratio(q.payoffRatio)),
    summary("Espérance par clôture", money(q.expectancy)),
    summary("Plus gros gain", money(q.largestWin)),
    summary("Plus grosse perte", money(q.largestLoss)),
    summary("Série gagnante la plus longue", count(q.longestWinStreak)),
    summary("Série perdante la plus longue", count(q.longestLossStreak)),
    summary("Durée moyenne de détention (s)", count(q.averageHolding)),
    summary("Repli maximal du réalisé", money(stats.drawdown)),
    summary(
      "Repli maximal en % du solde",
      ratio(balance.drawdownPct === null ? null : balance.drawdownPct * 100),
    ),
    summary("Facteur de récupération", ratio(figures.recoveryFactor)),
    summary("Commission + swap + frais", money(stats.fees)),
    summary("Coûts sur entrées MT5", money(stats.entryCosts)),
    summary("Mouvements de fonds", money(stats.cash)),
    summary("Clôtures avec risque prévu", count(r.count)),
    summary("Clôtures sans risque prévu", count(r.lacking)),
    summary("Espérance en R", ratio(r.average)),
  ];
  for (const [id, buckets] of Object.entries(figures.breakdowns) as [
    BreakdownId,
    PeriodFigures["breakdowns"]["symbol"],
  ][]) {
    lines.push(
      "",
      row(
        ...[
          `Par ${labels[id].toLowerCase()}`,
          "Clôtures",
          "Net",
          "Taux de réussite (%)",
          "Profit factor",
        ].map(csvText),
      ),
    );
    for (const b of buckets ?? [])
      lines.push(row(csvText(b.key), count(b.count), money(b.net), ratio(b.winRate), ratio(b.profitFactor)));
  }
  lines.push("", row(...["Multiple de R (à partir de)", "Jusqu’à", "Clôtures"].map(csvText)));
  for (let b = 0; b < R_BIN_COUNT; b++) {
    lines.push(
      row(
        b === 0 ? "" : count(R_BIN_LOW + b - 1),
        b === R_BIN_COUNT - 1 ? "" : count(R_BIN_LOW + b),
        count(r.bins[b]),
      ),
    );
  }
  lines.push("", row(csvText("Jour"), csvText("Net")));
  for (const [day, net] of stats.byDay) lines.push(row(csvDate(day), money(net)));
  return csvFile(lines);
}
