// "Journal de trading": the selected account's operations for the chosen period, with search and
// a kind filter, the report import strip, the trade detail and the CSV export of the listed rows.
import "./journal.css";
import { downloadCsvTemplate } from "../import/template";
import { closeReadingArea, openReadingArea } from "../import/worker-client";
import {
  buttonHtml,
  countLabel,
  downloadFile,
  emptyStateHtml,
  errorMessage,
  escapeHtml,
  formatNumber,
  formatResult,
  iconSvg,
  setPageActions,
  showToast,
} from "../shell/helpers";
import {
  bindPeriodToolbar,
  periodChanged,
  periodToolbarHtml,
  updatePeriodToolbar,
} from "../shell/period-toolbar";
import type { View } from "../shell/view";
import { type Built, accountTrades, selector } from "../store/select";
import type { TimeReading } from "../trades/clock";
import { accountReading, accountReadingZone, readBounds } from "../trades/clock-state";
import { type State, dispatch, getState } from "../store/state";
import { setJournalFilter } from "../store/view-edits";
import type { Trade } from "../store/workspace";
import { openTradeDetail } from "./detail";
import { openManualEntry } from "./manual";
import { usedTags } from "../store/edits";
import { JOURNAL_CSV_NAME, JOURNAL_CSV_TYPE, journalCsvText } from "./export";
import { stopsMarkHtml } from "./detail-stops";
import { type JournalTimeline, journalTimeline, periodRange, selectRows } from "./listing";
import { shownInstrument } from "../trades/cash-kind";
import { type JournalKind, noAccountStateHtml } from "../trades/period";
import { bindImportProgress, importProgressHtml, isAbort, readReportWithProgress } from "./reading";
import { openImportReview } from "./review";
import { checkReportCurrency, refuseOtherCurrency } from "./report-currency";
import {
  journalDayHitsHtml,
  refreshDayHits,
  reviewActionsHtml,
  wireReviewActions,
} from "../review/journal-actions";
import { reportClockOf } from "./report-clock";

export { shownTrades } from "./listing";

export const JOURNAL_ROW_CAP = 300;
const SEARCH_DELAY_MS = 300;

const KIND_OPTIONS: ReadonlyArray<readonly [JournalKind, string]> = [
  ["all", "Toutes les opérations"],
  ["close", "Clôtures"],
  ["entry", "Entrées & frais"],
  ["cash", "Dépôts & retraits"],
];

let searchTimer: ReturnType<typeof setTimeout> | undefined;

/** The selected account's trades in listing order, built again only when they or the clocks they
 * are read in change. */
const accountTimeline = selector(
  (state: State) => [accountTrades(state), state.workspace.selectedAccount, accountReading(state)] as const,
  ([own, account, reading], last: Built<readonly [Trade[], string, TimeReading], JournalTimeline> | null) =>
    journalTimeline(own, last !== null && last.inputs[1] === account ? last.value : null, reading),
);

/** The list on the page and the markup of all its rows (those appended later included). */
const LIST_MARKUP = new WeakMap<Element, string>();

function badgeHtml(trade: Trade): string {
  const manual = trade.manual === true ? ' <span class="badge gold">Saisie manuelle</span>' : "";
  if (trade.kind === "cash") return `<span class="badge neutral">Fonds</span>${manual}`;
  const cls = trade.side === "buy" ? "positive" : "neutral";
  const text = trade.kind === "entry" ? "Entrée" : trade.side === "buy" ? "Achat clôturé" : "Vente clôturée";
  return `<span class="badge ${cls}">${text}</span>${manual}`;
}

function tagsHtml(trade: Trade): string {
  if (trade.tags === undefined || trade.tags.length === 0) return "";
  return `<span class="tag-list">${trade.tags.map((tag) => `<span class="tag">${escapeHtml(tag)}</span>`).join("")}</span>`;
}

function rowHtml(trade: Trade, time: string): string {
  const cash = trade.kind === "cash";
  const netClass = cash ? "" : trade.net < 0 ? " negative" : trade.net > 0 ? " positive" : "";
  const strategy = trade.strategy === "" ? "À documenter" : trade.strategy;
  const note = trade.note === "" ? "Ajoute ton retour sur cette opération." : trade.note;
  return (
    `<tr role="row"><td role="cell" class="mono">${escapeHtml(time.replace("T", " "))}</td>` +
    `<td role="cell"><strong>${escapeHtml(shownInstrument(trade))}</strong><br><small>#${escapeHtml(trade.ticket)}</small></td>` +
    `<td role="cell">${badgeHtml(trade)}${stopsMarkHtml(trade)}</td>` +
    `<td role="cell" class="numeric">${cash ? "—" : escapeHtml(formatNumber(trade.lots, 2))}</td>` +
    `<td role="cell" class="numeric${netClass}">${escapeHtml(formatResult(trade.net, trade.risk))}</td>` +
    `<td role="cell" class="note-cell">${escapeHtml(strategy)}<br><small>${escapeHtml(note)}</small>${tagsHtml(trade)}</td>` +
    `<td role="cell"><button type="button" class="button compact" data-trade="${escapeHtml(trade.id)}">Détails</button></td></tr>`
  );
}

function importStripHtml(): string {
  return `<div class="import-strip">${iconSvg("upload")}
  <div><strong>Importer un historique MT4 / MT5</strong><p>Rapport HTML, Excel ou CSV · traitement local · 250 Mo maximum</p></div>
  <input type="file" id="report-file" class="file-input" accept=".htm,.html,.xlsx,.csv,text/html,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet,text/csv">
  <label for="report-file" class="button primary">Choisir un rapport</label>
  <button type="button" class="button compact" id="template">Modèle CSV</button>
  ${importProgressHtml()}
</div>`;
}

function tagFilterHtml(tags: readonly string[], chosen: string): string {
  if (tags.length === 0) return "";
  const options = ["", ...tags]
    .map(
      (tag) =>
        `<option value="${escapeHtml(tag)}"${chosen === tag ? " selected" : ""}>${escapeHtml(tag === "" ? "Tous les tags" : tag)}</option>`,
    )
    .join("");
  return `<select id="journal-tag" aria-label="Tag">${options}</select>`;
}

function journalBarHtml(count: number, tags: readonly string[], tag: string): string {
  const { journalKind, journalSearch } = getState().view;
  const options = KIND_OPTIONS.map(
    ([value, label]) =>
      `<option value="${value}"${journalKind === value ? " selected" : ""}>${label}</option>`,
  ).join("");
  return `<div class="toolbar journal-toolbar">
  <label class="search">${iconSvg("search")}<input type="search" id="journal-search" placeholder="Symbole, ticket, stratégie, note ou tag…" aria-label="Rechercher une opération" value="${escapeHtml(journalSearch)}" autocomplete="off" spellcheck="false"></label>
  <select id="journal-kind" aria-label="Type d’opération">${options}</select>
  ${tagFilterHtml(tags, tag)}
  <span class="muted">${escapeHtml(countLabel(count, "ligne", "lignes"))}</span>
</div>`;
}

/**
 * Rows drawn with the rest of the view; the others follow in the task after that frame. They fill
 * the first screen (the style sheet lays out the same number of rows at once).
 */
export const FIRST_SCREEN_ROWS = 24;

function tableHtml(rows: string, count: number, zone: string): string {
  const cap =
    count > JOURNAL_ROW_CAP
      ? '<p class="muted">300 lignes affichées. Utilise la recherche ou une période plus courte ; l’export comprend toutes les lignes filtrées.</p>'
      : "";
  const header = [
    zone === "" ? "Date du rapport" : `Date (${escapeHtml(zone)})`,
    "Instrument / ticket",
    "Opération",
    "Lots",
    "Résultat net",
    "Stratégie / note",
    "",
  ]
    .map((text, i) => `<th role="columnheader"${i === 3 || i === 4 ? ' class="numeric"' : ""}>${text}</th>`)
    .join("");
  return `<div class="table-wrap"><table class="journal-table" role="table" aria-label="Opérations du journal">
<thead role="rowgroup"><tr role="row">${header}</tr></thead>
<tbody role="rowgroup">${rows}</tbody></table></div>${cap}`;
}

/** Appends the rows below the first screen once the frame that shows the first ones is drawn. */
function appendRowsAfterFrame(list: Element, rows: string): void {
  const tbody = list.querySelector("tbody");
  requestAnimationFrame(() =>
    setTimeout(() => {
      // A list replaced in the meantime is left alone.
      if (!tbody?.isConnected) return;
      // Parsed inside a table of their own, as rows are anywhere else than in a table.
      const holder = document.createElement("template");
      holder.innerHTML = `<table><tbody>${rows}</tbody></table>`;
      tbody.append(...Array.from(holder.content.querySelectorAll("tbody > tr")));
    }, 0),
  );
}

/** What the list shows for the state: the rows' markup and what the toolbar says of them. */
interface Listing {
  tags: string[];
  /** The tag filter that applies: the chosen one, unless no operation of the account carries it. */
  tag: string;
  count: number;
  list: string;
  laterRows: string;
}

function listing(state: State): Listing {
  const { workspace, view } = state;
  const tags = usedTags(workspace, workspace.selectedAccount);
  const tag = view.journalTag !== "" && !tags.includes(view.journalTag) ? "" : view.journalTag;
  const timeline = accountTimeline(state);
  const [lo, hi] = periodRange(timeline, view.periodFrom, view.periodTo);
  const shown = selectRows(timeline, lo, hi, view.journalKind, view.journalSearch, JOURNAL_ROW_CAP, tag);
  let list: string;
  let laterRows = "";
  if (shown.count > 0) {
    const { reading } = timeline;
    const rows = shown.rows.map((trade) => rowHtml(trade, reading.text(trade.closedAt)));
    laterRows = rows.slice(FIRST_SCREEN_ROWS).join("");
    list = tableHtml(rows.slice(0, FIRST_SCREEN_ROWS).join(""), shown.count, accountReadingZone(state));
  } else if (hi > lo)
    list = emptyStateHtml("Aucun résultat pour ces filtres", "Essaie un autre symbole ou une autre période.");
  else
    list = emptyStateHtml(
      "Ton journal commence ici",
      "Exporte ton historique depuis MetaTrader puis choisis le rapport ci-dessus. Tu pourras annoter chaque opération.",
    );
  return { tags, tag, count: shown.count, list, laterRows };
}

/** Every row the filters of the state select, in the order drawn (the export's rows). */
function allShownRows(state: State): Trade[] {
  const { view } = state;
  const { tag } = listing(state);
  const timeline = accountTimeline(state);
  const [lo, hi] = periodRange(timeline, view.periodFrom, view.periodTo);
  return selectRows(timeline, lo, hi, view.journalKind, view.journalSearch, Infinity, tag).rows;
}

const FOOTNOTE =
  '<p class="footnote">Résultat net = profit + commission + swap + frais signés du rapport. Une sortie partielle MT5 compte comme une clôture. Les mouvements de fonds restent séparés.</p>';

/**
 * Puts the list of `shown` in place. A list identical to the one on the page stays untouched:
 * laying out its rows again is most of the cost of a redraw.
 */
function placeList(body: HTMLElement, shown: Listing): void {
  const box = body.querySelector<HTMLElement>(":scope > .journal-list");
  if (!box) return;
  const key = shown.list + shown.laterRows;
  if (LIST_MARKUP.get(box) === key) return;
  box.innerHTML = shown.list;
  LIST_MARKUP.set(box, key);
  if (shown.laterRows !== "") appendRowsAfterFrame(box, shown.laterRows);
}

/** True while the view draws: the changes it dispatches itself are already drawn. */
let drawing = false;

/** Draws the whole view from the state: toolbar, import strip, filters and list. */
function draw(body: HTMLElement): void {
  drawing = true;
  try {
    // A search still being typed is drawn with the rest.
    storeTypedSearch();
    drawAll(body);
  } finally {
    drawing = false;
  }
}

function drawAll(body: HTMLElement): void {
  const state = getState();
  if (state.workspace.accounts.length === 0) {
    body.innerHTML = noAccountStateHtml();
    closeReadingArea();
    return;
  }
  setPageActions(
    buttonHtml("Saisir une opération", "add-trade", false, "journal") +
      buttonHtml("Exporter les lignes", "export-trades", false, "download") +
      reviewActionsHtml(),
  );
  wireReviewActions(body);
  document.getElementById("add-trade")?.addEventListener("click", openManualEntry);
  document.getElementById("export-trades")?.addEventListener("click", () => {
    // The whole shown list, in the order drawn, not only the first rows.
    downloadFile(JOURNAL_CSV_NAME, journalCsvText(allShownRows(getState())), JOURNAL_CSV_TYPE);
  });

  const shown = listing(state);
  // A list identical to the one on the page stays in place, untouched; only the parts around
  // it are drawn again.
  const previous = body.querySelector<HTMLElement>(":scope > .journal-list");
  const before =
    periodToolbarHtml(readBounds(state), state) +
    importStripHtml() +
    journalBarHtml(shown.count, shown.tags, shown.tag) +
    journalDayHitsHtml();
  if (previous !== null && LIST_MARKUP.get(previous) === shown.list + shown.laterRows) {
    for (const child of Array.from(body.childNodes)) if (child !== previous) child.remove();
    previous.insertAdjacentHTML("beforebegin", before);
    previous.insertAdjacentHTML("afterend", FOOTNOTE);
  } else {
    body.innerHTML = `${before}<div class="journal-list"></div>${FOOTNOTE}`;
    placeList(body, shown);
    // The detail buttons of every list drawn in this box, by delegation.
    body.querySelector(":scope > .journal-list")?.addEventListener("click", (event) => {
      const button = (event.target as Element | null)?.closest<HTMLButtonElement>("button[data-trade]");
      if (button) openTradeDetail(button.dataset.trade ?? "");
    });
  }

  bindPeriodToolbar(body);
  wireImport();
  document.getElementById("template")?.addEventListener("click", downloadCsvTemplate);
  wireFilters(body);
  // A tag no longer used on this account filters nothing out, and is forgotten.
  if (shown.tag !== state.view.journalTag) void dispatch(setJournalFilter({ journalTag: "" }));
}

function wireFilters(body: HTMLElement): void {
  const kindList = body.querySelector<HTMLSelectElement>("#journal-kind");
  kindList?.addEventListener("change", () => {
    const value = kindList.value;
    void dispatch(
      setJournalFilter({
        journalKind: (KIND_OPTIONS.some(([option]) => option === value) ? value : "all") as JournalKind,
      }),
    );
  });
  const tagList = body.querySelector<HTMLSelectElement>("#journal-tag");
  tagList?.addEventListener("change", () => {
    void dispatch(setJournalFilter({ journalTag: tagList.value }));
  });
  const searchField = body.querySelector<HTMLInputElement>("#journal-search");
  searchField?.addEventListener("input", () => {
    typedSearch = searchField.value;
    clearTimeout(searchTimer);
    searchTimer = setTimeout(storeTypedSearch, SEARCH_DELAY_MS);
  });
}

/** The search text typed and not yet stored (the list follows once typing pauses). */
let typedSearch: string | null = null;

function storeTypedSearch(): void {
  clearTimeout(searchTimer);
  const text = typedSearch;
  typedSearch = null;
  if (text !== null) void dispatch(setJournalFilter({ journalSearch: text }));
}

/** Brings the filters and the list up to a new view state, leaving the controls in place. */
function refresh(body: HTMLElement): void {
  const state = getState();
  if (!body.querySelector(":scope > .journal-list") || !updatePeriodToolbar(body, readBounds(state), state)) {
    draw(body);
    return;
  }
  const shown = listing(state);
  const count = body.querySelector(".journal-toolbar .muted");
  if (count) count.textContent = countLabel(shown.count, "ligne", "lignes");
  const kindList = body.querySelector<HTMLSelectElement>("#journal-kind");
  if (kindList && kindList.value !== state.view.journalKind) kindList.value = state.view.journalKind;
  const tagList = body.querySelector<HTMLSelectElement>("#journal-tag");
  if (tagList && tagList.value !== shown.tag) tagList.value = shown.tag;
  refreshDayHits(body);
  placeList(body, shown);
}

let shownBody: HTMLElement | null = null;

/** "Journal de trading" in the page body. */
export const journalView: View = {
  mount(el) {
    shownBody = el;
    draw(el);
  },
  update({ before, after }) {
    const body = shownBody;
    if (!body || drawing) return;
    if (before.workspace !== after.workspace || before.view.readingClock !== after.view.readingClock) {
      draw(body);
      return;
    }
    const a = before.view;
    const b = after.view;
    const filters =
      a.journalKind !== b.journalKind || a.journalTag !== b.journalTag || a.journalSearch !== b.journalSearch;
    if (filters || periodChanged(a, b)) refresh(body);
  },
  unmount() {
    // A search typed just before leaving is kept for the next visit.
    storeTypedSearch();
    shownBody = null;
    // The import area is left: its waiting reading workers end.
    closeReadingArea();
  },
};

/** Whether the account holds rows that the positions of a report could replace. */
function holdsRows(accountId: string): boolean {
  return getState().workspace.trades.some((trade) => trade.accountId === accountId);
}

function wireImport(): void {
  bindImportProgress();
  // The reading workers start while the trader looks for the file, so that it is read at once.
  openReadingArea();
  const input = document.getElementById("report-file") as HTMLInputElement | null;
  input?.addEventListener("change", () => {
    const file = input.files?.[0];
    if (!file) return;
    // The account chosen when the file was picked: its trades and its import record both go there,
    // even when another account is selected while the file is being read.
    const accountId = getState().workspace.selectedAccount;
    const account = getState().workspace.accounts.find((a) => a.id === accountId);
    // Read off the page's thread, with the import area's progress bar and "Annuler", once the
    // report's currency is known to be the account's.
    (account ? checkReportCurrency(file, account) : Promise.resolve())
      .then(() => readReportWithProgress(file, accountId, holdsRows(accountId)))
      .then(async (result) => {
        if (account && result.head !== undefined) refuseOtherCurrency(result.head, account);
        openImportReview(result, file.name, accountId, await reportClockOf(file, result));
      })
      .catch((error: unknown) => {
        if (!isAbort(error)) showToast(errorMessage(error), "error");
      })
      .finally(() => {
        // Cleared after every attempt so that the same file can be chosen again.
        input.value = "";
      });
  });
}
