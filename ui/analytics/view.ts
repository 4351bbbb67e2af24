// "Mes résultats": the realised result of the selected account (or of every account of one
// currency) over the chosen period, computed from the imported operations at each drawing;
// nothing here is stored.
import "./analytics.css";
import {
  buttonHtml,
  downloadFile,
  emptyStateHtml,
  escapeHtml,
  linkButtonHtml,
  setPageActions,
} from "../shell/helpers";
import { selector } from "../store/select";
import { type State, dispatch, getState } from "../store/state";
import { setPeriod, setResultsChoices, setResultsScope } from "../store/view-edits";
import { type DateBounds, dateBounds, noAccountStateHtml } from "../trades/period";
import {
  bindPeriodToolbar,
  periodChanged,
  periodToolbarHtml,
  updatePeriodToolbar,
} from "../shell/period-toolbar";
import type { View } from "../shell/view";
import type { FiguresTimeline, PeriodFigures } from "../trades/figures";
import { CURVE } from "../chart/layout";
import { type CurveDrawing, balanceDrawing, curveSvg, realisedDrawing } from "./curve";
import {
  type Scope,
  currentFigures,
  currentScope,
  prefetchOtherScopes,
  scopeTimeline,
  sharedCurrencies,
} from "./period-stats";
import { FIGURES_CSV_NAME, FIGURES_CSV_TYPE, figuresCsvText } from "./export";
import { type SortColumn, choices, money, scopeCurrency } from "./figure-text";
import { calendarHtml, monthOf, shiftMonth } from "./calendar";
import { bindInstrumentGroups } from "./instrument-groups";
import { returnsHtml, statementFiguresHtml } from "./statement-figures";
import {
  BREAKDOWN_LABELS,
  breakdownHtml,
  contributionHtml,
  dayGridHtml,
  drawdownHtml,
  metricsHtml,
  perTradeHtml,
  qualityHtml,
  rHtml,
  scopeLineHtml,
} from "./panels";
import { openDayPage } from "../review/day-page";
import { reviewInputs, reviewPanelsHtml } from "../review/results-panels";
import { bindExcursionPanel, excursionPanelHtml, followExcursions, measureChanged } from "./excursions";
import { followImageDays } from "../media/image-days";
import { excursionVersion } from "../trades/excursion-service";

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
  if (measuredColumns !== null && measuredColumns.window === viewport && measuredColumns.ratio === ratio)
    return measuredColumns.columns;
  const width = document.getElementById("page-body")?.clientWidth ?? 0;
  const columns = width > 0 ? Math.ceil(Math.max(width, CURVE.width) * ratio) : 2 * CURVE.width;
  if (width > 0) measuredColumns = { window: viewport, ratio, columns };
  return columns;
}

/** The drawing each curve element on the page shows. */
const SHOWN_DRAWING = new WeakMap<Element, CurveDrawing>();

function curvePanelHtml(
  figures: PeriodFigures,
  scope: Scope,
  drawing: CurveDrawing,
  placeholder: boolean,
): string {
  const balance = choices().curve === "balance" && figures.balance.values !== null;
  const toggle = (id: string, text: string, pressed: boolean, disabled: boolean, title = "") =>
    `<button type="button" class="button compact" id="${id}" aria-pressed="${pressed}"${disabled ? " disabled" : ""}${
      title ? ` title="${escapeHtml(title)}"` : ""
    }>${escapeHtml(text)}</button>`;
  const unknown = figures.balance.values === null;
  const toggles =
    `<div class="segmented" role="group" aria-label="Courbe affichée">` +
    toggle("curve-realised", "Résultat réalisé", !balance, false) +
    toggle(
      "curve-balance",
      "Solde",
      balance,
      unknown,
      unknown ? "Solde inconnu : le dépôt initial de chaque compte manque dans les lignes importées." : "",
    ) +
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
    [
      state.workspace.accounts,
      state.workspace.trades,
      currentScope(state).key,
      state.view.periodFrom,
      state.view.periodTo,
      state.workspace.instrumentCorrections,
      state.view.readingClock,
      excursionVersion(),
    ] as const,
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
    void dispatch(
      setResultsScope(select.value.startsWith("all:") ? (select.value.slice(4) as Scope["currency"]) : ""),
    );
  });
}

/** Shows the journal filtered to one day (the period toolbar's dates, shared with the journal). */
export function showJournalDay(day: string): void {
  void dispatch(setPeriod(day, day));
  window.location.hash = "#journal";
}

/** What the calendar's month was chosen for: another account, period or last operation opens
 * the calendar again on the month of that last operation. */
let calendarShows = "";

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
      void dispatch(
        setResultsChoices(
          sort === column ? { descending: !descending } : { sort: column, descending: column !== "key" },
        ),
      );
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
  panel
    .querySelector("#month-previous")
    ?.addEventListener("click", () => show(shiftMonth(choices().month, -1)));
  panel.querySelector("#month-next")?.addEventListener("click", () => show(shiftMonth(choices().month, 1)));
  for (const day of panel.querySelectorAll<HTMLButtonElement>("button[data-day]")) {
    day.addEventListener("click", () => openShownDay(day.dataset.day as string));
  }
}

/** The day's page beside its operations in the scope shown. */
function openShownDay(day: string): void {
  openDayPage(day, { accounts: currentScope().accounts, showInJournal: showJournalDay });
}

export const CURVE_SVG_NAME = "qel-courbe.svg";

function bindActions(figures: PeriodFigures, scope: Scope, low: number, high: number): void {
  document.getElementById("export-figures")?.addEventListener("click", () => {
    downloadFile(FIGURES_CSV_NAME, figuresCsvText(figures, scope, BREAKDOWN_LABELS), FIGURES_CSV_TYPE);
  });
  document.getElementById("export-curve")?.addEventListener("click", () => {
    // Four times the drawing's own width: sharp when the file is enlarged.
    downloadFile(
      CURVE_SVG_NAME,
      curveSvg(shownDrawing(figures, low, high, 4 * CURVE.width), true),
      "image/svg+xml",
    );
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
    void dispatch(
      setResultsChoices({
        month: figures.lastDate ? monthOf(figures.lastDate) : new Date().toISOString().slice(0, 7),
      }),
    );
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
    setPageActions(
      buttonHtml("Exporter les chiffres", "export-figures", false, "download") +
        buttonHtml("Exporter la courbe", "export-curve", false, "download"),
    );
    content =
      scopeLineHtml(scope, stats) +
      metricsHtml(stats) +
      curvePanelHtml(figures, scope, drawing as CurveDrawing, keep) +
      `<div class="two-columns">${contributionHtml(stats)}${qualityHtml(stats)}</div>` +
      perTradeHtml(figures) +
      `<div class="two-columns">${drawdownHtml(figures)}${rHtml(figures)}</div>` +
      statementFiguresHtml(figures) +
      returnsHtml(figures) +
      excursionPanelHtml(scope) +
      breakdownHtml(figures) +
      reviewPanelsHtml(scope, getState()) +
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
    for (const button of body.querySelectorAll<HTMLButtonElement>("button[data-day-page]"))
      button.addEventListener("click", () => openShownDay(button.dataset.dayPage as string));
    bindActions(figures, scope, low, high);
    bindInstrumentGroups(body);
    bindExcursionPanel(body);
  }
  prefetchOtherScopes();
}

let shownBody: HTMLElement | null = null;
let stopExcursions = () => {};
let stopImageDays = () => {};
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
  return [
    state.workspace.trades,
    currentScope(state).key,
    state.view.results.curve,
    state.workspace.instrumentCorrections,
    state.view.readingClock,
    ...reviewInputs(state),
  ];
}

/** "Mes résultats" in the page body: redraws what a change concerns, never the toolbar in use. */
export const analyticsView: View = {
  mount(el) {
    shownBody = el;
    renderAnalytics(el);
    // The days holding screenshots are read from the image store after the first drawing.
    stopImageDays = followImageDays(() => {
      if (shownBody) drawCalendar(shownBody);
    });
    // New MAE/MFE results change the panel and the "R atteint" breakdown.
    stopExcursions = followExcursions(() => {
      if (shownBody && shownBody.querySelector(":scope > .toolbar"))
        guardedDraw(() => drawContent(shownBody as HTMLElement));
    });
  },
  update({ before, after }) {
    const body = shownBody;
    if (!body || drawing) return;
    measureChanged(after);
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
    if (a.breakdown !== b.breakdown || a.sort !== b.sort || a.descending !== b.descending)
      drawBreakdown(body);
    if (a.month !== b.month) drawCalendar(body);
  },
  unmount() {
    stopExcursions();
    stopImageDays();
    shownBody = null;
    panels = null;
  },
};
