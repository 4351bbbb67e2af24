// "Journal de trading": the selected account's operations for the chosen period, with search and
// a kind filter, the report import strip, the trade detail and the CSV export of the listed rows.
import "./journal.css";
import { downloadCsvTemplate } from "../import/template";
import { bindImportProgress, importProgressHtml, isAbort, readReportWithProgress } from "../import/progress";
import { closeReadingArea, openReadingArea } from "../import/worker-client";
import {
  buttonHtml,
  countLabel,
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
import { currentRoute } from "../shell/navigation";
import { perAccount } from "../store/select";
import { dispatch, getState } from "../store/state";
import { setJournalFilter } from "../store/view-edits";
import type { Trade } from "../store/workspace";
import { openTradeDetail } from "./detail";
import { openManualEntry } from "./manual";
import { usedTags } from "../store/edits";
import { JOURNAL_CSV_NAME, JOURNAL_CSV_TYPE, journalCsvText } from "./export";
import { journalTimeline, periodRange, selectRows } from "./listing";
import { type JournalKind, bindPeriodToolbar, noAccountStateHtml, periodToolbarHtml } from "../trades/period";
import { openImportReview } from "./review";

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

/** The selected account's trades in listing order, built again only when they change. */
const accountTimeline = perAccount(journalTimeline);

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

function rowHtml(trade: Trade): string {
  const cash = trade.kind === "cash";
  const netClass = cash ? "" : trade.net < 0 ? " negative" : trade.net > 0 ? " positive" : "";
  const strategy = trade.strategy === "" ? "À documenter" : trade.strategy;
  const note = trade.note === "" ? "Ajoute ton retour sur cette opération." : trade.note;
  return (
    `<tr role="row"><td role="cell" class="mono">${escapeHtml(trade.closedAt.replace("T", " "))}</td>` +
    `<td role="cell"><strong>${escapeHtml(trade.symbol)}</strong><br><small>#${escapeHtml(trade.ticket)}</small></td>` +
    `<td role="cell">${badgeHtml(trade)}</td>` +
    `<td role="cell" class="numeric">${cash ? "—" : escapeHtml(formatNumber(trade.lots, 2))}</td>` +
    `<td role="cell" class="numeric${netClass}">${escapeHtml(formatAccountMoney(trade.net))}</td>` +
    `<td role="cell" class="note-cell">${escapeHtml(strategy)}<br><small>${escapeHtml(note)}</small>${tagsHtml(trade)}</td>` +
    `<td role="cell"><button type="button" class="button compact" data-trade="${escapeHtml(trade.id)}">Détails</button></td></tr>`
  );
}

function importStripHtml(): string {
  return `<div class="import-strip">${iconSvg("upload")}
  <div><strong>Importer un historique MT4 / MT5</strong><p>Rapport HTML ou CSV · traitement local · 250 Mo maximum</p></div>
  <input type="file" id="report-file" class="file-input" accept=".htm,.html,.csv,text/html,text/csv">
  <label for="report-file" class="button primary">Choisir un rapport</label>
  <button type="button" class="button compact" id="template">Modèle CSV</button>
  ${importProgressHtml()}
</div>`;
}

function tagFilterHtml(tags: readonly string[], chosen: string): string {
  if (tags.length === 0) return "";
  const options = ["", ...tags]
    .map((tag) => `<option value="${escapeHtml(tag)}"${chosen === tag ? " selected" : ""}>${escapeHtml(tag === "" ? "Tous les tags" : tag)}</option>`)
    .join("");
  return `<select id="journal-tag" aria-label="Tag">${options}</select>`;
}

function journalBarHtml(count: number, tags: readonly string[], tag: string): string {
  const { journalKind, journalSearch } = getState().view;
  const options = KIND_OPTIONS.map(
    ([value, label]) => `<option value="${value}"${journalKind === value ? " selected" : ""}>${label}</option>`,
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

function tableHtml(rows: string, count: number): string {
  const cap =
    count > JOURNAL_ROW_CAP
      ? '<p class="muted">300 lignes affichées. Utilise la recherche ou une période plus courte ; l’export comprend toutes les lignes filtrées.</p>'
      : "";
  const header = ["Date du rapport", "Instrument / ticket", "Opération", "Lots", "Résultat net", "Stratégie / note", ""]
    .map((text, i) => `<th role="columnheader"${i === 3 || i === 4 ? ' class="numeric"' : ""}>${text}</th>`)
    .join("");
  return `<div class="table-wrap"><table class="journal-table" role="table" aria-label="Opérations du journal">
<thead role="rowgroup"><tr role="row">${header}</tr></thead>
<tbody role="rowgroup">${rows}</tbody></table></div>${cap}`;
}

/** Appends the rows below the first screen once the frame that shows the first ones is drawn. */
function appendRowsAfterFrame(list: Element, rows: string): void {
  requestAnimationFrame(() =>
    setTimeout(() => {
      // A list replaced in the meantime is left alone.
      const tbody = list.isConnected ? list.querySelector("tbody") : null;
      if (!tbody) return;
      // Parsed inside a table of their own, as rows are anywhere else than in a table.
      const holder = document.createElement("template");
      holder.innerHTML = `<table><tbody>${rows}</tbody></table>`;
      tbody.append(...Array.from(holder.content.querySelectorAll("tbody > tr")));
    }, 0),
  );
}

export function renderJournal(): void {
  const body = document.getElementById("page-body");
  if (!body) return;
  clearTimeout(searchTimer);
  const { workspace, view } = getState();
  if (workspace.accounts.length === 0) {
    body.innerHTML = noAccountStateHtml();
    closeReadingArea();
    return;
  }
  setPageActions(
    buttonHtml("Saisir une opération", "add-trade", false, "journal") +
      buttonHtml("Exporter les lignes", "export-trades", false, "download"),
  );
  document.getElementById("add-trade")?.addEventListener("click", openManualEntry);

  const kind = view.journalKind;
  const search = view.journalSearch;
  const tags = usedTags(workspace, workspace.selectedAccount);
  // A tag no longer used on this account filters nothing out, and is forgotten.
  if (view.journalTag !== "" && !tags.includes(view.journalTag)) void dispatch(setJournalFilter({ journalTag: "" }));
  const tag = getState().view.journalTag;
  const timeline = accountTimeline();
  const [lo, hi] = periodRange(timeline, view.periodFrom, view.periodTo);
  const shown = selectRows(timeline, lo, hi, kind, search, JOURNAL_ROW_CAP, tag);
  let list: string;
  let laterRows = "";
  if (shown.count > 0) {
    const rows = shown.rows.map(rowHtml);
    laterRows = rows.slice(FIRST_SCREEN_ROWS).join("");
    list = tableHtml(rows.slice(0, FIRST_SCREEN_ROWS).join(""), shown.count);
  } else if (hi > lo) list = emptyStateHtml("Aucun résultat pour ces filtres", "Essaie un autre symbole ou une autre période.");
  else
    list = emptyStateHtml(
      "Ton journal commence ici",
      "Exporte ton historique depuis MetaTrader puis choisis le rapport ci-dessus. Tu pourras annoter chaque opération.",
    );
  const before = periodToolbarHtml() + importStripHtml() + journalBarHtml(shown.count, tags, tag);
  const after =
    '<p class="footnote">Résultat net = profit + commission + swap + frais signés du rapport. Une sortie partielle MT5 compte comme une clôture. Les mouvements de fonds restent séparés.</p>';
  // A list identical to the one on the page stays in place, untouched: laying out its rows again
  // is most of the cost of a redraw. Only the parts around it are drawn again.
  const previous = body.querySelector(":scope > .journal-list");
  const listKey = list + laterRows;
  const keep = previous !== null && LIST_MARKUP.get(previous) === listKey;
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
    void dispatch(setJournalFilter({ journalKind: (KIND_OPTIONS.some(([option]) => option === value) ? value : "all") as JournalKind }));
    renderJournal();
  });

  const tagList = document.getElementById("journal-tag") as HTMLSelectElement | null;
  tagList?.addEventListener("change", () => {
    void dispatch(setJournalFilter({ journalTag: tagList.value }));
    renderJournal();
  });

  const searchField = document.getElementById("journal-search") as HTMLInputElement | null;
  searchField?.addEventListener("input", () => {
    void dispatch(setJournalFilter({ journalSearch: searchField.value }));
    clearTimeout(searchTimer);
    searchTimer = setTimeout(redrawAfterSearch, SEARCH_DELAY_MS);
  });

  // A kept list still has its own click handler.
  const listBox = keep ? null : body.querySelector(":scope > .journal-list");
  if (listBox) {
    LIST_MARKUP.set(listBox, listKey);
    if (laterRows !== "") appendRowsAfterFrame(listBox, laterRows);
    listBox.querySelector("tbody")?.addEventListener("click", (event) => {
      const button = (event.target as Element | null)?.closest<HTMLButtonElement>("button[data-trade]");
      if (button) openTradeDetail(button.dataset.trade ?? "");
    });
  }

  document.getElementById("export-trades")?.addEventListener("click", () => {
    // The whole shown list, in the order drawn, not only the first rows.
    downloadFile(JOURNAL_CSV_NAME, journalCsvText(selectRows(timeline, lo, hi, kind, search, Infinity, tag).rows), JOURNAL_CSV_TYPE);
  });
}

/** Redraws for the typed search text and puts the caret back where it was. */
function redrawAfterSearch(): void {
  if (currentRoute !== "journal") return;
  const before = document.getElementById("journal-search") as HTMLInputElement | null;
  const caret = before?.selectionStart ?? getState().view.journalSearch.length;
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
    // Read off the page's thread, with the import area's progress bar and "Annuler".
    readReportWithProgress(file, accountId)
      .then((result) => openImportReview(result, file.name, accountId))
      .catch((error: unknown) => {
        if (!isAbort(error)) showToast(errorMessage(error), "error");
      })
      .finally(() => {
        // Cleared after every attempt so that the same file can be chosen again.
        input.value = "";
      });
  });
}
