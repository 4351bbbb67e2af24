// "Relevé MetaTrader" in the history of imports: the summary that the report printed, kept on
// its import record, beside the same figures computed from the file's operations still in the
// journal (those the import added and those it found already there).
import { compareSummary } from "../import/summary/compare";
import { comparedTableHtml } from "../import/summary/compare-table";
import type { PrintedSummary } from "../import/summary/printed";
import { countLabel, escapeHtml, openDialog } from "../shell/helpers";
import { getState } from "../store/state";
import type { ImportRecord, Trade } from "../store/workspace";

/** The record's printed summary when it keeps one with at least one figure; records are read
 * as they were stored. */
function keptSummary(record: Partial<ImportRecord>): PrintedSummary | null {
  const kept = record.printedSummary as unknown;
  if (typeof kept !== "object" || kept === null || Array.isArray(kept)) return null;
  const figures = Object.entries(kept).filter(
    ([name, values]) => name !== "decimals" && Array.isArray(values),
  );
  return figures.length > 0 ? (kept as PrintedSummary) : null;
}

/** Whether the summary is MetaTrader 4's. Records kept before the platform was noted: MT4's
 * account lines (deposits, closed trade P/L) tell it when printed. */
function printedByMt4(record: Partial<ImportRecord>, summary: PrintedSummary): boolean {
  if (record.printedByMt4 !== undefined) return record.printedByMt4 === true;
  return summary.closedPl !== undefined || summary.deposits !== undefined;
}

/** The file's operations still in the journal, in the journal's order. */
function fileOperations(record: Partial<ImportRecord>, trades: readonly Trade[]): Trade[] {
  const ids = new Set<unknown>([
    ...(Array.isArray(record.tradeIds) ? record.tradeIds : []),
    ...(Array.isArray(record.alsoBrought) ? record.alsoBrought : []),
  ]);
  return trades.filter((t) => ids.has(t.id));
}

/** The row's button, or "" when the import kept no printed summary. */
export function importSummaryButtonHtml(record: Partial<ImportRecord>): string {
  if (typeof record.id !== "string" || keptSummary(record) === null) return "";
  return `<button type="button" class="button compact" data-summary="${escapeHtml(record.id)}">Relevé MetaTrader</button>`;
}

export function openImportSummary(importId: string): void {
  const { imports, trades } = getState().workspace;
  const record = imports.find((r) => (r as Partial<ImportRecord> | null)?.id === importId);
  const summary = record ? keptSummary(record) : null;
  if (!record || !summary) return;
  const operations = fileOperations(record, trades);
  const body =
    operations.length === 0
      ? "<p>Aucune opération de ce fichier n’est encore dans le journal : il n’y a rien à mettre à côté du relevé.</p>"
      : `<p class="muted">${escapeHtml(
          `Le relevé imprimé par MetaTrader, à côté des mêmes chiffres calculés sur ${countLabel(operations.length, "opération", "opérations")} du fichier encore dans le journal.`,
        )}</p>${comparedTableHtml(compareSummary(summary, operations, printedByMt4(record, summary)))}`;
  openDialog(`
<div class="eyebrow">IMPORT</div>
<h2>Relevé MetaTrader de « ${escapeHtml(record.file)} »</h2>
${body}`);
}
