// The named edits that change the trader's data, for dispatch. Each applies the pure functions of
// ./edits.ts and ./merge.ts to the workspace of the moment it is applied (not of the moment a
// dialog opened), sharing every record it does not change.
import { addTrade, deleteAccount, deleteTrade, planImportUndo, renameAccount, undoImport } from "./edits";
import { mergeTrades } from "./merge";
import { type PositionDeals, type Swap, type SwappedRows, plannedSwaps, swapRows } from "./position-swap";
import type { Edit, State } from "./state";
import type { Account, ImportRecord, Trade, Workspace } from "./workspace";

export const MSG_IMPORT_GONE = "Cet import n’est plus dans l’historique.";

function onWorkspace(name: string, change: (workspace: Workspace) => Workspace): Edit {
  return { name, apply: (state: State) => ({ ...state, workspace: change(state.workspace) }) };
}

/** The trader's own fields of one operation (note, strategy, mood, planned risk, tags). */
export type TradeFields = Partial<
  Pick<Trade, "note" | "strategy" | "emotion" | "risk" | "tags" | "playbook" | "rulesFollowed" | "mistakes">
>;

/** Sets fields of one operation, as a copy; an id that names no operation changes nothing. */
export function updateTrade(tradeId: string, fields: TradeFields): Edit {
  return {
    name: "updateTrade",
    apply: (state) => {
      const { trades } = state.workspace;
      if (!trades.some((t) => t.id === tradeId)) return state;
      return {
        ...state,
        workspace: {
          ...state.workspace,
          trades: trades.map((t) => (t.id === tradeId ? { ...t, ...fields } : t)),
        },
      };
    },
  };
}

export function removeTrade(tradeId: string): Edit {
  return onWorkspace("removeTrade", (workspace) => deleteTrade(workspace, tradeId));
}

/** Adds an operation entered by hand; its id must not be stored yet. */
export function addManualTrade(trade: Trade): Edit {
  return onWorkspace("addManualTrade", (workspace) => addTrade(workspace, trade));
}

/** What a confirmed import brings: the report's trades and what its reading found. */
export interface ImportOutcome {
  /** The account chosen when the file was picked. */
  accountId: string;
  file: string;
  trades: readonly Trade[];
  rejected: number;
  warnings: readonly string[];
  reconciliation?: ImportRecord["reconciliation"];
  printedSummary?: ImportRecord["printedSummary"];
  printedByMt4?: boolean;
  /** The MT5 positions among `trades`, each with the ids of its deals. */
  positions?: readonly PositionDeals[];
}

/**
 * Merges a report's trades into the account (stored ones, with their notes, win) and records the
 * import under `id` at `at`, listing what it added and what it found already stored.
 */
export function applyImport(outcome: ImportOutcome, id: string, at: string): Edit {
  return onWorkspace("applyImport", (workspace) => importInto(workspace, outcome, id, at));
}

/**
 * The same import, where the account holds deal rows of the report's MT5 positions: each such
 * position replaces its rows, carrying the trader's notes, strategy, mood, tags and risk; the
 * record keeps the rows, and undoing the import puts them back. The swaps `planned` on a list of
 * trades (the review's, a slice at a time) are taken as they are while that list is still the
 * workspace's; planned again otherwise.
 */
export function applyImportAsPositions(
  outcome: ImportOutcome,
  id: string,
  at: string,
  planned?: { stored: readonly Trade[]; swaps: readonly Swap[] },
): Edit {
  return onWorkspace("applyImportAsPositions", (workspace) => {
    const swaps =
      planned !== undefined && planned.stored === workspace.trades
        ? planned.swaps
        : plannedSwaps(workspace.trades, outcome.accountId, outcome.trades, outcome.positions ?? []);
    if (swaps.length === 0) return importInto(workspace, outcome, id, at);
    const { trades, swapped } = swapRows(workspace.trades, swaps);
    const placed = new Set(swapped.map((entry) => entry.id));
    const rest = { ...outcome, trades: outcome.trades.filter((trade) => !placed.has(trade.id)) };
    return importInto({ ...workspace, trades }, rest, id, at, swapped);
  });
}

/** The import recorded; `swapped`, the positions already put in place of their deal rows. */
function importInto(
  workspace: Workspace,
  outcome: ImportOutcome,
  id: string,
  at: string,
  swapped: SwappedRows[] = [],
): Workspace {
  const merged = mergeTrades(workspace.trades, outcome.trades, true);
  const record: ImportRecord = {
    id,
    accountId: outcome.accountId,
    file: outcome.file,
    at,
    added: swapped.length + merged.added,
    duplicates: merged.duplicates,
    conflicts: merged.conflicts,
    rejected: outcome.rejected,
    warnings: outcome.warnings.slice(),
    // The positions put in place are this import's own: undoing it takes them away.
    tradeIds: [...swapped.map((entry) => entry.id), ...merged.addedIds],
    alsoBrought: merged.storedIds,
  };
  if (outcome.reconciliation) record.reconciliation = { ...outcome.reconciliation };
  if (outcome.printedSummary) record.printedSummary = structuredClone(outcome.printedSummary);
  if (outcome.printedByMt4) record.printedByMt4 = true;
  if (swapped.length > 0) record.swapped = swapped;
  return { ...workspace, trades: merged.trades, imports: [...workspace.imports, record] };
}

/** Stores the account chosen as the selected one; the account shown while it was stored is forgotten. */
export function selectAccount(accountId: string): Edit {
  return {
    name: "selectAccount",
    apply: (state) => ({
      workspace: { ...state.workspace, selectedAccount: accountId },
      view: state.view.pendingAccount === "" ? state.view : { ...state.view, pendingAccount: "" },
    }),
  };
}

/** Adds an account and selects it. */
export function addAccount(account: Account): Edit {
  return onWorkspace("addAccount", (workspace) => ({
    ...workspace,
    accounts: [...workspace.accounts, account],
    selectedAccount: account.id,
  }));
}

export function nameAccount(accountId: string, name: string): Edit {
  return onWorkspace("nameAccount", (workspace) => renameAccount(workspace, accountId, name));
}

export function removeAccount(accountId: string): Edit {
  return onWorkspace("removeAccount", (workspace) => deleteAccount(workspace, accountId));
}

/** Undoes an import as planned on the workspace of this moment; refused when it is gone. */
export function revertImport(importId: string, withAnnotated: boolean): Edit {
  return onWorkspace("revertImport", (workspace) => {
    const plan = planImportUndo(workspace, importId);
    if (!plan) throw new Error(MSG_IMPORT_GONE);
    return undoImport(workspace, plan, withAnnotated);
  });
}

/** Replaces the whole workspace with a checked backup. */
export function restoreBackup(restored: Workspace): Edit {
  return onWorkspace("restoreBackup", () => restored);
}
