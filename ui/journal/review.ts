// The import review: what a report would add, before anything is stored, and the confirmation
// that merges it and records the import as one new workspace.
import { FORMAT_MT4, type ImportResult, agreedText, reconciliationText } from "../import/report";
import {
  countLabel,
  errorMessage,
  escapeHtml,
  formatAccountMoney,
  formatNumber,
  metricHtml,
  openDialog,
  showToast,
} from "../shell/helpers";
import { MergeCount } from "../store/merge";
import type { Swap, SwapPlanning } from "../store/position-swap";
import { type Edit, dispatch, getState } from "../store/state";
import { newUuid } from "../store/uuid";
import type { Trade } from "../store/workspace";
import { applyImport, applyImportAsPositions } from "../store/workspace-edits";
import { computeStats } from "../trades/stats";
import { bindSummaryCompare, summaryCompareHtml } from "./summary-compare";
import { swapChosen, swapDoneText, swapOfferHtml, swapsOffered, wireSwapChoice } from "./review-swap";
import { bindReviewClock, importWithReviewClock, reviewClockHtml } from "./review-clock";

const REFUSALS_SHOWN = 100;

/** The outcome of the reconciliation with the report’s printed totals, a warning when they differ or are missing. */
function reconciliationHtml(result: ImportResult): string {
  const outcome = result.reconciliation;
  if (!outcome) return "";
  const warning = outcome.outcome === "differ" || outcome.outcome === "missing" ? " warning" : "";
  const also = agreedText(outcome);
  const alsoHtml =
    also === "" ? "" : `<p class="muted" id="import-reconciliation-also">${escapeHtml(also)}</p>`;
  return `<div class="notice${warning}" id="import-reconciliation">${escapeHtml(reconciliationText(outcome, formatAccountMoney))}</div>${alsoHtml}`;
}

export const MSG_IMPORT_ACCOUNT_GONE =
  "Le compte de cet import n’existe plus. Choisis un compte et importe le rapport à nouveau.";

/** Trades counted for the review's preview, or rows planned for its swaps, in one task of the
 * page's thread. */
const PREVIEW_SLICE = 20_000;

function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * The review of a report read for `accountId` (the account selected when the file was chosen).
 * A small import's review opens at once; a large one's opens once its preview is counted and its
 * swaps planned, a slice of trades per task, so that the page stays responsive.
 */
export function openImportReview(
  result: ImportResult,
  fileName: string,
  accountId: string,
  clockHint: string | null = null,
): Promise<void> {
  const stored = getState().workspace.trades;
  const preview = new MergeCount(stored, result.trades);
  const planning = swapsOffered(stored, result, accountId);
  const show = () => showImportReview(result, fileName, accountId, preview, { stored, planning }, clockHint);
  let counted = preview.step(PREVIEW_SLICE);
  if (counted && planning.step(PREVIEW_SLICE)) {
    show();
    return Promise.resolve();
  }
  return (async () => {
    // One of the two per task: the swaps are planned once the preview is counted.
    for (;;) {
      await nextTask();
      if (!counted) counted = preview.step(PREVIEW_SLICE);
      else if (planning.step(PREVIEW_SLICE)) break;
    }
    show();
  })();
}

function showImportReview(
  result: ImportResult,
  fileName: string,
  accountId: string,
  preview: MergeCount,
  planned: { stored: readonly Trade[]; planning: SwapPlanning },
  clockHint: string | null,
): void {
  const account = getState().workspace.accounts.find((a) => a.id === accountId);
  // The reader sums the file's result while it reads; a result made elsewhere is summed here.
  const fileNet = result.net ?? computeStats(result.trades).net;
  const swaps: readonly Swap[] = planned.planning.swaps;

  const warnings = result.warnings.map((w) => `<p>${escapeHtml(w)}</p>`).join("");
  const conflicts =
    preview.conflicts > 0
      ? `<div class="notice warning">${escapeHtml(countLabel(preview.conflicts, "ligne diffère", "lignes diffèrent"))} de l’historique existant. Les versions enregistrées seront conservées.</div>`
      : "";
  const refusals =
    result.rejected.length > 0
      ? `<details class="notice warning"><summary>${escapeHtml(countLabel(result.rejected.length, "ligne exclue", "lignes exclues"))} — voir les raisons</summary><ul>${result.rejected
          .slice(0, REFUSALS_SHOWN)
          .map((r) => `<li>${escapeHtml(r)}</li>`)
          .join("")}</ul></details>`
      : "";

  const dialog = openDialog(`
<div class="import-review">
<div class="eyebrow">VÉRIFIER L’IMPORT</div>
<h2>${escapeHtml(fileName)}</h2>
<p>${escapeHtml(account?.name ?? "")} · ${escapeHtml(result.format)}</p>
<div class="metrics three">${metricHtml("Nouvelles lignes", formatNumber(preview.added, 0))}${metricHtml(
    "Déjà importées",
    formatNumber(preview.duplicates, 0),
  )}${metricHtml("Résultat du fichier", formatAccountMoney(fileNet), "Avant dédoublonnage")}</div>
${reconciliationHtml(result)}
${summaryCompareHtml(result)}
<div class="notice">${warnings}</div>
${swapOfferHtml(swaps)}${conflicts}${refusals}
${reviewClockHtml(account, clockHint)}
<div class="button-row"><button type="button" class="button primary" id="confirm-import">Importer ${escapeHtml(countLabel(preview.added, "nouvelle ligne", "nouvelles lignes"))}</button></div>
<p class="footnote">Les notes existantes sont conservées. Les dépôts et retraits n’entrent pas dans le résultat de trading.</p>
</div>`);

  bindSummaryCompare(dialog, result);
  bindReviewClock(dialog);
  wireSwapChoice(dialog, preview.added, swaps);
  const confirm = dialog.querySelector<HTMLButtonElement>("#confirm-import");
  confirm?.addEventListener("click", () => {
    if (confirm.disabled) return;
    const target = getState().workspace.accounts.find((a) => a.id === accountId);
    if (!target) {
      showToast(MSG_IMPORT_ACCOUNT_GONE, "error");
      return;
    }
    confirm.disabled = true;
    const id = newUuid();
    const outcome = {
      accountId,
      file: fileName,
      trades: result.trades,
      rejected: result.rejected.length,
      warnings: result.warnings,
      ...(result.reconciliation ? { reconciliation: result.reconciliation } : {}),
      ...(result.summary ? { printedSummary: result.summary } : {}),
      ...(result.summary && result.format === FORMAT_MT4 ? { printedByMt4: true } : {}),
      ...(result.positions ? { positions: result.positions } : {}),
    };
    const at = new Date().toISOString();
    const importing = swapChosen(dialog)
      ? applyImportAsPositions(outcome, id, at, { stored: planned.stored, swaps })
      : applyImport(outcome, id, at);
    let edit: Edit;
    try {
      edit = importWithReviewClock(dialog, importing, target);
    } catch (error) {
      confirm.disabled = false;
      showToast(errorMessage(error), "error");
      return;
    }
    dispatch(edit).then(
      () => {
        dialog.close();
        const record = getState().workspace.imports.find((r) => r.id === id);
        const added = record?.added ?? 0;
        const duplicates = record?.duplicates ?? 0;
        showToast(
          `${countLabel(added, "ligne importée", "lignes importées")}. ${countLabel(duplicates, "doublon ignoré", "doublons ignorés")}.${swapDoneText(record)}`,
        );
      },
      (error: unknown) => {
        confirm.disabled = false;
        showToast(errorMessage(error), "error");
      },
    );
  });
}
