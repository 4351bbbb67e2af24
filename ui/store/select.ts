// Memoised selectors: values derived from the state, built again only when one of their inputs
// changes. Edits replace what they change and share the rest, so an input is the same exactly
// when it is the same object (or text).
import { type State, getState } from "./state";
import type { Account, Currency, Trade } from "./workspace";

/** What a selector last built, and from which inputs; handed to the next build to reuse parts. */
export interface Built<I, R> {
  inputs: I;
  value: R;
}

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

/**
 * A selector of the state: `inputs` picks what the value depends on, `build` makes the value
 * from them (with what it built last, if anything, and the state they come from). Called without a
 * state, it reads the current one.
 */
export function selector<I extends readonly unknown[], R>(
  inputs: (state: State) => I,
  build: (inputs: I, last: Built<I, R> | null, state: State) => R,
): (state?: State) => R {
  let last: Built<I, R> | null = null;
  return (state = getState()) => {
    const now = inputs(state);
    if (last === null || !sameInputs(last.inputs, now))
      last = { inputs: now, value: build(now, last, state) };
    return last.value;
  };
}

/** The account the journal and the results show: the one just chosen while it is stored, else the selected one. */
export function shownAccount(state: State = getState()): string {
  return state.view.pendingAccount !== "" ? state.view.pendingAccount : state.workspace.selectedAccount;
}

export function selectedAccountRecord(state: State = getState()): Account | undefined {
  const id = state.workspace.selectedAccount;
  if (id === "") return undefined;
  return state.workspace.accounts.find((account) => account.id === id);
}

export function accountCurrency(state: State = getState()): Currency {
  return selectedAccountRecord(state)?.currency ?? "USD";
}

/** The selected account's trades, in workspace order. */
export const accountTrades = selector(
  (state: State) => [state.workspace.trades, state.workspace.selectedAccount] as const,
  ([trades, account]): Trade[] => trades.filter((trade) => trade.accountId === account),
);

/**
 * A selector of a value built from the selected account's trades; `build` receives the value it
 * built before for the same account, if any (to reuse an ordering when only notes changed).
 */
export function perAccount<T>(build: (own: Trade[], previous: T | null) => T): (state?: State) => T {
  return selector(
    (state: State) => [accountTrades(state), state.workspace.selectedAccount] as const,
    ([own, account], last: Built<readonly [Trade[], string], T> | null) =>
      build(own, last !== null && last.inputs[1] === account ? last.value : null),
  );
}

/** A selector with one value per key (a scope, say), of which the `size` read last are kept. */
export interface KeyedSelector<K, R> {
  (key: K, state?: State): R;
  /** Whether the value of `key` is built and up to date with the state. */
  fresh(key: K, state?: State): boolean;
  /** Marks `key` as read last, so that it is the last to go. */
  touch(key: K): void;
}

export function keyedSelector<K, I extends readonly unknown[], R>(
  size: number,
  inputs: (state: State) => I,
  build: (key: K, inputs: I, last: Built<I, R> | null, state: State) => R,
): KeyedSelector<K, R> {
  const kept = new Map<K, Built<I, R>>();
  const touch = (key: K): void => {
    const built = kept.get(key);
    if (built === undefined) return;
    kept.delete(key);
    kept.set(key, built);
  };
  const read = (key: K, state: State = getState()): R => {
    const now = inputs(state);
    let built = kept.get(key);
    if (built === undefined || !sameInputs(built.inputs, now)) {
      built = { inputs: now, value: build(key, now, built ?? null, state) };
      if (!kept.has(key) && kept.size >= size) kept.delete(kept.keys().next().value as K);
    }
    kept.delete(key);
    kept.set(key, built);
    return built.value;
  };
  const fresh = (key: K, state: State = getState()): boolean => {
    const built = kept.get(key);
    return built !== undefined && sameInputs(built.inputs, inputs(state));
  };
  return Object.assign(read, { fresh, touch });
}
