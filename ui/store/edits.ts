// Changes of the trader's data as pure functions: each takes a workspace and gives a new one (or
// what a confirmation needs to show), sharing every record it does not change. The named edits of
// ./workspace-edits.ts apply them for dispatch.
import { hasReview } from "./review-record";
import { restoreRows, swappedOf } from "./position-swap";
import type { Account, ImportRecord, Trade, Workspace } from "./workspace";

export const ACCOUNT_NAME_MAX = 80;
export const TAG_MAX_LENGTH = 40;
export const TAGS_PER_TRADE_MAX = 20;

export const MSG_ACCOUNT_NAME_EMPTY = "Donne un nom à ce compte.";

/** Whether the trader wrote anything of their own on the operation. */
export function isAnnotated(trade: Trade): boolean {
  return (
    trade.note !== "" ||
    trade.strategy !== "" ||
    trade.emotion !== "" ||
    (trade.risk !== null && trade.risk !== undefined) ||
    (trade.tags?.length ?? 0) > 0 ||
    hasReview(trade)
  );
}

// ---------------------------------------------------------------------------------------------
// Tags

/** A tag as stored: trimmed, inner spaces collapsed, at most 40 characters; "" when nothing is left. */
export function cleanTag(text: string): string {
  return text.trim().replace(/\s+/g, " ").slice(0, TAG_MAX_LENGTH).trim();
}

/** Cleaned tags without empties or repeats (letter case ignored, the first spelling kept), at most 20. */
export function cleanTags(tags: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of tags) {
    const tag = cleanTag(raw);
    const key = tag.toLocaleLowerCase("fr-FR");
    if (tag === "" || seen.has(key)) continue;
    seen.add(key);
    out.push(tag);
    if (out.length === TAGS_PER_TRADE_MAX) break;
  }
  return out;
}

/** Every tag used on the account's operations (all accounts when `accountId` is empty), sorted. */
export function usedTags(workspace: Workspace, accountId = ""): string[] {
  const tags = new Map<string, string>();
  for (const trade of workspace.trades) {
    if (accountId !== "" && trade.accountId !== accountId) continue;
    for (const tag of trade.tags ?? []) {
      const key = tag.toLocaleLowerCase("fr-FR");
      if (!tags.has(key)) tags.set(key, tag);
    }
  }
  return [...tags.values()].sort((a, b) => a.localeCompare(b, "fr-FR"));
}

// ---------------------------------------------------------------------------------------------
// Operations

/**
 * Removes one operation, and its id from the import records' lists: an import that brings it
 * back later adds it again, and only that import may then take it away.
 */
export function deleteTrade(workspace: Workspace, tradeId: string): Workspace {
  const imports = workspace.imports.map((record) => {
    const added = idList(record, "tradeIds");
    const also = idList(record, "alsoBrought");
    if (!added?.includes(tradeId) && !also?.includes(tradeId)) return record;
    const next: ImportRecord = { ...record };
    if (added !== null) next.tradeIds = added.filter((id) => id !== tradeId);
    if (also !== null) next.alsoBrought = also.filter((id) => id !== tradeId);
    return next;
  });
  return { ...workspace, trades: workspace.trades.filter((trade) => trade.id !== tradeId), imports };
}

/** Adds one operation; its id must not be stored yet (the commit's checks refuse a repeat). */
export function addTrade(workspace: Workspace, trade: Trade): Workspace {
  return { ...workspace, trades: [...workspace.trades, trade] };
}

// ---------------------------------------------------------------------------------------------
// Accounts

/** Renames an account; the name is trimmed and cut to 80 characters, and may not be empty. */
export function renameAccount(workspace: Workspace, accountId: string, name: string): Workspace {
  const clean = name.trim().slice(0, ACCOUNT_NAME_MAX).trim();
  if (clean === "") throw new Error(MSG_ACCOUNT_NAME_EMPTY);
  const accounts = workspace.accounts.map((account): Account =>
    account.id === accountId ? { ...account, name: clean } : account,
  );
  return { ...workspace, accounts };
}

export interface AccountCounts {
  trades: number;
  imports: number;
  annotated: number;
}

export function accountCounts(workspace: Workspace, accountId: string): AccountCounts {
  let trades = 0;
  let annotated = 0;
  for (const trade of workspace.trades) {
    if (trade.accountId !== accountId) continue;
    trades++;
    if (isAnnotated(trade)) annotated++;
  }
  const imports = workspace.imports.filter((record) => recordAccount(record) === accountId).length;
  return { trades, imports, annotated };
}

/**
 * Removes an account with its operations and its import records. When it was the selected
 * account, the first remaining account is selected (none when it was the last).
 */
export function deleteAccount(workspace: Workspace, accountId: string): Workspace {
  const accounts = workspace.accounts.filter((account) => account.id !== accountId);
  const selectedAccount =
    workspace.selectedAccount === accountId ? (accounts[0]?.id ?? "") : workspace.selectedAccount;
  return {
    ...workspace,
    accounts,
    trades: workspace.trades.filter((trade) => trade.accountId !== accountId),
    imports: workspace.imports.filter((record) => recordAccount(record) !== accountId),
    selectedAccount,
  };
}

// ---------------------------------------------------------------------------------------------
// Undoing an import

// Import records are kept as they were stored (any shape in older backups): read them defensively.
function field(record: unknown, key: string): unknown {
  return typeof record === "object" && record !== null ? (record as Record<string, unknown>)[key] : undefined;
}

function recordAccount(record: unknown): string {
  const value = field(record, "accountId");
  return typeof value === "string" ? value : "";
}

function idList(record: unknown, key: "tradeIds" | "alsoBrought"): string[] | null {
  const value = field(record, key);
  return Array.isArray(value) && value.every((id) => typeof id === "string") ? (value as string[]) : null;
}

function text(record: unknown, key: string): string {
  const value = field(record, key);
  return typeof value === "string" ? value : "";
}

export interface UndoPlan {
  record: ImportRecord;
  /** Operations this import added, no other import brought, and without the trader's notes. */
  remove: string[];
  /** The same, carrying the trader's notes: removed only when the trader confirms. */
  annotated: string[];
  /** Operations this import added that another import also brought: they stay. */
  shared: string[];
  /** True when the record predates the list of added ids and they were found by file and time. */
  inferred: boolean;
}

/**
 * The operations an import added. Records made since undo exists list them; for an older record
 * they are the account's operations read from the same file name after the previous import was
 * confirmed and before this one was (a report is read, then reviewed, then confirmed, one at a time).
 */
function addedBy(workspace: Workspace, index: number): { ids: string[]; inferred: boolean } {
  const record = workspace.imports[index];
  const listed = idList(record, "tradeIds");
  if (listed !== null) return { ids: listed, inferred: false };
  const accountId = recordAccount(record);
  const file = text(record, "file");
  const at = text(record, "at");
  const after = index > 0 ? text(workspace.imports[index - 1], "at") : "";
  const ids: string[] = [];
  for (const trade of workspace.trades) {
    if (trade.accountId !== accountId || trade.source !== file || trade.manual === true) continue;
    if (trade.importedAt > after && trade.importedAt <= at) ids.push(trade.id);
  }
  return { ids, inferred: true };
}

/**
 * What undoing the import `importId` would do, or null when there is no such import. An operation
 * counts as also brought by another import when that import lists it among the ones it found
 * already stored; an older record without that list, on the same account, confirmed later and
 * with duplicates or conflicts, may have brought any of them, so all of them stay.
 */
export function planImportUndo(workspace: Workspace, importId: string): UndoPlan | null {
  const index = workspace.imports.findIndex((record) => field(record, "id") === importId);
  if (index < 0) return null;
  const record = workspace.imports[index] as ImportRecord;
  const { ids, inferred } = addedBy(workspace, index);
  const accountId = recordAccount(record);
  const at = text(record, "at");
  const broughtElsewhere = new Set<string>();
  let unknownOverlap = false;
  workspace.imports.forEach((other, i) => {
    if (i === index) return;
    const also = idList(other, "alsoBrought");
    if (also !== null) {
      for (const id of also) broughtElsewhere.add(id);
    } else if (recordAccount(other) === accountId && text(other, "at") > at) {
      const repeats = Number(field(other, "duplicates")) + Number(field(other, "conflicts"));
      if (repeats > 0) unknownOverlap = true;
    }
  });
  const byId = new Map(workspace.trades.map((trade) => [trade.id, trade]));
  const plan: UndoPlan = { record, remove: [], annotated: [], shared: [], inferred };
  // A position that replaced deal rows carries their notes: the rows come back with them.
  const swapped = new Set(swappedOf(record).map((entry) => entry.id));
  for (const id of ids) {
    const trade = byId.get(id);
    if (trade === undefined) continue; // deleted since
    if (unknownOverlap || broughtElsewhere.has(id)) plan.shared.push(id);
    else if (isAnnotated(trade) && !swapped.has(id)) plan.annotated.push(id);
    else plan.remove.push(id);
  }
  return plan;
}

/**
 * Applies a plan: removes its operations (the annotated ones too when `withAnnotated`) and the
 * import record. An operation that stays because another import also brought it becomes one that
 * the first such import added, so undoing that import later removes it.
 */
export function undoImport(workspace: Workspace, plan: UndoPlan, withAnnotated: boolean): Workspace {
  const gone = new Set(withAnnotated ? [...plan.remove, ...plan.annotated] : plan.remove);
  const handedOver = new Set(plan.shared);
  const imports: ImportRecord[] = [];
  for (const record of workspace.imports) {
    if (record === plan.record) continue;
    const also = idList(record, "alsoBrought");
    const listed = idList(record, "tradeIds");
    if (also === null || listed === null || handedOver.size === 0 || !also.some((id) => handedOver.has(id))) {
      imports.push(record);
      continue;
    }
    const taken = also.filter((id) => handedOver.has(id));
    for (const id of taken) handedOver.delete(id);
    const takenSet = new Set(taken);
    imports.push({
      ...record,
      tradeIds: [...listed, ...taken],
      alsoBrought: also.filter((id) => !takenSet.has(id)),
    });
  }
  return { ...workspace, trades: restoreRows(workspace.trades, swappedOf(plan.record), gone), imports };
}
