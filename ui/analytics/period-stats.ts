// Figures of the chosen scope (the selected account, or every account of one currency) over the
// chosen period. The scope's operations are put in statistics order once per trade list; a period
// is then a run of consecutive operations (their dates are in order too), found by two binary
// searches and walked once.
import {
  type FiguresTimeline,
  type PeriodFigures,
  figuresTimeline,
  periodFigures,
  periodRange,
  updatedTimeline,
} from "../trades/figures";
import { keyedSelector, shownAccount } from "../store/select";
import { readingZone } from "../store/reading-clock";
import { accountReadings } from "../trades/clock";
import { excursionVersion } from "../trades/excursion-service";
import { type State, getState } from "../store/state";
import type { Account, Currency } from "../store/workspace";

export interface Scope {
  key: string;
  currency: Currency;
  accounts: Account[];
}

/** Currencies that two accounts or more share, in order of their first account. */
export function sharedCurrencies(state: State = getState()): Currency[] {
  const counts = new Map<Currency, number>();
  for (const account of state.workspace.accounts)
    counts.set(account.currency, (counts.get(account.currency) ?? 0) + 1);
  return [...counts].filter(([, n]) => n > 1).map(([currency]) => currency);
}

/** The scope the results show: every account of the chosen currency, or the shown account. */
export function currentScope(state: State = getState()): Scope {
  const { accounts } = state.workspace;
  const selectedAccount = shownAccount(state);
  const { allOf } = state.view;
  if (allOf !== "" && sharedCurrencies(state).includes(allOf)) {
    const currency = allOf;
    return { key: `all:${currency}`, currency, accounts: accounts.filter((a) => a.currency === currency) };
  }
  const account = accounts.find((a) => a.id === selectedAccount);
  return { key: selectedAccount, currency: account?.currency ?? "USD", accounts: account ? [account] : [] };
}

/** Timelines kept: the scope shown and the three others prefetched. */
const CACHE_SIZE = 4;

/**
 * The scope's operations in statistics order, one per scope, built from the accounts and trade
 * lists. A timeline built from an earlier trade list of the same accounts is brought up to date
 * from that list when an edit only changed some operations (a note, a strategy, a result), which
 * keeps their order; otherwise it is built again.
 */
const timelines = keyedSelector(
  CACHE_SIZE,
  (state: State) =>
    [
      state.workspace.accounts,
      state.workspace.trades,
      state.workspace.instrumentCorrections,
      readingZone(state),
      excursionVersion(),
    ] as const,
  (key: string, [accounts, trades, corrections, zone, measured], last): FiguresTimeline => {
    const scope = scopeOf(key, accounts);
    const ids = new Set(scope.accounts.map((a) => a.id));
    const only = scope.accounts.length === 1 ? (scope.accounts[0] as Account).id : null;
    const own =
      only !== null ? trades.filter((t) => t.accountId === only) : trades.filter((t) => ids.has(t.accountId));
    // Another reading clock, or new MAE/MFE results (the "R atteint" key), change the keys of
    // operations that did not change: built again.
    const earlier =
      last !== null && last.inputs[0] === accounts && last.inputs[3] === zone && last.inputs[4] === measured
        ? updatedTimeline(last.value, own, scope.accounts, corrections)
        : null;
    return (
      earlier ??
      figuresTimeline(own, scope.accounts, undefined, corrections, accountReadings(scope.accounts, zone))
    );
  },
);

/** The scope a key names: "all:" and a currency for every account in it, else one account. */
function scopeOf(key: string, accounts: readonly Account[]): Scope {
  if (key.startsWith("all:")) {
    const currency = key.slice(4) as Currency;
    return { key, currency, accounts: accounts.filter((a) => a.currency === currency) };
  }
  const account = accounts.find((a) => a.id === key);
  return { key, currency: account?.currency ?? "USD", accounts: account ? [account] : [] };
}

export function scopeTimeline(scope: Scope = currentScope(), state: State = getState()): FiguresTimeline {
  return timelines(scope.key, state);
}

/** The scopes the account list offers besides the current one: other accounts, then currencies. */
export function otherScopes(current: Scope = currentScope()): Scope[] {
  const { accounts } = getState().workspace;
  const out: Scope[] = accounts
    .filter((a) => a.id !== current.key)
    .map((a) => ({ key: a.id, currency: a.currency, accounts: [a] }));
  for (const currency of sharedCurrencies()) {
    if (`all:${currency}` !== current.key)
      out.push({
        key: `all:${currency}`,
        currency,
        accounts: accounts.filter((a) => a.currency === currency),
      });
  }
  return out;
}

let prefetch: ReturnType<typeof setTimeout> | undefined;

/**
 * Orders the operations of up to three other scopes while the page is idle (or updates their
 * kept order after a commit), one per task, so that choosing one of them later draws at once. Dropped when the trade list changes first.
 */
export function prefetchOtherScopes(): void {
  clearTimeout(prefetch);
  const { trades } = getState().workspace;
  const pending = otherScopes().slice(0, CACHE_SIZE - 1);
  const next = () => {
    prefetch = setTimeout(() => {
      const scope = pending.shift();
      if (scope === undefined || getState().workspace.trades !== trades) return;
      // Ordered, or brought up to date with the trade list, while nothing else runs.
      if (!timelines.fresh(scope.key)) {
        scopeTimeline(scope);
        // The scope on the page stays the one read last, kept longest.
        timelines.touch(currentScope().key);
      }
      next();
    }, 200);
  };
  next();
}

/** Every figure of the scope over the chosen period; `replaced`: figures nobody reads any more,
 * whose memory the new ones may reuse. */
export function currentFigures(
  scope: Scope = currentScope(),
  replaced?: PeriodFigures,
  state: State = getState(),
): PeriodFigures {
  const timeline = scopeTimeline(scope, state);
  const { periodFrom: from, periodTo: to } = state.view;
  const [lo, hi] = periodRange(timeline, from, to);
  return periodFigures(timeline, lo, hi, from, to, replaced);
}
