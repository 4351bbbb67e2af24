// "Mes résultats": the realised result of the selected account (or of every account of one
// currency) over the chosen period, computed from the imported operations at each drawing;
// nothing here is stored.
import "./analytics.css";
import {
  buttonHtml,
  countLabel,
  downloadFile,
  emptyStateHtml,
  escapeHtml,
  formatMoney,
  formatNumber,
  linkButtonHtml,
  metricHtml,
  setPageActions,
} from "../shell/helpers";
import { selector } from "../store/select";
import { type ResultsChoices, type State, dispatch, getState } from "../store/state";
import { setPeriod, setResultsChoices, setResultsScope } from "../store/view-edits";
import { type DateBounds, dateBounds, noAccountStateHtml } from "../trades/period";
import { bindPeriodToolbar, periodChanged, periodToolbarHtml, updatePeriodToolbar } from "../shell/period-toolbar";
import type { View } from "../shell/view";
import { monthTitle } from "../shell/date-text";
import type { TradeStats } from "../trades/stats";
import { BREAKDOWNS, type BreakdownId, breakdownOf } from "../trades/breakdowns";
import { type Bucket, type FiguresTimeline, type PeriodFigures, R_BIN_COUNT, R_BIN_LOW, monthDays } from "../trades/figures";
import { CURVE } from "../chart/layout";
import { type CurveDrawing, balanceDrawing, curveSvg, realisedDrawing } from "./curve";
import { type Scope, currentFigures, currentScope, prefetchOtherScopes, scopeTimeline, sharedCurrencies } from "./period-stats";
import { FIGURES_CSV_NAME, FIGURES_CSV_TYPE, figuresCsvText } from "./export";

export const DAY_GRID_CAP = 62;

/** Each breakdown's label, by id (the export names its tables with them). */
export const BREAKDOWN_LABELS = Object.fromEntries(BREAKDOWNS.map((b) => [b.id, b.label])) as Record<BreakdownId, string>;

export type SortColumn = "" | "key" | "count" | "net" | "winRate" | "profitFactor";

/** The results view's choices that are not figures (breakdown, sort, curve, month). */
function choices(): ResultsChoices & { breakdown: BreakdownId; sort: SortColumn } {
  return getState().view.results as ResultsChoices & { breakdown: BreakdownId; sort: SortColumn };
}

/** The currency of the scope shown, which every amount of the view is written in. */
const scopeCurrency = selector(
  (state: State) => [state.workspace.accounts, state.workspace.selectedAccount, state.view.pendingAccount, state.view.allOf] as const,
  (_inputs, _last, state): string => currentScope(state).currency,
);
const money = (value: unknown) => formatMoney(value, scopeCurrency());

export function profitFactorText(value: number | null): string {
  if (value === null) return "—";
  if (value === Infinity) return "Sans perte";
  return formatNumber(value, 2);
}

function percentText(value: number | null, digits = 1): string {
  return value === null ? "—" : `${formatNumber(value, digits)} %`;
}

function rText(value: number | null): string {
  return value === null ? "—" : `${formatNumber(value, 2)} R`;
}

/** "2 h 05 min", "3 j 4 h", "45 s". */
export function durationText(seconds: number | null): string {
  if (seconds === null || !Number.isFinite(seconds)) return "—";
  const s = Math.round(seconds);
  if (s < 60) return `${s} s`;
  const minutes = Math.floor(s / 60);
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} h ${String(minutes % 60).padStart(2, "0")} min`;
  return `${Math.floor(hours / 24)} j ${hours % 24} h`;
}

function metricsHtml(stats: TradeStats): string {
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

// ---------------------------------------------------------------------------------------------
// Curve

/** The page width the last column count was measured at, and that count. */
let measuredColumns: { window: number; ratio: number; columns: number } | null = null;

/** Pixel columns of the drawing: never fewer than the screen gives it, so reducing the curve
 * to them draws the same pixels. Measured again only when the window's width or pixel ratio
 * changes: reading the page's width makes the browser lay out a page a change has just made
 * stale. */
function drawingColumns(): number {
  const ratio = globalThis.devicePixelRatio || 1;
  const viewport = globalThis.innerWidth;
  if (measuredColumns !== null && measuredColumns.window === viewport && measuredColumns.ratio === ratio) return measuredColumns.columns;
  const width = document.getElementById("page-body")?.clientWidth ?? 0;
  const columns = width > 0 ? Math.ceil(Math.max(width, CURVE.width) * ratio) : 2 * CURVE.width;
  if (width > 0) measuredColumns = { window: viewport, ratio, columns };
  return columns;
}

/** The drawing each curve element on the page shows. */
const SHOWN_DRAWING = new WeakMap<Element, CurveDrawing>();

function curvePanelHtml(figures: PeriodFigures, scope: Scope, drawing: CurveDrawing, placeholder: boolean): string {
  const balance = choices().curve === "balance" && figures.balance.values !== null;
  const toggle = (id: string, text: string, pressed: boolean, disabled: boolean, title = "") =>
    `<button type="button" class="button compact" id="${id}" aria-pressed="${pressed}"${disabled ? " disabled" : ""}${
      title ? ` title="${escapeHtml(title)}"` : ""
    }>${escapeHtml(text)}</button>`;
  const unknown = figures.balance.values === null;
  const toggles =
    `<div class="segmented" role="group" aria-label="Courbe affichée">` +
    toggle("curve-realised", "Résultat réalisé", !balance, false) +
    toggle("curve-balance", "Solde", balance, unknown, unknown ? "Solde inconnu : le dépôt initial de chaque compte manque dans les lignes importées." : "") +
    "</div>";
  const heading = balance ? "Courbe du solde" : "Courbe du résultat réalisé";
  const badge = balance ? `${scope.currency} · dépôts et retraits inclus` : `${scope.currency} · hors dépôts`;
  const text = balance
    ? "Solde après chaque opération : dépôts, retraits et résultats importés depuis le premier dépôt. Les traits verticaux marquent les mouvements de fonds."
    : "Cumul des profits et coûts importés. Cette courbe ne représente pas l’equity en temps réel.";
  return `<section class="panel curve-panel"><div class="panel-head"><h2>${heading}</h2><div class="panel-tools">${toggles}<span class="badge neutral">${escapeHtml(
    badge,
  )}</span></div></div>
<p class="muted">${text}</p>${placeholder ? '<svg class="equity-chart"></svg>' : curveSvg(drawing)}</section>`;
}

// ---------------------------------------------------------------------------------------------
// Panels

function contributionHtml(stats: TradeStats): string {
  // Array.prototype.sort is stable: equal nets keep their order of first appearance.
  const rows = [...stats.bySymbol]
    .sort((a, b) => b[1].net - a[1].net)
    .map(
      ([symbol, s]) =>
        `<tr><td>${escapeHtml(symbol)}</td><td class="numeric">${escapeHtml(formatNumber(s.count, 0))}</td>` +
        `<td class="numeric ${s.net < 0 ? "negative" : "positive"}">${escapeHtml(money(s.net))}</td></tr>`,
    )
    .join("");
  return `<section class="panel"><div class="panel-head"><h2>Contribution par marché</h2></div>
<div class="table-wrap"><table><thead><tr><th>Marché</th><th class="numeric">Clôtures</th><th class="numeric">Net</th></tr></thead>
<tbody>${rows}</tbody></table></div></section>`;
}

function line(label: string, value: string, title = ""): string {
  return `<div${title ? ` title="${escapeHtml(title)}"` : ""}><span>${escapeHtml(label)}</span><strong>${escapeHtml(value)}</strong></div>`;
}

function qualityHtml(stats: TradeStats): string {
  return `<section class="panel"><div class="panel-head"><h2>Qualité du résultat</h2></div>
<div class="result-lines">${line("Résultat moyen / clôture", money(stats.average))}${line("Repli maximal du réalisé", money(stats.drawdown))}${line(
    "Commission + swap + frais",
    money(stats.fees),
  )}${line("Coûts sur entrées MT5", money(stats.entryCosts))}${line("Mouvements de fonds", money(stats.cash))}</div>
<p class="footnote">Les frais d’entrée MT5 sont inclus dans le net et la courbe, mais ne sont pas réaffectés aux sorties pour le taux de réussite ou le profit factor.</p></section>`;
}

function perTradeHtml(figures: PeriodFigures): string {
  const q = figures.quality;
  const tile = (label: string, value: string, caption: string, cls = "") => metricHtml(label, value, caption, cls);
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

function drawdownHtml(figures: PeriodFigures): string {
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
    if (typeof x === "string" || typeof y === "string") return direction * String(x).localeCompare(String(y), "fr");
    return x === y ? 0 : direction * (x < y ? -1 : 1);
  });
}

function breakdownHtml(figures: PeriodFigures): string {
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
<p class="muted">${escapeHtml(breakdownOf(id).note)} Clôtures, taux de réussite et profit factor portent sur les clôtures ; le net inclut les coûts d’entrée MT5.</p>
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

function rHtml(figures: PeriodFigures): string {
  const r = figures.r;
  const lacking = `${countLabel(r.lacking, "clôture", "clôtures")} sans risque prévu`;
  if (r.count === 0) {
    return `<section class="panel"><div class="panel-head"><h2>Multiples de R</h2><small class="muted">${escapeHtml(lacking)}</small></div>
<p class="muted">Aucune clôture de la période n’a de risque prévu. Saisis « Risque prévu » dans le détail d’une opération, ou associe un calcul du calculateur de lot à une opération.</p></section>`;
  }
  return `<section class="panel"><div class="panel-head"><h2>Multiples de R</h2><small class="muted">${escapeHtml(
    `Sur ${countLabel(r.count, "clôture", "clôtures")} avec risque prévu · ${lacking}`,
  )}</small></div>
<div class="metrics two">${metricHtml("Espérance en R", rText(r.average), "R moyen par clôture : net ÷ risque prévu", r.average !== null && r.average < 0 ? "negative" : "positive")}${metricHtml(
    "R moyen des gains",
    rText(r.averageWin),
    "Clôtures gagnantes",
  )}${metricHtml("R moyen des pertes", rText(r.averageLoss), "Clôtures perdantes")}${metricHtml("Total en R", rText(r.total), "Somme des R de la période")}</div>
${rHistogramSvg(r.bins)}</section>`;
}

const WEEKDAY_HEADS = ["lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."];

function monthOf(day: string): string {
  return day.slice(0, 7);
}

function shiftMonth(month: string, by: number): string {
  const [y, m] = month.split("-").map(Number) as [number, number];
  const d = new Date(Date.UTC(y, m - 1 + by, 1));
  return d.toISOString().slice(0, 7);
}

/** What the calendar's month was chosen for: another account, period or last operation opens
 * the calendar again on the month of that last operation. */
let calendarShows = "";

function calendarHtml(scope: Scope, figures: PeriodFigures): string {
  const month = choices().month;
  const days = monthDays(scopeTimeline(scope), month);
  let strongest = 0;
  for (const { net } of days.values()) strongest = Math.max(strongest, Math.abs(net));
  const [y, m] = month.split("-").map(Number) as [number, number];
  const length = new Date(Date.UTC(y, m, 0)).getUTCDate();
  const offset = (new Date(Date.UTC(y, m - 1, 1)).getUTCDay() + 6) % 7;
  let cells = WEEKDAY_HEADS.map((d) => `<div class="calendar-head">${d}</div>`).join("");
  for (let i = 0; i < offset; i++) cells += '<div class="calendar-blank"></div>';
  for (let d = 1; d <= length; d++) {
    const day = `${month}-${String(d).padStart(2, "0")}`;
    const cell = days.get(day);
    if (!cell) {
      cells += `<div class="calendar-day empty"><span>${d}</span></div>`;
      continue;
    }
    // Colour by sign, strength by the size of the day's net against the month's largest.
    const strength = strongest === 0 ? 0 : Math.abs(cell.net) / strongest;
    cells +=
      `<button type="button" class="calendar-day ${cell.net < 0 ? "down" : "up"}" data-day="${day}" style="--strength:${strength.toFixed(3)}" ` +
      `title="${escapeHtml(`Voir les opérations du ${day} dans le journal`)}"><span>${d}</span><strong>${escapeHtml(money(cell.net))}</strong>` +
      `<small>${countLabel(cell.count, "clôture", "clôtures")}</small></button>`;
  }
  return `<section class="panel" id="calendar-panel"><div class="panel-head"><h2>Calendrier du mois</h2>
<div class="panel-tools"><button type="button" class="button compact" id="month-previous" aria-label="Mois précédent">‹</button>
<strong id="calendar-month" class="calendar-month" data-month="${escapeHtml(month)}" aria-live="polite">${escapeHtml(monthTitle(month))}</strong>
<button type="button" class="button compact" id="month-next" aria-label="Mois suivant">›</button></div></div>
<p class="muted">Net de chaque jour du mois choisi (clôtures et coûts d’entrée, hors dépôts), quelle que soit la période choisie, à l’heure du rapport. Clique sur un jour pour voir ses opérations dans le journal.</p>
<div class="calendar-grid">${cells}</div></section>`;
}

function dayGridHtml(stats: TradeStats): string {
  const days = [...stats.byDay.keys()].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0)).slice(0, DAY_GRID_CAP);
  const cells = days
    .map((day) => {
      const total = stats.byDay.get(day) ?? 0;
      return `<div class="day-cell ${total >= 0 ? "up" : "down"}"><span>${escapeHtml(day)}</span><strong>${escapeHtml(money(total))}</strong></div>`;
    })
    .join("");
  return `<section class="panel"><div class="panel-head"><h2>Résultats par journée</h2><small class="muted">Heure du rapport</small></div>
<div class="day-grid">${cells}</div></section>`;
}

function scopeLineHtml(scope: Scope, stats: TradeStats): string {
  const who = scope.key.startsWith("all:")
    ? `Tous les comptes en ${scope.currency} (${scope.accounts.length})`
    : `${scope.accounts[0]?.name ?? ""} · ${scope.currency}`;
  const { periodFrom: from, periodTo: to } = getState().view;
  const period = from === "" && to === "" ? "tout l’historique" : `du ${from || "début"} au ${to || "dernier import"}`;
  return `<p class="scope-line muted">${escapeHtml(
    `${who} · ${period} · ${countLabel(stats.count, "clôture", "clôtures")}. Chiffres réalisés, tirés des lignes importées ; dates à l’heure du rapport.`,
  )}</p>`;
}

// ---------------------------------------------------------------------------------------------
// Drawing

interface ScopeFigures {
  figures: PeriodFigures;
  low: number;
  high: number;
  /** Curve drawings made from these figures, by curve, column count and currency. */
  drawings: Map<string, CurveDrawing>;
}

/**
 * The figures of the scope shown over the chosen period. The trade and account lists are
 * replaced, never changed in place, so the same lists, scope and period give the same figures
 * (a change that touches neither, such as the selection of an account, keeps them).
 */
const scopeFigures = selector(
  (state: State) =>
    [state.workspace.accounts, state.workspace.trades, currentScope(state).key, state.view.periodFrom, state.view.periodTo] as const,
  (_inputs, last: { value: ScopeFigures } | null, state): ScopeFigures => {
    // The figures built before are replaced here and nothing else reads them: the page's
    // listeners that hold them are replaced with the markup drawn from the new ones.
    const figures = currentFigures(currentScope(state), last?.value.figures, state);
    return { figures, low: figures.curveLow, high: figures.curveHigh, drawings: new Map() };
  },
);

function shownDrawing(figures: PeriodFigures, low: number, high: number, columns: number): CurveDrawing {
  const { curve } = choices();
  const key = `${curve}:${columns}:${scopeCurrency()}`;
  const built = scopeFigures();
  const kept = built.figures === figures ? built.drawings.get(key) : undefined;
  if (kept) return kept;
  const several = currentScope(getState()).key.startsWith("all:") ? "several" : "one";
  const balance = curve === "balance" ? balanceDrawing(figures, columns, money, several) : null;
  const drawing = balance ?? realisedDrawing(figures, low, high, columns, money);
  if (built.figures === figures) built.drawings.set(key, drawing);
  return drawing;
}

/** First and last report dates of the scope's operations and cash movements. */
function scopeBounds(timeline: FiguresTimeline): DateBounds {
  const { times, length } = timeline.base;
  const cash = timeline.cashTimes;
  return dateBounds([times[0] ?? "", times[length - 1] ?? "", cash[0] ?? "", cash[cash.length - 1] ?? ""]);
}

/** Adds "Tous les comptes" choices to the account list, one per shared currency. */
function addScopeOptions(body: HTMLElement): void {
  const select = body.querySelector<HTMLSelectElement>("#account-switch");
  if (!select) return;
  for (const shared of sharedCurrencies()) {
    const option = document.createElement("option");
    option.value = `all:${shared}`;
    option.textContent = `Tous les comptes · ${shared}`;
    select.append(option);
  }
  const { allOf } = getState().view;
  if (allOf !== "" && sharedCurrencies().includes(allOf)) select.value = `all:${allOf}`;
  // Runs before the toolbar's own listener, which stores a chosen account.
  select.addEventListener("change", () => {
    void dispatch(setResultsScope(select.value.startsWith("all:") ? (select.value.slice(4) as Scope["currency"]) : ""));
  });
}

/** Shows the journal filtered to one day (the period toolbar's dates, shared with the journal). */
export function showJournalDay(day: string): void {
  void dispatch(setPeriod(day, day));
  window.location.hash = "#journal";
}

/** The panels drawn from the figures, for their own choices to redraw them alone. */
let panels: { scope: Scope; figures: PeriodFigures } | null = null;

function drawBreakdown(body: HTMLElement): void {
  const panel = body.querySelector("#breakdown-panel");
  if (!panel || !panels) return;
  panel.outerHTML = breakdownHtml(panels.figures);
  bindBreakdown(body);
}

function bindBreakdown(body: HTMLElement): void {
  const panel = body.querySelector("#breakdown-panel");
  if (!panel) return;
  panel.querySelector<HTMLSelectElement>("#breakdown-choice")?.addEventListener("change", (event) => {
    void dispatch(setResultsChoices({ breakdown: (event.target as HTMLSelectElement).value }));
  });
  for (const button of panel.querySelectorAll<HTMLButtonElement>("button[data-sort]")) {
    button.addEventListener("click", () => {
      const column = button.dataset.sort as SortColumn;
      const { sort, descending } = choices();
      void dispatch(setResultsChoices(sort === column ? { descending: !descending } : { sort: column, descending: column !== "key" }));
    });
  }
}

function drawCalendar(body: HTMLElement): void {
  const panel = body.querySelector("#calendar-panel");
  if (!panel || !panels) return;
  panel.outerHTML = calendarHtml(panels.scope, panels.figures);
  bindCalendar(body);
}

function bindCalendar(body: HTMLElement): void {
  const panel = body.querySelector("#calendar-panel");
  if (!panel) return;
  const show = (month: string) => {
    if (/^\d{4}-\d{2}$/.test(month)) void dispatch(setResultsChoices({ month }));
  };
  panel.querySelector("#month-previous")?.addEventListener("click", () => show(shiftMonth(choices().month, -1)));
  panel.querySelector("#month-next")?.addEventListener("click", () => show(shiftMonth(choices().month, 1)));
  for (const day of panel.querySelectorAll<HTMLButtonElement>("button[data-day]")) {
    day.addEventListener("click", () => showJournalDay(day.dataset.day as string));
  }
}

export const CURVE_SVG_NAME = "qel-courbe.svg";

function bindActions(figures: PeriodFigures, scope: Scope, low: number, high: number): void {
  document.getElementById("export-figures")?.addEventListener("click", () => {
    downloadFile(FIGURES_CSV_NAME, figuresCsvText(figures, scope, BREAKDOWN_LABELS), FIGURES_CSV_TYPE);
  });
  document.getElementById("export-curve")?.addEventListener("click", () => {
    // Four times the drawing's own width: sharp when the file is enlarged.
    downloadFile(CURVE_SVG_NAME, curveSvg(shownDrawing(figures, low, high, 4 * CURVE.width), true), "image/svg+xml");
  });
  document.getElementById("curve-realised")?.addEventListener("click", () => {
    void dispatch(setResultsChoices({ curve: "realised" }));
  });
  document.getElementById("curve-balance")?.addEventListener("click", () => {
    void dispatch(setResultsChoices({ curve: "balance" }));
  });
}

/** The toolbar of the scope shown: its account list (with the shared currencies) and period. */
function drawToolbar(body: HTMLElement): void {
  const markup = periodToolbarHtml(scopeBounds(scopeTimeline(currentScope())));
  const old = body.querySelector(":scope > .toolbar");
  if (old) old.outerHTML = markup;
  else body.insertAdjacentHTML("afterbegin", markup);
  addScopeOptions(body);
  bindPeriodToolbar(body);
}

/**
 * Draws everything below the toolbar from the state. A drawing on the page made from the same
 * curve is kept rather than parsed again: its point lists are the largest part of the markup.
 */
function drawContent(body: HTMLElement): void {
  const scope = currentScope();
  const { figures, low, high } = scopeFigures();
  // The calendar opens on the month of the latest operation of what is shown (account, period),
  // and stays on the month the trader moves to while that stays the same.
  const { periodFrom, periodTo } = getState().view;
  const shows = `${scope.key}|${periodFrom}|${periodTo}|${figures.lastDate}`;
  if (shows !== calendarShows || !/^\d{4}-\d{2}$/.test(choices().month)) {
    calendarShows = shows;
    void dispatch(setResultsChoices({ month: figures.lastDate ? monthOf(figures.lastDate) : new Date().toISOString().slice(0, 7) }));
  }
  const stats = figures.stats;
  const drawing = stats.count === 0 ? null : shownDrawing(figures, low, high, drawingColumns());
  const previous = body.querySelector("svg.equity-chart");
  const keep = previous !== null && drawing !== null && SHOWN_DRAWING.get(previous) === drawing;
  let content: string;
  if (stats.count === 0) {
    setPageActions("");
    content = emptyStateHtml(
      "Les résultats apparaîtront après ton premier import",
      "Choisis une période qui contient des clôtures, ou importe un rapport de compte.",
      linkButtonHtml("journal", "Ouvrir le journal", true),
    );
  } else {
    setPageActions(buttonHtml("Exporter les chiffres", "export-figures", false, "download") + buttonHtml("Exporter la courbe", "export-curve", false, "download"));
    content =
      scopeLineHtml(scope, stats) +
      metricsHtml(stats) +
      curvePanelHtml(figures, scope, drawing as CurveDrawing, keep) +
      `<div class="two-columns">${contributionHtml(stats)}${qualityHtml(stats)}</div>` +
      perTradeHtml(figures) +
      `<div class="two-columns">${drawdownHtml(figures)}${rHtml(figures)}</div>` +
      breakdownHtml(figures) +
      calendarHtml(scope, figures) +
      dayGridHtml(stats);
  }
  if (keep) previous.remove();
  const toolbar = body.querySelector(":scope > .toolbar");
  for (const child of Array.from(body.childNodes)) if (child !== toolbar) child.remove();
  body.insertAdjacentHTML("beforeend", content);
  const fresh = body.querySelector("svg.equity-chart");
  if (fresh && keep) fresh.replaceWith(previous);
  else if (fresh && drawing) SHOWN_DRAWING.set(fresh, drawing);
  panels = { scope, figures };
  if (stats.count !== 0) {
    bindBreakdown(body);
    bindCalendar(body);
    bindActions(figures, scope, low, high);
  }
  prefetchOtherScopes();
}

let shownBody: HTMLElement | null = null;
/** True while the view draws: the changes it dispatches itself are already drawn. */
let drawing = false;

function guardedDraw(draw: () => void): void {
  drawing = true;
  try {
    draw();
  } finally {
    drawing = false;
  }
}

/** Draws the whole view (toolbar and content) into the page body. */
export function renderAnalytics(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  guardedDraw(() => {
    if (getState().workspace.accounts.length === 0) {
      setPageActions("");
      body.innerHTML = noAccountStateHtml();
      panels = null;
      return;
    }
    drawToolbar(body);
    drawContent(body);
  });
}

/** What the content is drawn from, besides the period and the results' own panel choices. */
function contentInputs(state: State): readonly unknown[] {
  return [state.workspace.trades, currentScope(state).key, state.view.results.curve];
}

/** "Mes résultats" in the page body: redraws what a change concerns, never the toolbar in use. */
export const analyticsView: View = {
  mount(el) {
    shownBody = el;
    renderAnalytics(el);
  },
  update({ before, after }) {
    const body = shownBody;
    if (!body || drawing) return;
    const accountsChanged = before.workspace.accounts !== after.workspace.accounts;
    if (accountsChanged || !body.querySelector(":scope > .toolbar")) {
      renderAnalytics(body);
      return;
    }
    const was = contentInputs(before);
    const now = contentInputs(after);
    if (periodChanged(before.view, after.view) || was.some((input, i) => input !== now[i])) {
      guardedDraw(() => {
        // The scope's operations may span other dates: the toolbar's fields follow, in place.
        if (!updatePeriodToolbar(body, scopeBounds(scopeTimeline(currentScope())))) drawToolbar(body);
        drawContent(body);
      });
      return;
    }
    const a = before.view.results;
    const b = after.view.results;
    if (a.breakdown !== b.breakdown || a.sort !== b.sort || a.descending !== b.descending) drawBreakdown(body);
    if (a.month !== b.month) drawCalendar(body);
  },
  unmount() {
    shownBody = null;
    panels = null;
  },
};
