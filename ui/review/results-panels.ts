// The review panels of "Mes résultats": where each account stands against its limits (with the
// days that broke one), the playbooks' results with every rule followed against a rule broken,
// and the cost of each mistake. Drawn from the scope and period shown.
import "./review.css";
import { countLabel, escapeHtml, formatMoney, formatNumber } from "../shell/helpers";
import { spokenDate } from "../shell/date-text";
import { selector } from "../store/select";
import { inPeriod } from "../trades/period";
import type { State } from "../store/state";
import { limitsOf, mistakesOf, playbooksOf } from "../store/review-record";
import type { Account, Currency, Trade } from "../store/workspace";
import type { LimitStanding } from "./limits";
import { breachSentence } from "./limit-text";
import { type Group, mistakeOutcomes, playbookOutcomes } from "./outcomes";
import { accountStanding } from "./standing";

export interface ReviewScope {
  currency: Currency;
  accounts: readonly Account[];
}

/** What the panels are drawn from, for the view to know when to draw them again. */
export function reviewInputs(state: State): readonly unknown[] {
  return [state.workspace.playbooks, state.workspace.mistakes, state.workspace.days];
}

// Only operations linked to a playbook or carrying a mistake count in these panels: they are
// picked once per trade list, so a period change walks them alone.
const reviewedTrades = selector(
  (state: State) => [state.workspace.trades] as const,
  ([trades]): Trade[] =>
    trades.filter(
      (t) =>
        t.kind !== "cash" &&
        (typeof t.playbook === "string" || (Array.isArray(t.mistakes) && t.mistakes.length > 0)),
    ),
);

const periodTrades = selector(
  (state: State) => [reviewedTrades(state), state.view.periodFrom, state.view.periodTo] as const,
  ([trades, from, to]): Trade[] => trades.filter((t) => inPeriod(t.closedAt, from, to)),
);

function signed(value: number, currency: Currency): string {
  return `<span class="${value < 0 ? "negative" : value > 0 ? "positive" : ""}">${escapeHtml(formatMoney(value, currency))}</span>`;
}

function rate(group: Group): string {
  return group.count === 0 ? "—" : `${formatNumber((group.wins / group.count) * 100, 1)} %`;
}

function row(label: string, limit: string, now: string, state: string, broken: boolean): string {
  return `<tr><td>${escapeHtml(label)}</td><td class="numeric">${limit}</td><td class="numeric">${now}</td><td><span class="badge ${
    broken ? "negative" : "positive"
  }">${escapeHtml(state)}</span></td></tr>`;
}

function standingRows(account: Account, s: LimitStanding): string {
  const limits = limitsOf(account);
  if (!limits) return "";
  const c = account.currency;
  const m = (v: number) => escapeHtml(formatMoney(v, c));
  const rows: string[] = [];
  const dailyBroken = s.brokenDays.filter((d) => d.breaches.includes("daily")).length;
  if (limits.dailyLoss !== null)
    rows.push(
      row(
        "Perte journalière maximale",
        m(limits.dailyLoss),
        `Pire journée : ${signed(s.worstDay, c)}`,
        dailyBroken > 0 ? `Atteinte ${dailyBroken} fois` : "Respectée",
        dailyBroken > 0,
      ),
    );
  if (limits.maxDrawdown !== null) {
    const drawdownBroken = s.brokenDays.some((d) => d.breaches.includes("drawdown"));
    const mode = limits.drawdownMode === "trailing" ? "depuis le plus haut" : "depuis le départ";
    rows.push(
      row(
        `Repli maximal (${mode})`,
        m(limits.maxDrawdown),
        `Plancher ${signed(s.floor ?? 0, c)} · marge ${signed(s.drawdownRoom ?? 0, c)}`,
        drawdownBroken ? "Atteint" : "Respecté",
        drawdownBroken,
      ),
    );
  }
  if (limits.profitTarget !== null) {
    const reached = s.targetReachedOn !== "";
    rows.push(
      row(
        "Objectif de profit",
        m(limits.profitTarget),
        `Réalisé ${signed(s.total, c)}${reached ? "" : ` · reste ${m(Math.max(0, limits.profitTarget - s.total))}`}`,
        reached ? `Atteint le ${s.targetReachedOn.split("-").reverse().join("/")}` : "En cours",
        false,
      ),
    );
  }
  if (limits.minTradingDays !== null) {
    const done = s.tradingDays >= limits.minTradingDays;
    rows.push(
      row(
        "Jours de trading minimum",
        escapeHtml(formatNumber(limits.minTradingDays, 0)),
        escapeHtml(countLabel(s.tradingDays, "jour tradé", "jours tradés")),
        done ? "Atteint" : `Encore ${countLabel(limits.minTradingDays - s.tradingDays, "jour", "jours")}`,
        false,
      ),
    );
  }
  return rows.join("");
}

function limitsPanelHtml(scope: ReviewScope, state: State): string {
  const parts: string[] = [];
  for (const account of scope.accounts) {
    const standing = accountStanding(account.id, state);
    if (!standing) continue;
    const broken = standing.brokenDays
      .slice()
      .reverse()
      .map(
        (d) =>
          `<li><button type="button" class="link-button" data-day-page="${d.day}">${escapeHtml(spokenDate(d.day))}</button> · ${escapeHtml(
            breachSentence(d.breaches),
          )} · pire moment ${signed(d.worst, account.currency)}</li>`,
      )
      .join("");
    parts.push(`${scope.accounts.length > 1 ? `<h3>${escapeHtml(account.name)}</h3>` : ""}
<div class="table-wrap"><table class="limits"><thead><tr><th>Limite</th><th class="numeric">Fixée</th><th class="numeric">Situation</th><th>État</th></tr></thead>
<tbody>${standingRows(account, standing)}</tbody></table></div>
${broken ? `<p><strong>Jours qui ont atteint une limite</strong></p><ul class="broken-days">${broken}</ul>` : ""}`);
  }
  if (parts.length === 0) return "";
  return `<section class="panel" id="limits-panel"><div class="panel-head"><h2>Limites du compte</h2><span class="muted">Tout l’historique du compte</span></div>
<p class="muted">Résultats réalisés (clôtures et coûts d’entrée, hors dépôts), à l’heure du rapport. Une limite est atteinte dès que la perte l’égale.</p>
${parts.join("")}</section>`;
}

function playbooksPanelHtml(trades: readonly Trade[], state: State, currency: Currency): string {
  const lines = playbookOutcomes(trades, playbooksOf(state.workspace));
  if (lines.length === 0) return "";
  const cells = (g: Group) =>
    `<td class="numeric">${escapeHtml(formatNumber(g.count, 0))}</td><td class="numeric">${signed(g.net, currency)}</td><td class="numeric">${escapeHtml(rate(g))}</td>`;
  const rows = lines
    .map(
      (l) =>
        `<tr><td>${escapeHtml(l.name)}</td><td class="numeric">${escapeHtml(formatNumber(l.rules, 0))}</td>${cells(l.followed)}${cells(l.broken)}</tr>`,
    )
    .join("");
  return `<section class="panel" id="playbook-panel"><div class="panel-head"><h2>Playbooks : règles suivies ou non</h2></div>
<p class="muted">Opérations de la période liées à un playbook : toutes ses règles cochées, ou au moins une non cochée.</p>
<div class="table-wrap"><table class="playbook-outcomes"><thead><tr><th rowspan="2">Playbook</th><th rowspan="2" class="numeric">Règles</th><th colspan="3">Toutes suivies</th><th colspan="3">Au moins une enfreinte</th></tr>
<tr><th class="numeric">Clôtures</th><th class="numeric">Net</th><th class="numeric">Réussite</th><th class="numeric">Clôtures</th><th class="numeric">Net</th><th class="numeric">Réussite</th></tr></thead>
<tbody>${rows}</tbody></table></div></section>`;
}

function mistakesPanelHtml(trades: readonly Trade[], state: State, currency: Currency): string {
  const lines = mistakeOutcomes(trades, mistakesOf(state.workspace));
  if (lines.length === 0) return "";
  const rows = lines
    .map(
      (l) =>
        `<tr><td>${escapeHtml(l.name)}</td><td class="numeric">${escapeHtml(formatNumber(l.count, 0))}</td><td class="numeric">${signed(l.net, currency)}</td></tr>`,
    )
    .join("");
  return `<section class="panel" id="mistake-panel"><div class="panel-head"><h2>Coût des erreurs</h2></div>
<p class="muted">Net des opérations de la période qui portent chaque erreur ; une opération compte sous chacune de ses erreurs.</p>
<div class="table-wrap"><table class="mistake-costs"><thead><tr><th>Erreur</th><th class="numeric">Clôtures</th><th class="numeric">Net</th></tr></thead>
<tbody>${rows}</tbody></table></div></section>`;
}

/** The panels for the scope shown, or "" when there is nothing to show. */
export function reviewPanelsHtml(scope: ReviewScope, state: State): string {
  const ids = new Set(scope.accounts.map((a) => a.id));
  const trades = periodTrades(state).filter((t) => ids.has(t.accountId));
  const side =
    playbooksPanelHtml(trades, state, scope.currency) + mistakesPanelHtml(trades, state, scope.currency);
  return limitsPanelHtml(scope, state) + side;
}
