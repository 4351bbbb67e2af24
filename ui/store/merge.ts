// Merging imported trades into the stored ones without duplicates: the id is the key, and a
// stored trade (with the trader's notes) always wins over an imported one with the same id.
import type { Trade } from "./workspace";

export interface MergeResult {
  trades: Trade[];
  added: number;
  duplicates: number;
  conflicts: number;
  /** With `withIds`: ids of the trades added, in order. */
  addedIds: string[];
  /** With `withIds`: ids of the imported trades that were already stored (duplicates and
   * conflicts), once each. */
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

/**
 * Merges `imported` into `existing`. The lists of ids (what an import record keeps so that the
 * import can be undone) are made only with `withIds`: the review's preview needs counts alone.
 */
export function mergeTrades(
  existing: readonly Trade[],
  imported: readonly Trade[],
  withIds = false,
): MergeResult {
  const index = new Map<string, Trade>();
  for (const trade of existing) if (!index.has(trade.id)) index.set(trade.id, trade);
  const trades = existing.slice();
  const addedIds: string[] = [];
  const added = withIds ? new Set<string>() : null;
  const stored = withIds ? new Set<string>() : null;
  let count = 0;
  let duplicates = 0;
  let conflicts = 0;
  for (const trade of imported) {
    const known = index.get(trade.id);
    if (known === undefined) {
      index.set(trade.id, trade);
      trades.push(trade);
      count++;
      if (added !== null) {
        addedIds.push(trade.id);
        added.add(trade.id);
      }
      continue;
    }
    if (sameValues(known, trade)) duplicates++;
    else conflicts++;
    // A repeat of a row added by this same file is not one that was stored before.
    if (stored !== null && added !== null && !added.has(trade.id)) stored.add(trade.id);
  }
  return {
    trades,
    added: count,
    duplicates,
    conflicts,
    addedIds,
    storedIds: stored === null ? [] : [...stored],
  };
}

/**
 * The counts that mergeTrades gives, worked out a few trades at a time so that a large import's
 * review never holds the page's thread for long: each `step` goes through at most `budget`
 * trades, the stored ones first.
 */
export class MergeCount {
  added = 0;
  duplicates = 0;
  conflicts = 0;
  private readonly index = new Map<string, Trade>();
  private storedAt = 0;
  private importedAt = 0;

  constructor(
    private readonly existing: readonly Trade[],
    private readonly imported: readonly Trade[],
  ) {}

  /** Counts at most `budget` more trades; true once every trade is counted. */
  step(budget: number): boolean {
    const { existing, imported, index } = this;
    let left = budget;
    for (; left > 0 && this.storedAt < existing.length; left--) {
      const trade = existing[this.storedAt++] as Trade;
      if (!index.has(trade.id)) index.set(trade.id, trade);
    }
    for (; left > 0 && this.importedAt < imported.length; left--) {
      const trade = imported[this.importedAt++] as Trade;
      const known = index.get(trade.id);
      if (known === undefined) {
        index.set(trade.id, trade);
        this.added++;
      } else if (sameValues(known, trade)) {
        this.duplicates++;
      } else {
        this.conflicts++;
      }
    }
    return this.storedAt >= existing.length && this.importedAt >= imported.length;
  }
}
