// A value derived from the selected account's trades, built again only when the trade list or the
// selected account changes. Commits replace the trade list rather than change it in place, so its
// identity (with its length, as a guard) tells whether the trades are still the same.
import { type Trade, currentWorkspace } from "../store/workspace";

/** `build` receives the account's trades and the value built before for the same account, if any. */
export function perAccount<T>(build: (own: Trade[], previous: T | null) => T): () => T {
  let cached: { trades: object; length: number; account: string; value: T } | null = null;
  return () => {
    const { trades, selectedAccount } = currentWorkspace;
    if (cached === null || cached.trades !== trades || cached.length !== trades.length || cached.account !== selectedAccount) {
      const own = trades.filter((trade) => trade.accountId === selectedAccount);
      const previous = cached !== null && cached.account === selectedAccount ? cached.value : null;
      cached = { trades, length: trades.length, account: selectedAccount, value: build(own, previous) };
    }
    return cached.value;
  };
}
