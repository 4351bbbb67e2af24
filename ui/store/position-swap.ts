// MT5 deal rows swapped for the positions they make. A journal that stored a report's deals one
// row each (before positions were rebuilt) gets, when the same report comes again, each position
// in place of its deal rows, with what the trader wrote on them; the import keeps the rows it took
// away, so that undoing it puts them back as they were. Pure.
import type { Trade } from "./workspace";

/** As many tags as an operation holds (see ./edits.ts). */
const TAGS_MAX = 20;

/** The rows' tags together, each once (letter case ignored, the first spelling kept). */
function tagsTogether(rows: readonly Trade[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const row of rows) {
    for (const tag of row.tags ?? []) {
      const key = tag.toLocaleLowerCase("fr-FR");
      if (seen.has(key) || out.length === TAGS_MAX) continue;
      seen.add(key);
      out.push(tag);
    }
  }
  return out;
}

/** A position read from a report, and the ids of the deal rows it stands for. */
export interface PositionDeals {
  id: string;
  deals: string[];
}

/** A position and the stored rows of its deals that it replaces, in their order in the journal. */
export interface Swap {
  position: Trade;
  rows: Trade[];
  /** Where each row stood in the journal's list. */
  places: number[];
}

/** What an import record keeps of a swap: the position's id, the rows it took away and where
 * they stood in the list. */
export interface SwappedRows {
  id: string;
  rows: Trade[];
  places: number[];
}

/**
 * The swaps an import of `imported` into `accountId` offers: each position whose deals the account
 * holds as rows of their own. A position already stored as such (its id and its ticket) is none.
 * Planned a slice at a time (`step`), so that a page can plan 100 000 rows between its frames.
 */
export class SwapPlanning {
  /** The swaps planned so far; all of them once `step` says it is done. */
  readonly swaps: Swap[] = [];
  private readonly place = new Map<string, number>();
  private readonly byId = new Map<string, Trade>();
  private storedAt = 0;
  private importedAt = 0;
  private positionAt = 0;

  constructor(
    private readonly stored: readonly Trade[],
    private readonly accountId: string,
    private readonly imported: readonly Trade[],
    private readonly positions: readonly PositionDeals[],
  ) {}

  /** Plans for at most about `budget` more rows, positions and deals; true once all is planned. */
  step(budget: number): boolean {
    const { stored, imported, positions, place, byId } = this;
    if (positions.length === 0) return true;
    let left = budget;
    for (; left > 0 && this.storedAt < stored.length; left--) {
      const i = this.storedAt++;
      const trade = stored[i] as Trade;
      if (trade.accountId === this.accountId && !place.has(trade.id)) place.set(trade.id, i);
    }
    for (; left > 0 && this.importedAt < imported.length; left--) {
      const trade = imported[this.importedAt++] as Trade;
      if (trade.kind === "close") byId.set(trade.id, trade);
    }
    while (left > 0 && this.positionAt < positions.length) {
      const { id, deals } = positions[this.positionAt++] as PositionDeals;
      left -= 1 + deals.length;
      const swap = this.swapOf(id, deals);
      if (swap !== null) this.swaps.push(swap);
    }
    return this.positionAt >= positions.length;
  }

  private swapOf(id: string, deals: readonly string[]): Swap | null {
    const { stored, place } = this;
    const position = this.byId.get(id);
    if (position === undefined) return null;
    const at = place.get(id);
    if (at !== undefined && (stored[at] as Trade).ticket === position.ticket) return null;
    const spots: number[] = [];
    for (const deal of deals) {
      const i = place.get(deal);
      if (i !== undefined) spots.push(i);
    }
    if (spots.length === 0) return null;
    spots.sort((a, b) => a - b);
    return { position, rows: spots.map((i) => stored[i] as Trade), places: spots };
  }
}

/** The swaps an import offers, planned in one go (see SwapPlanning). */
export function plannedSwaps(
  stored: readonly Trade[],
  accountId: string,
  imported: readonly Trade[],
  positions: readonly PositionDeals[],
): Swap[] {
  const planning = new SwapPlanning(stored, accountId, imported, positions);
  planning.step(Infinity);
  return planning.swaps;
}

/**
 * The position carrying what the trader wrote on its rows: the notes joined, the tags and the
 * mistakes together, the first strategy, mood, risk and playbook found on its exits, then on its
 * entries.
 */
export function carriedOver(position: Trade, rows: readonly Trade[]): Trade {
  const ordered = [
    ...rows.filter((row) => row.kind === "close"),
    ...rows.filter((row) => row.kind !== "close"),
  ];
  const notes: string[] = [];
  for (const row of rows) if (row.note.trim() !== "" && !notes.includes(row.note)) notes.push(row.note);
  const tags = tagsTogether(rows);
  const carried: Trade = {
    ...position,
    note: notes.join("\n\n"),
    strategy: ordered.find((row) => row.strategy !== "")?.strategy ?? "",
    emotion: ordered.find((row) => row.emotion !== "")?.emotion ?? "",
    risk: ordered.find((row) => typeof row.risk === "number")?.risk ?? null,
  };
  if (tags.length > 0) carried.tags = tags;
  // The review's fields the same way: the first playbook (with its ticked rules), every mistake.
  const followed = ordered.find((row) => typeof row.playbook === "string" && row.playbook !== "");
  if (followed?.playbook !== undefined) carried.playbook = followed.playbook;
  if (followed?.rulesFollowed !== undefined) carried.rulesFollowed = followed.rulesFollowed.slice();
  const mistakes = [...new Set(rows.flatMap((row) => (Array.isArray(row.mistakes) ? row.mistakes : [])))];
  if (mistakes.length > 0) carried.mistakes = mistakes;
  return carried;
}

/**
 * The trades with each swap made: the position, carrying the rows' fields, in the place of the
 * last of its rows, the others gone. Gives what the import record keeps to undo it.
 */
export function swapRows(
  trades: readonly Trade[],
  swaps: readonly Swap[],
): { trades: Trade[]; swapped: SwappedRows[] } {
  const last = new Map<Trade, Trade>();
  const gone = new Set<Trade>();
  const swapped: SwappedRows[] = [];
  for (const { position, rows, places } of swaps) {
    for (const row of rows) gone.add(row);
    last.set(rows[rows.length - 1] as Trade, carriedOver(position, rows));
    swapped.push({ id: position.id, rows: rows.slice(), places: places.slice() });
  }
  const out: Trade[] = [];
  for (const trade of trades) {
    const position = last.get(trade);
    if (position !== undefined) out.push(position);
    else if (!gone.has(trade)) out.push(trade);
  }
  return { trades: out, swapped };
}

/**
 * The trades without those `removed` names, and with the rows that any of them had replaced back
 * where they stood: each at its place in the list of the moment it was taken away, which gives the
 * list of that moment again when nothing else changed since. A row whose id came back meanwhile
 * (another import) is not put back twice.
 */
export function restoreRows(
  trades: readonly Trade[],
  swapped: readonly SwappedRows[],
  removed: ReadonlySet<string>,
): Trade[] {
  const kept = trades.filter((trade) => !removed.has(trade.id));
  const present = new Set(kept.map((trade) => trade.id));
  const back: { row: Trade; place: number }[] = [];
  for (const { id, rows, places } of swapped) {
    if (!removed.has(id)) continue;
    rows.forEach((row, k) => {
      if (!present.has(row.id)) back.push({ row, place: places[k] ?? Infinity });
    });
  }
  if (back.length === 0) return kept;
  back.sort((a, b) => a.place - b.place);
  const out: Trade[] = [];
  let next = 0;
  for (const trade of kept) {
    while (next < back.length && (back[next] as { place: number }).place <= out.length)
      out.push((back[next++] as { row: Trade }).row);
    out.push(trade);
  }
  while (next < back.length) out.push((back[next++] as { row: Trade }).row);
  return out;
}

function field(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

/** The rows that an import's positions replaced, as it recorded them (import records of older
 * versions, and most others, have none; any other shape counts as none). */
export function swappedOf(record: unknown): SwappedRows[] {
  const value = field(record, "swapped");
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is SwappedRows =>
      typeof field(entry, "id") === "string" &&
      Array.isArray(field(entry, "rows")) &&
      Array.isArray(field(entry, "places")),
  );
}

/** How many deal rows come back when the positions `removed` names are taken away. */
export function rowsComingBack(record: unknown, removed: readonly string[]): number {
  const gone = new Set(removed);
  let count = 0;
  for (const { id, rows } of swappedOf(record)) if (gone.has(id)) count += rows.length;
  return count;
}
