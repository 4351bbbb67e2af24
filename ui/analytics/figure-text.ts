// How the results view writes its figures: amounts in the currency of the scope shown, ratios,
// percentages, multiples of R and durations, and the view's own choices read from the state.
import { escapeHtml, formatMoney, formatNumber } from "../shell/helpers";
import { selector } from "../store/select";
import { type ResultsChoices, type State, getState } from "../store/state";
import type { BreakdownId } from "../trades/breakdowns";
import { currentScope } from "./period-stats";

export type SortColumn = "" | "key" | "count" | "net" | "winRate" | "profitFactor";

/** The results view's choices that are not figures (breakdown, sort, curve, month). */
export function choices(): ResultsChoices & { breakdown: BreakdownId; sort: SortColumn } {
  return getState().view.results as ResultsChoices & { breakdown: BreakdownId; sort: SortColumn };
}

/** The currency of the scope shown, which every amount of the view is written in. */
export const scopeCurrency = selector(
  (state: State) =>
    [
      state.workspace.accounts,
      state.workspace.selectedAccount,
      state.view.pendingAccount,
      state.view.allOf,
    ] as const,
  (_inputs, _last, state): string => currentScope(state).currency,
);
export const money = (value: unknown) => formatMoney(value, scopeCurrency());

export function profitFactorText(value: number | null): string {
  if (value === null) return "—";
  if (value === Infinity) return "Sans perte";
  return formatNumber(value, 2);
}

export function percentText(value: number | null, digits = 1): string {
  return value === null ? "—" : `${formatNumber(value, digits)} %`;
}

export function rText(value: number | null): string {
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

/** One labelled value of a panel's list of results. */
export function line(label: string, value: string, title = ""): string {
  return `<div${title ? ` title="${escapeHtml(title)}"` : ""}><span>${escapeHtml(label)}</span><strong>${escapeHtml(value)}</strong></div>`;
}
