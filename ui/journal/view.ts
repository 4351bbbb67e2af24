// "Journal de trading": the selected account's operations for the chosen period, with search and
// a kind filter, the report import strip, the trade detail and the CSV export of the listed rows.
import "./journal.css";
import { downloadCsvTemplate } from "../import/template";
import { readReportFile } from "../import/report";
import {
  buttonHtml,
  downloadFile,
  emptyStateHtml,
  errorMessage,
  escapeHtml,
  formatAccountMoney,
  formatNumber,
  iconSvg,
  setPageActions,
  showToast,
} from "../shell/helpers";
import { currentRoute } from "../shell/router";
import { type Trade, currentWorkspace } from "../store/workspace";
import { openTradeDetail } from "./detail";
import { JOURNAL_CSV_NAME, JOURNAL_CSV_TYPE, journalCsvText } from "./export";
import {
  type JournalKind,
  accountPeriodTrades,
  bindPeriodToolbar,
  noAccountStateHtml,
  periodToolbarHtml,
  viewState,
} from "./period";
import { openImportReview } from "./review";

export { accountPeriodTrades, bindPeriodToolbar, noAccountStateHtml, periodToolbarHtml } from "./period";
export { mergeTrades } from "./merge";
export { openImportReview } from "./review";
export { openTradeDetail } from "./detail";

export const JOURNAL_ROW_CAP = 300;
const SEARCH_DELAY_MS = 300;

const KIND_OPTIONS: ReadonlyArray<readonly [JournalKind, string]> = [
  ["all", "Toutes les opérations"],
  ["close", "Clôtures"],
  ["entry", "Entrées & frais"],
  ["cash", "Dépôts & retraits"],
];

let searchTimer: ReturnType<typeof setTimeout> | undefined;

/**
 * The last selection drawn, with what it was chosen from. Workspaces are replaced, never changed
 * in place, so the same workspace, trade list, account, period, kind and search give the same rows.
 */
let selected: {
  workspace: object;
  trades: object;
  length: number;
  account: string;
  from: string;
  to: string;
  kind: JournalKind;
  search: string;
  base: Trade[];
  shown: { rows: Trade[]; count: number };
} | null = null;

function currentSelection(): { base: Trade[]; shown: { rows: Trade[]; count: number } } {
  const { trades, selectedAccount } = currentWorkspace;
  const { periodFrom, periodTo, journalKind, journalSearch } = viewState;
  if (
    selected === null ||
    selected.workspace !== currentWorkspace ||
    selected.trades !== trades ||
    selected.length !== trades.length ||
    selected.account !== selectedAccount ||
    selected.from !== periodFrom ||
    selected.to !== periodTo ||
    selected.kind !== journalKind ||
    selected.search !== journalSearch
  ) {
    const base = accountPeriodTrades();
    selected = {
      workspace: currentWorkspace,
      trades,
      length: trades.length,
      account: selectedAccount,
      from: periodFrom,
      to: periodTo,
      kind: journalKind,
      search: journalSearch,
      base,
      shown: firstShownTrades(base, journalKind, journalSearch, JOURNAL_ROW_CAP),
    };
  }
  return selected;
}

/** The list on the page and the markup it was built from. */
const LIST_MARKUP = new WeakMap<Element, string>();

function matches(trade: Trade, kind: JournalKind, needle: string): boolean {
  if (kind !== "all" && trade.kind !== kind) return false;
  if (needle === "") return true;
  return `${trade.symbol} ${trade.ticket} ${trade.strategy} ${trade.note}`.toLowerCase().includes(needle);
}

/** Latest report date first; equal dates keep workspace order (compared by index). */
function later(a: Trade, ai: number, b: Trade, bi: number): boolean {
  return a.closedAt === b.closedAt ? ai < bi : a.closedAt > b.closedAt;
}

/** The base list filtered by kind and search text, latest report date first (stable). */
export function shownTrades(base: readonly Trade[], kind: JournalKind, search: string): Trade[] {
  const needle = search.toLowerCase();
  const shown = base.filter((trade) => matches(trade, kind, needle));
  // Stable sort: equal times keep workspace order.
  return shown.sort((a, b) => (a.closedAt === b.closedAt ? 0 : a.closedAt < b.closedAt ? 1 : -1));
}

/**
 * The first `cap` trades of shownTrades and the length of the whole shown list, without
 * sorting it all: a bounded heap of positions in `base` keeps the `cap` latest while the list
 * is walked once.
 */
export function firstShownTrades(
  base: readonly Trade[],
  kind: JournalKind,
  search: string,
  cap: number,
): { rows: Trade[]; count: number } {
  const needle = search.toLowerCase();
  const at = (i: number) => base[i] as Trade;
  const isLater = (i: number, j: number) => later(at(i), i, at(j), j);
  // Min-heap on "later": its root is the earliest of the kept trades.
  const heap: number[] = [];
  const swap = (i: number, j: number) => {
    const tmp = heap[i] as number;
    heap[i] = heap[j] as number;
    heap[j] = tmp;
  };
  let count = 0;
  for (let index = 0; index < base.length; index++) {
    if (!matches(at(index), kind, needle)) continue;
    count++;
    if (heap.length < cap) {
      heap.push(index);
      let i = heap.length - 1;
      while (i > 0) {
        const parent = (i - 1) >> 1;
        if (!isLater(heap[parent] as number, heap[i] as number)) break;
        swap(i, parent);
        i = parent;
      }
    } else if (cap > 0 && isLater(index, heap[0] as number)) {
      heap[0] = index;
      let i = 0;
      for (;;) {
        const l = 2 * i + 1;
        const r = l + 1;
        let m = i;
        if (l < heap.length && isLater(heap[m] as number, heap[l] as number)) m = l;
        if (r < heap.length && isLater(heap[m] as number, heap[r] as number)) m = r;
        if (m === i) break;
        swap(i, m);
        i = m;
      }
    }
  }
  heap.sort((x, y) => (isLater(x, y) ? -1 : isLater(y, x) ? 1 : 0));
  return { rows: heap.map(at), count };
}

function badgeHtml(trade: Trade): string {
  if (trade.kind === "cash") return '<span class="badge neutral">Fonds</span>';
  const cls = trade.side === "buy" ? "positive" : "neutral";
  const text = trade.kind === "entry" ? "Entrée" : trade.side === "buy" ? "Achat clôturé" : "Vente clôturée";
  return `<span class="badge ${cls}">${text}</span>`;
}

function rowHtml(trade: Trade): string {
  const cash = trade.kind === "cash";
  const netClass = cash ? "" : trade.net < 0 ? " negative" : trade.net > 0 ? " positive" : "";
  const strategy = trade.strategy === "" ? "À documenter" : trade.strategy;
  const note = trade.note === "" ? "Ajoute ton retour sur cette opération." : trade.note;
  return (
    `<tr><td class="mono">${escapeHtml(trade.closedAt.replace("T", " "))}</td>` +
    `<td><strong>${escapeHtml(trade.symbol)}</strong><br><small>#${escapeHtml(trade.ticket)}</small></td>` +
    `<td>${badgeHtml(trade)}</td>` +
    `<td class="numeric">${cash ? "—" : escapeHtml(formatNumber(trade.lots, 2))}</td>` +
    `<td class="numeric${netClass}">${escapeHtml(formatAccountMoney(trade.net))}</td>` +
    `<td class="note-cell">${escapeHtml(strategy)}<br><small>${escapeHtml(note)}</small></td>` +
    `<td><button type="button" class="button compact" data-trade="${escapeHtml(trade.id)}">Détails</button></td></tr>`
  );
}

function importStripHtml(): string {
  return `<div class="import-strip">${iconSvg("upload")}
  <div><strong>Importer un historique MT4 / MT5</strong><p>Rapport HTML ou CSV · traitement local · 10 Mo maximum</p></div>
  <input type="file" id="report-file" class="file-input" accept=".csv,.htm,.html,.log">
  <label for="report-file" class="button primary">Choisir un rapport</label>
  <button type="button" class="button compact" id="template">Modèle CSV</button>
</div>`;
}

function journalBarHtml(count: number): string {
  const options = KIND_OPTIONS.map(
    ([value, label]) => `<option value="${value}"${viewState.journalKind === value ? " selected" : ""}>${label}</option>`,
  ).join("");
  return `<div class="toolbar journal-toolbar">
  <label class="search">${iconSvg("search")}<input type="search" id="journal-search" placeholder="Symbole, ticket, stratégie ou note…" aria-label="Rechercher une opération" value="${escapeHtml(viewState.journalSearch)}" autocomplete="off" spellcheck="false"></label>
  <select id="journal-kind" aria-label="Type d’opération">${options}</select>
  <span class="muted">${escapeHtml(formatNumber(count, 0))} lignes</span>
</div>`;
}

function tableHtml(first: readonly Trade[], count: number): string {
  const rows = first.map(rowHtml).join("");
  const cap =
    count > JOURNAL_ROW_CAP
      ? '<p class="muted">300 lignes affichées. Utilise la recherche ou une période plus courte ; l’export comprend toutes les lignes filtrées.</p>'
      : "";
  return `<div class="table-wrap"><table class="journal-table">
<colgroup><col class="date"><col class="instrument"><col class="operation"><col class="lots"><col class="net"><col class="note"><col class="action"></colgroup>
<thead><tr><th>Date du rapport</th><th>Instrument / ticket</th><th>Opération</th><th class="numeric">Lots</th><th class="numeric">Résultat net</th><th>Stratégie / note</th><th></th></tr></thead>
<tbody>${rows}</tbody></table></div>${cap}`;
}

export function renderJournal(): void {
  const body = document.getElementById("page-body");
  if (!body) return;
  clearTimeout(searchTimer);
  if (currentWorkspace.accounts.length === 0) {
    body.innerHTML = noAccountStateHtml();
    return;
  }
  setPageActions(buttonHtml("Exporter les lignes", "export-trades", false, "download"));

  const { base, shown } = currentSelection();
  const kind = viewState.journalKind;
  const search = viewState.journalSearch;
  let list: string;
  if (shown.count > 0) list = tableHtml(shown.rows, shown.count);
  else if (base.length > 0) list = emptyStateHtml("Aucun résultat pour ces filtres", "Essaie un autre symbole ou une autre période.");
  else
    list = emptyStateHtml(
      "Ton journal commence ici",
      "Exporte ton historique depuis MetaTrader puis choisis le rapport ci-dessus. Tu pourras annoter chaque opération.",
    );
  const before = periodToolbarHtml() + importStripHtml() + journalBarHtml(shown.count);
  const after =
    '<p class="footnote">Résultat net = profit + commission + swap + frais signés du rapport. Une sortie partielle MT5 compte comme une clôture. Les mouvements de fonds restent séparés.</p>';
  // A list identical to the one on the page stays in place, untouched: laying out its rows again
  // is most of the cost of a redraw. Only the parts around it are drawn again.
  const previous = body.querySelector(":scope > .journal-list");
  const keep = previous !== null && LIST_MARKUP.get(previous) === list;
  if (keep) {
    for (const child of Array.from(body.childNodes)) if (child !== previous) child.remove();
    previous.insertAdjacentHTML("beforebegin", before);
    previous.insertAdjacentHTML("afterend", after);
  } else {
    body.innerHTML = `${before}<div class="journal-list">${list}</div>${after}`;
  }

  bindPeriodToolbar(renderJournal);
  wireImport();
  document.getElementById("template")?.addEventListener("click", downloadCsvTemplate);

  const kindList = document.getElementById("journal-kind") as HTMLSelectElement | null;
  kindList?.addEventListener("change", () => {
    const value = kindList.value;
    viewState.journalKind = (KIND_OPTIONS.some(([option]) => option === value) ? value : "all") as JournalKind;
    renderJournal();
  });

  const searchField = document.getElementById("journal-search") as HTMLInputElement | null;
  searchField?.addEventListener("input", () => {
    viewState.journalSearch = searchField.value;
    clearTimeout(searchTimer);
    searchTimer = setTimeout(redrawAfterSearch, SEARCH_DELAY_MS);
  });

  // A kept list still has its own click handler.
  const listBox = keep ? null : body.querySelector(":scope > .journal-list");
  if (listBox) {
    LIST_MARKUP.set(listBox, list);
    listBox.querySelector("tbody")?.addEventListener("click", (event) => {
      const button = (event.target as Element | null)?.closest<HTMLButtonElement>("button[data-trade]");
      if (button) openTradeDetail(button.dataset.trade ?? "");
    });
  }

  document.getElementById("export-trades")?.addEventListener("click", () => {
    // The whole shown list, in the order drawn, not only the first rows.
    downloadFile(JOURNAL_CSV_NAME, journalCsvText(shownTrades(base, kind, search)), JOURNAL_CSV_TYPE);
  });
}

/** Redraws for the typed search text and puts the caret back where it was. */
function redrawAfterSearch(): void {
  if (currentRoute !== "journal") return;
  const before = document.getElementById("journal-search") as HTMLInputElement | null;
  const caret = before?.selectionStart ?? viewState.journalSearch.length;
  renderJournal();
  const after = document.getElementById("journal-search") as HTMLInputElement | null;
  if (!after) return;
  after.focus();
  try {
    after.setSelectionRange(caret, caret);
  } catch {
    // Some input types refuse a selection; the focus alone is kept then.
  }
}

function wireImport(): void {
  const input = document.getElementById("report-file") as HTMLInputElement | null;
  input?.addEventListener("change", () => {
    const file = input.files?.[0];
    if (!file) return;
    const accountId = currentWorkspace.selectedAccount;
    readReportFile(file, accountId)
      .then(
        (result) => openImportReview(result, file.name),
        (error: unknown) => showToast(errorMessage(error), "error"),
      )
      .finally(() => {
        // Cleared after every attempt so that the same file can be chosen again.
        input.value = "";
      });
  });
}
