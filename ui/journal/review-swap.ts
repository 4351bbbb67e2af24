// The review's offer to swap deal rows for positions: an account that stored an MT5 report's deals
// one row each (before positions were rebuilt) gets its positions in their place when the same
// report comes again, if the trader keeps the box ticked.
import type { ImportResult } from "../import/report";
import { countLabel, escapeHtml } from "../shell/helpers";
import { type Swap, SwapPlanning } from "../store/position-swap";
import type { ImportRecord, Trade } from "../store/workspace";

/** The planning of the swaps an import of `result` into `accountId` would make, to step through. */
export function swapsOffered(
  stored: readonly Trade[],
  result: ImportResult,
  accountId: string,
): SwapPlanning {
  return new SwapPlanning(stored, accountId, result.trades, result.positions ?? []);
}

const counts = (positions: number, rows: number): string =>
  `${countLabel(rows, "transaction enregistrée", "transactions enregistrées")} par ${countLabel(positions, "position", "positions")}`;

/** The offer, ticked; nothing when there is no swap to make. */
export function swapOfferHtml(swaps: readonly Swap[]): string {
  if (swaps.length === 0) return "";
  const rows = swaps.reduce((sum, swap) => sum + swap.rows.length, 0);
  return `<div class="notice" id="import-swap">
  <p>Ce compte contient déjà des transactions de ce rapport, enregistrées une par une avant que les positions ne soient reconstituées.</p>
  <label class="check"><input type="checkbox" id="swap-deals" checked> Remplacer ${escapeHtml(counts(swaps.length, rows))}</label>
  <p class="muted">Notes, stratégie, état d’esprit, tags et risque prévu passent sur chaque position. Annuler cet import remet les transactions telles qu’elles étaient.</p>
</div>`;
}

/** Whether the trader kept the offer. */
export function swapChosen(dialog: HTMLElement): boolean {
  return dialog.querySelector<HTMLInputElement>("#swap-deals")?.checked ?? false;
}

/** The toast's sentence for the swaps an import made, or "". */
export function swapDoneText(record: ImportRecord | undefined): string {
  const swapped = record?.swapped ?? [];
  if (swapped.length === 0) return "";
  const rows = swapped.reduce((sum, entry) => sum + entry.rows.length, 0);
  return ` ${countLabel(swapped.length, "position remplace", "positions remplacent")} ${countLabel(rows, "transaction", "transactions")}.`;
}

/** The confirmation button says what the import will do, the swap included while it is ticked. */
export function wireSwapChoice(dialog: HTMLElement, added: number, swaps: readonly Swap[]): void {
  const box = dialog.querySelector<HTMLInputElement>("#swap-deals");
  const button = dialog.querySelector<HTMLButtonElement>("#confirm-import");
  if (box === null || button === null) return;
  const rows = swaps.reduce((sum, swap) => sum + swap.rows.length, 0);
  const plain = `Importer ${countLabel(added, "nouvelle ligne", "nouvelles lignes")}`;
  const draw = () => {
    button.textContent = box.checked
      ? `${plain} et remplacer ${countLabel(rows, "transaction", "transactions")} par ${countLabel(swaps.length, "position", "positions")}`
      : plain;
  };
  box.addEventListener("change", draw);
  draw();
}
