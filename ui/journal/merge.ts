// Merging imported trades into the stored ones without duplicates: the id is the key, and a
// stored trade (with the trader's notes) always wins over an imported one with the same id.
import type { Trade } from "../store/workspace";

export interface MergeResult {
  trades: Trade[];
  added: number;
  duplicates: number;
  conflicts: number;
  /** Ids of the trades added, in order. */
  addedIds: string[];
  /** Ids of the imported trades that were already stored (duplicates and conflicts), once each. */
  storedIds: string[];
}

function sameValues(a: Trade, b: Trade): boolean {
  return (
    Object.is(a.net, b.net) &&
    Object.is(a.lots, b.lots) &&
    a.closedAt === b.closedAt &&
    a.kind === b.kind &&
    a.symbol === b.symbol
  );
}

export function mergeTrades(existing: readonly Trade[], imported: readonly Trade[]): MergeResult {
  const index = new Map<string, Trade>();
  for (const trade of existing) if (!index.has(trade.id)) index.set(trade.id, trade);
  const trades = existing.slice();
  const addedIds: string[] = [];
  const addedSet = new Set<string>();
  const storedIds = new Set<string>();
  let duplicates = 0;
  let conflicts = 0;
  for (const trade of imported) {
    const known = index.get(trade.id);
    if (known === undefined) {
      index.set(trade.id, trade);
      trades.push(trade);
      addedIds.push(trade.id);
      addedSet.add(trade.id);
      continue;
    }
    if (sameValues(known, trade)) duplicates++;
    else conflicts++;
    // A repeat of a row added by this same file is not one that was stored before.
    if (!addedSet.has(trade.id)) storedIds.add(trade.id);
  }
  return { trades, added: addedIds.length, duplicates, conflicts, addedIds, storedIds: [...storedIds] };
}
