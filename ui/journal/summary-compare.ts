// The import review's side-by-side of MetaTrader's printed summary and the same figures computed
// from the file's operations. Worked out only when the trader opens it: a large file's review
// opens as fast as before.
import { FORMAT_MT4, type ImportResult } from "../import/report";
import { compareSummary } from "../import/summary/compare";
import { comparedTableHtml } from "../import/summary/compare-table";

/** The closed block for the review, or "" when the report prints no summary. */
export function summaryCompareHtml(result: ImportResult): string {
  if (result.summary === undefined) return "";
  return `<details class="notice" id="import-summary"><summary>Le relevé de MetaTrader à côté du nôtre</summary><div class="summary-compare-body"></div></details>`;
}

/** Fills the block the first time it is opened. */
export function bindSummaryCompare(root: ParentNode, result: ImportResult): void {
  const details = root.querySelector<HTMLDetailsElement>("#import-summary");
  const printed = result.summary;
  if (details === null || printed === undefined) return;
  details.addEventListener("toggle", () => {
    const body = details.querySelector(".summary-compare-body");
    if (!details.open || body === null || body.childElementCount > 0) return;
    body.innerHTML = comparedTableHtml(compareSummary(printed, result.trades, result.format === FORMAT_MT4));
  });
}
