// The trades the chosen account and period select, and the date bounds the period toolbar
// (../shell/period-toolbar.ts) shows for them.
import { emptyStateHtml, linkButtonHtml } from "../shell/helpers";
import type { DateBounds } from "../shell/period-toolbar";
import { perAccount } from "../store/select";
import { type State, getState } from "../store/state";
import type { Trade } from "../store/workspace";
import { dayOf } from "./time-order";

export type { JournalKind } from "../store/state";
export type { DateBounds } from "../shell/period-toolbar";

/** Trades of the selected account whose report date lies within the chosen period. */
export function accountPeriodTrades(state: State = getState()): Trade[] {
  const { trades, selectedAccount } = state.workspace;
  const { periodFrom: from, periodTo: to } = state.view;
  const out: Trade[] = [];
  for (const trade of trades) {
    if (trade.accountId === selectedAccount && inPeriod(trade.closedAt, from, to)) out.push(trade);
  }
  return out;
}

/** Whether the date part of `closedAt` lies within the bounds (an empty bound is no bound). */
export function inPeriod(closedAt: string, from: string, to: string): boolean {
  if (from === "" && to === "") return true;
  // A bound of ten characters (a day) orders a time as its first ten characters do, so the
  // time is compared whole: no date part is cut out per trade on a period change.
  if ((from === "" || from.length === 10) && (to === "" || to.length === 10))
    return (from === "" || closedAt >= from) && (to === "" || closedAt <= to || closedAt.startsWith(to));
  const day = dayOf(closedAt);
  return (from === "" || day >= from) && (to === "" || day <= to);
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;

/** The bounds of a list of report times, ignoring times without a readable date. */
export function dateBounds(times: Iterable<string>): DateBounds {
  let first = "";
  let last = "";
  for (const time of times) {
    const day = dayOf(time);
    if (!DAY.test(day)) continue;
    if (first === "" || day < first) first = day;
    if (day > last) last = day;
  }
  return { first, last };
}

/** Date bounds of the selected account's trades, built again only when they change. */
export const accountBounds = perAccount((own) => dateBounds(own.map((trade) => trade.closedAt)));

export function noAccountStateHtml(): string {
  return emptyStateHtml(
    "Commence par ajouter ton compte",
    "Choisis un nom et la devise utilisée par ton courtier. Tu pourras ensuite importer ton historique.",
    linkButtonHtml("accounts", "Ajouter un compte", true),
  );
}
