// The review facts the views read, memoised on the lists they come from: each account's limit
// standing (over its whole history), and which days have a page.
import { keyedSelector, selector } from "../store/select";
import type { State } from "../store/state";
import { dayPagesOf, limitsOf, pageIsBlank } from "../store/review-record";
import { type LimitDay, type LimitStanding, limitStanding } from "./limits";

const standings = keyedSelector(
  8,
  (state: State) => [state.workspace.accounts, state.workspace.trades] as const,
  (accountId: string, [accounts, trades]): LimitStanding | null => {
    const account = accounts.find((a) => a.id === accountId);
    const limits = account ? limitsOf(account) : null;
    if (!limits) return null;
    return limitStanding(
      trades.filter((t) => t.accountId === accountId),
      limits,
    );
  },
);

/** The account's standing against its limits; null when it has none. */
export function accountStanding(accountId: string, state?: State): LimitStanding | null {
  return standings(accountId, state);
}

/** The days that broke a limit of one of the accounts, by date. */
export function brokenDays(accountIds: readonly string[], state?: State): Map<string, LimitDay> {
  const out = new Map<string, LimitDay>();
  for (const id of accountIds) {
    for (const day of accountStanding(id, state)?.brokenDays ?? []) {
      const known = out.get(day.day);
      if (!known) out.set(day.day, { ...day, breaches: [...day.breaches] });
      else for (const b of day.breaches) if (!known.breaches.includes(b)) known.breaches.push(b);
    }
  }
  return out;
}

/** The dates that have a written page. */
export const pageDays = selector(
  (state: State) => [state.workspace.days] as const,
  ([days]): Set<string> =>
    new Set(
      dayPagesOf({ days })
        .filter(([, page]) => !pageIsBlank(page))
        .map(([day]) => day),
    ),
);
