// The figures that MetaTrader's own summary prints and the other panels leave out: gross profit
// and loss, the share of losing closes, the absolute drawdown, the streaks with their amounts,
// the average runs and a Sharpe ratio; and the returns of each month and year in % of the balance.
import { countLabel, escapeHtml, formatNumber } from "../shell/helpers";
import type { PeriodFigures, PeriodReturns } from "../trades/figures";
import { line, money, percentText } from "./figure-text";

const MONTHS = [
  "Janv.",
  "Févr.",
  "Mars",
  "Avr.",
  "Mai",
  "Juin",
  "Juil.",
  "Août",
  "Sept.",
  "Oct.",
  "Nov.",
  "Déc.",
];

/** "3 clôtures · 120,00 €": a run's length and its sum. */
function runText(count: number, amount: number): string {
  return count === 0 ? "—" : `${countLabel(count, "clôture", "clôtures")} · ${money(amount)}`;
}

export function statementFiguresHtml(figures: PeriodFigures): string {
  const q = figures.quality;
  const best = q.bestRun;
  const worst = q.worstRun;
  return `<section class="panel" id="statement-figures"><div class="panel-head"><h2>Comme le relevé MetaTrader</h2><small class="muted">Clôtures de la période</small></div>
<div class="result-lines">${line("Profit brut", money(q.grossProfit), "Somme des clôtures gagnantes")}${line(
    "Perte brute",
    money(-q.grossLoss),
    "Somme des clôtures perdantes",
  )}${line("Part des clôtures perdantes", percentText(q.lossShare, 1))}${line(
    "Repli absolu",
    money(q.absoluteDrawdown),
    "Plus bas du résultat réalisé sous son point de départ",
  )}${line("Plus longue série gagnante", runText(q.longestWinStreak, q.longestWinAmount))}${line(
    "Plus longue série perdante",
    runText(q.longestLossStreak, q.longestLossAmount),
  )}${line("Gain consécutif maximal", best === null ? "—" : runText(best.count, best.amount))}${line(
    "Perte consécutive maximale",
    worst === null ? "—" : runText(worst.count, worst.amount),
  )}${line("Série gagnante moyenne", q.averageWinRun === null ? "—" : formatNumber(q.averageWinRun, 1))}${line(
    "Série perdante moyenne",
    q.averageLossRun === null ? "—" : formatNumber(q.averageLossRun, 1),
  )}${line("Ratio de Sharpe", q.sharpe === null ? "—" : formatNumber(q.sharpe, 2))}</div>
<p class="footnote">Ratio de Sharpe : moyenne des rendements des clôtures (résultat ÷ solde juste avant) divisée par leur écart type, sans annualisation ni taux sans risque ; il faut un solde connu et au moins deux clôtures. Une clôture à 0 interrompt les séries.</p></section>`;
}

function returnCell(value: number | undefined): string {
  if (value === undefined) return `<td class="numeric muted">—</td>`;
  const cls = value < 0 ? "negative" : "positive";
  return `<td class="numeric ${cls}">${escapeHtml(percentText(value, 2))}</td>`;
}

function returnsTable(returns: PeriodReturns): string {
  const months = new Map(returns.months);
  const rows = returns.years
    .map(([year, total]) => {
      const cells = MONTHS.map((_, m) => returnCell(months.get(`${year}-${String(m + 1).padStart(2, "0")}`)));
      return `<tr><th scope="row">${escapeHtml(year)}</th>${cells.join("")}${returnCell(total)}</tr>`;
    })
    .join("");
  const head = MONTHS.map((name) => `<th class="numeric">${name}</th>`).join("");
  return `<div class="table-wrap"><table class="returns-table"><thead><tr><th>Année</th>${head}<th class="numeric">Année</th></tr></thead><tbody>${rows}</tbody></table></div>`;
}

export function returnsHtml(figures: PeriodFigures): string {
  const body =
    figures.returns === null
      ? `<p class="muted">Le solde n’est pas connu : importe le rapport avec le dépôt initial (ou indique le solde de départ du compte) pour voir les rendements.</p>`
      : returnsTable(figures.returns);
  return `<section class="panel" id="period-returns"><div class="panel-head"><h2>Rendements mensuels et annuels</h2><small class="muted">En % du solde</small></div>
${body}
<p class="footnote">Chaque résultat est rapporté au solde juste avant lui et les rendements se composent sur le mois et l’année : les dépôts et retraits ne sont pas des rendements.</p></section>`;
}
