// The trader's journal: one Workspace value, its checks, and its single IndexedDB record, replaced
// whole by each write. The value on screen is the state's (./state.ts), changed through dispatch.
import type { SwappedRows } from "./position-swap";
import { recordOf, valueOfRecord } from "./record";
import { serverClockIsValid } from "./server-clock";
import { TRADE_KEYS } from "./trade-keys";
import type { AccountLimits, DayPage, Playbook, TradeReview } from "./review-record";

export const CURRENCIES = ["USD", "EUR", "GBP", "CHF", "CAD", "AUD", "JPY"] as const;
export type Currency = (typeof CURRENCIES)[number];

export const ACCOUNT_TYPES = ["real", "demo", "prop"] as const;
export type AccountType = (typeof ACCOUNT_TYPES)[number];

export const EMOTIONS = ["Serein", "Hésitant", "Précipité", "Frustré", "Confiant"] as const;
export type Emotion = "" | (typeof EMOTIONS)[number];

export const MAX_ACCOUNTS = 200;
export const MAX_TRADES = 100000;

export interface Account {
  id: string;
  name: string;
  broker: string;
  currency: Currency;
  type: AccountType;
  initialBalance: number | null;
  /** What a funded-account programme allows; absent when the trader set none. */
  limits?: AccountLimits;
  /** The clock its reports are written in (see ./server-clock.ts); absent while unknown. */
  serverClock?: string;
}

export type TradeSide = "buy" | "sell" | "";
export type TradeKind = "close" | "entry" | "cash";

export interface Trade extends TradeReview {
  id: string;
  accountId: string;
  ticket: string;
  symbol: string;
  side: TradeSide;
  kind: TradeKind;
  closedAt: string;
  openedAt: string | null;
  lots: number;
  entry: number | null;
  exit: number | null;
  profit: number;
  commission: number;
  swap: number;
  fee: number;
  net: number;
  source: string;
  importedAt: string;
  note: string;
  strategy: string;
  emotion: Emotion | string;
  /** The amount the trader planned to risk on it, in account money; null (or absent in older
   * records) when none was entered. */
  risk: number | null;
  /** The trader's tags, each trimmed and non-empty; absent in older records (no tag). */
  tags?: string[];
  /** True for an operation entered by hand rather than read from a report; absent otherwise. */
  manual?: boolean;
  /** A cash movement's kind as the report names it ("deposit", "withdrawal"…, see
   * ui/trades/cash-kind.ts); absent when the report does not tell, and in older records. */
  cashKind?: string;
  /** The closing deals of a position closed in several parts (2 or more); absent otherwise. */
  partialCloses?: number;
  /** The stop and the target as the report gives them; absent (or null) where it gives none. */
  stopLoss?: number | null;
  takeProfit?: number | null;
}

export interface ImportRecord {
  id: string;
  accountId: string;
  file: string;
  at: string;
  added: number;
  duplicates: number;
  conflicts: number;
  rejected: number;
  warnings: string[];
  /** Ids of the operations this import added; absent in imports recorded before undo existed. */
  tradeIds?: string[];
  /** Ids of the file's operations that were already stored (duplicates and conflicts); absent in
   * imports recorded before undo existed. */
  alsoBrought?: string[];
  /** The reconciliation with the report's printed totals; absent in imports recorded before it. */
  reconciliation?: {
    outcome: "agree" | "differ" | "none" | "missing";
    printed: number | null;
    read: number | null;
    /** The figure that differs when it is not the net: the cash or the count of trades. */
    check?: "cash" | "count";
    /** The figures besides the net that agreed. */
    agreed?: ("cash" | "count")[];
  };
  /** The summary that the report prints (MT4 Details, MT5 Results): each figure's numbers as
   * printed, by name ("grossProfit", "shortTrades"…, see ui/import/summary/labels.ts), and the
   * decimals of its amounts; absent in imports recorded before it, and for reports without one. */
  printedSummary?: { [figure: string]: number[] | number | undefined };
  /** True when that summary is MetaTrader 4's (its drawdown % has its own definition); absent
   * for MetaTrader 5, and in imports recorded before it was noted. */
  printedByMt4?: boolean;
  /** The deal rows that this import's positions replaced, kept to put them back when it is
   * undone; absent in imports that replaced none. */
  swapped?: SwappedRows[];
}

export interface Workspace {
  version: 1;
  accounts: Account[];
  trades: Trade[];
  imports: ImportRecord[];
  selectedAccount: string;
  checklist: Record<string, unknown>;
  /** The trader's review habits (./review-record.ts); each absent until first written. */
  playbooks?: Playbook[];
  mistakes?: string[];
  days?: Record<string, DayPage>;
  /** The trader's grouping of symbols: symbol in upper case → instrument (see
   * ui/trades/instrument.ts); absent in older records and until a first correction. */
  instrumentCorrections?: Record<string, string>;
}

export const DB_NAME = "qel-desk-private";
export const STORE_NAME = "workspace";
export const RECORD_KEY = "data";

export const MSG_NOT_A_BACKUP = "Ce fichier n’est pas une sauvegarde QEL Vaza valide.";
export const MSG_CAPACITY = "La sauvegarde dépasse la capacité de cet espace.";
export const MSG_BAD_ACCOUNT = "Un compte de la sauvegarde est invalide.";
export const MSG_BAD_TRADE = "Une opération de la sauvegarde est invalide.";
export const MSG_BAD_SELECTION = "Le compte sélectionné est absent de la sauvegarde.";
export const MSG_NOT_READY =
  "Le stockage local n’est pas prêt. Recharge l’application avant de modifier les données.";
export const MSG_SAVE_ERROR =
  "Enregistrement impossible. Exporte une sauvegarde avant de fermer l’application.";
export const MSG_SAVE_ABORT = "Enregistrement interrompu.";
export const MSG_DB_UNAVAILABLE = "Le stockage local est indisponible.";
/** A change that the next start would refuse is not written (see dispatch). */
export const MSG_COMMIT_CAPACITY =
  "Capacité de cet espace atteinte : 200 comptes et 100\u202f000 opérations au maximum.";
export const MSG_COMMIT_INVALID =
  "Enregistrement refusé : ces données ne pourraient pas être relues au prochain démarrage.";

/** A change asked for while another is being written is refused (see dispatch). */
export const MSG_COMMIT_BUSY = "Un enregistrement est déjà en cours. Réessaie dans un instant.";

export function emptyWorkspace(): Workspace {
  return { version: 1, accounts: [], trades: [], imports: [], selectedAccount: "", checklist: {} };
}

// ---------------------------------------------------------------------------------------------
// Validation

const CURRENCY_SET: ReadonlySet<unknown> = new Set(CURRENCIES);
const TYPE_SET: ReadonlySet<unknown> = new Set(ACCOUNT_TYPES);
const KIND_SET: ReadonlySet<unknown> = new Set(["close", "entry", "cash"]);
const SIDE_SET: ReadonlySet<unknown> = new Set(["buy", "sell", ""]);
const NET_TOLERANCE = 0.000001;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function accountIsValid(account: unknown, seen: Set<string>): boolean {
  if (!isObject(account)) return false;
  const { id, name, broker, currency, type, initialBalance } = account;
  if (typeof id !== "string" || seen.has(id)) return false;
  seen.add(id);
  if (typeof name !== "string" || typeof broker !== "string") return false;
  if (!CURRENCY_SET.has(currency) || !TYPE_SET.has(type)) return false;
  if (!serverClockIsValid(account.serverClock)) return false;
  if (initialBalance === null) return true;
  return isFiniteNumber(initialBalance) && initialBalance >= 0;
}

function tradeIsValid(trade: unknown, accountIds: Set<string>, seen: Set<string>): boolean {
  if (!isObject(trade)) return false;
  const accountId = trade.accountId;
  if (typeof accountId !== "string" || !accountIds.has(accountId)) return false;
  const id = trade.id;
  if (typeof id !== "string" || seen.has(id)) return false;
  seen.add(id);
  if (!KIND_SET.has(trade.kind) || !SIDE_SET.has(trade.side)) return false;
  if (
    typeof trade.ticket !== "string" ||
    typeof trade.symbol !== "string" ||
    typeof trade.closedAt !== "string" ||
    typeof trade.source !== "string" ||
    typeof trade.importedAt !== "string" ||
    typeof trade.note !== "string" ||
    typeof trade.strategy !== "string" ||
    typeof trade.emotion !== "string"
  ) {
    return false;
  }
  const { lots, profit, commission, swap, fee, net } = trade;
  if (
    !isFiniteNumber(lots) ||
    !isFiniteNumber(profit) ||
    !isFiniteNumber(commission) ||
    !isFiniteNumber(swap) ||
    !isFiniteNumber(fee) ||
    !isFiniteNumber(net)
  ) {
    return false;
  }
  if (!riskIsValid(trade.risk)) return false;
  if (!tagsAreValid(trade.tags)) return false;
  if (trade.manual !== undefined && typeof trade.manual !== "boolean") return false;
  if (trade.cashKind !== undefined && typeof trade.cashKind !== "string") return false;
  if (!optionalLevelIsValid(trade.stopLoss) || !optionalLevelIsValid(trade.takeProfit)) return false;
  const parts = trade.partialCloses;
  if (parts !== undefined && !(Number.isInteger(parts) && (parts as number) > 1)) return false;
  return Math.abs(net - (profit + commission + swap + fee)) <= NET_TOLERANCE;
}

/** Instrument corrections are absent, or texts by text. */
function correctionsAreValid(value: unknown): boolean {
  if (value === undefined) return true;
  if (!isObject(value) || Array.isArray(value)) return false;
  for (const key of Object.keys(value)) if (typeof value[key] !== "string") return false;
  return true;
}

/** A price level is absent, null or a price above 0. */
function optionalLevelIsValid(level: unknown): boolean {
  return level === undefined || level === null || (isFiniteNumber(level) && level > 0);
}

/** Tags are absent, or a list of texts. */
function tagsAreValid(tags: unknown): boolean {
  if (tags === undefined) return true;
  if (!Array.isArray(tags)) return false;
  for (const tag of tags) if (typeof tag !== "string") return false;
  return true;
}

/** A planned risk is absent, null or an amount above 0. */
export function riskIsValid(risk: unknown): boolean {
  return risk === undefined || risk === null || (isFiniteNumber(risk) && risk > 0);
}

/** Runs every check in order; returns the first failing message, or null when the value is sound. */
export function workspaceProblem(value: unknown): string | null {
  if (
    !isObject(value) ||
    value.version !== 1 ||
    !Array.isArray(value.accounts) ||
    !Array.isArray(value.trades) ||
    !Array.isArray(value.imports) ||
    typeof value.selectedAccount !== "string" ||
    !isObject(value.checklist)
  ) {
    return MSG_NOT_A_BACKUP;
  }
  const accounts: unknown[] = value.accounts;
  const trades: unknown[] = value.trades;
  if (accounts.length > MAX_ACCOUNTS || trades.length > MAX_TRADES) return MSG_CAPACITY;
  const accountIds = new Set<string>();
  for (const account of accounts) {
    if (!accountIsValid(account, accountIds)) return MSG_BAD_ACCOUNT;
  }
  const tradeIds = new Set<string>();
  for (const trade of trades) {
    if (!tradeIsValid(trade, accountIds, tradeIds)) return MSG_BAD_TRADE;
  }
  if (value.selectedAccount !== "" && !accountIds.has(value.selectedAccount)) {
    return MSG_BAD_SELECTION;
  }
  if (!correctionsAreValid(value.instrumentCorrections)) return MSG_NOT_A_BACKUP;
  return null;
}

function hasTradeKeys(keys: readonly string[]): boolean {
  if (keys.length !== TRADE_KEYS.length) return false;
  for (let i = 0; i < keys.length; i++) if (keys[i] !== TRADE_KEYS[i]) return false;
  return true;
}

/**
 * A trade of the usual keys, copied as one object literal. An object given its keys one by one
 * under computed names, past a dozen or so, is kept by the engine as a dictionary: slower to read
 * and to walk everywhere afterwards (packing the record walks each trade's keys).
 */
function copyUsualTrade(t: Record<string, unknown>): Trade {
  const c = copyPlain;
  return {
    id: c(t.id),
    accountId: c(t.accountId),
    ticket: c(t.ticket),
    symbol: c(t.symbol),
    side: c(t.side),
    kind: c(t.kind),
    closedAt: c(t.closedAt),
    openedAt: c(t.openedAt),
    lots: c(t.lots),
    entry: c(t.entry),
    exit: c(t.exit),
    profit: c(t.profit),
    commission: c(t.commission),
    swap: c(t.swap),
    fee: c(t.fee),
    net: c(t.net),
    source: c(t.source),
    importedAt: c(t.importedAt),
    note: c(t.note),
    strategy: c(t.strategy),
    emotion: c(t.emotion),
    risk: c(t.risk),
  } as Trade;
}

/** Copies plain objects and arrays key by key (much faster than a structured clone). */
function copyPlain(value: unknown): unknown {
  if (typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) {
    const out = new Array<unknown>(value.length);
    for (let i = 0; i < value.length; i++) out[i] = copyPlain(value[i]);
    return out;
  }
  const proto = Object.getPrototypeOf(value);
  if (proto !== Object.prototype && proto !== null) return structuredClone(value);
  const source = value as Record<string, unknown>;
  const keys = Object.keys(source);
  if (hasTradeKeys(keys)) return copyUsualTrade(source);
  const out: Record<string, unknown> = {};
  for (const key of keys) {
    const copied = copyPlain(source[key]);
    if (key === "__proto__") {
      Object.defineProperty(out, key, {
        value: copied,
        enumerable: true,
        writable: true,
        configurable: true,
      });
    } else {
      out[key] = copied;
    }
  }
  return out;
}

/** A deep copy keeping key order; values with cycles (never written by this program) fall back. */
function deepCopy<T>(value: T): T {
  try {
    return copyPlain(value) as T;
  } catch (error) {
    if (error instanceof RangeError) return structuredClone(value);
    throw error;
  }
}

/**
 * Checks a loaded or restored value and returns a deep copy of it (keys in the same order,
 * unknown keys included). Throws an Error carrying the first failing check's message.
 */
export function validateWorkspace(value: unknown): Workspace {
  const problem = workspaceProblem(value);
  if (problem !== null) throw new Error(problem);
  return deepCopy(value as Workspace);
}

// ---------------------------------------------------------------------------------------------
// Database

let databasePromise: Promise<IDBDatabase> | null = null;

/** Opens the database once per page; later calls share the first promise, failed or not. */
export function openWorkspaceDatabase(): Promise<IDBDatabase> {
  if (databasePromise) return databasePromise;
  databasePromise = new Promise<IDBDatabase>((resolve, reject) => {
    const unavailable = (): void => reject(new Error(MSG_DB_UNAVAILABLE));
    let request: IDBOpenDBRequest;
    try {
      request = globalThis.indexedDB.open(DB_NAME, 1);
    } catch {
      unavailable();
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE_NAME)) db.createObjectStore(STORE_NAME);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = unavailable;
  });
  return databasePromise;
}

/** Reads the stored record: none gives the empty workspace; a record must pass validation. */
export async function loadWorkspace(): Promise<Workspace> {
  const db = await openWorkspaceDatabase();
  const record = await new Promise<unknown>((resolve, reject) => {
    const tx = db.transaction(STORE_NAME, "readonly");
    const request = tx.objectStore(STORE_NAME).get(RECORD_KEY);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(MSG_DB_UNAVAILABLE));
    tx.onabort = () => reject(tx.error ?? new Error(MSG_DB_UNAVAILABLE));
  });
  if (record === undefined) return emptyWorkspace();
  // The record was just deserialised and nothing else holds it: checking it is enough, a copy
  // would change nothing but the time taken.
  const value = valueOfRecord(record);
  const problem = workspaceProblem(value);
  if (problem !== null) throw new Error(problem);
  return value as Workspace;
}

/** Writes the whole workspace under "data"; resolves once the transaction has completed. */
export async function saveWorkspace(workspace: Workspace): Promise<void> {
  const db = await openWorkspaceDatabase();
  await new Promise<void>((resolve, reject) => {
    let settled = false;
    const settle = (error: Error | null): void => {
      if (settled) return;
      settled = true;
      if (error) reject(error);
      else resolve();
    };
    let tx: IDBTransaction;
    try {
      // Strict durability: a commit reported done is on disk, even if the machine then stops.
      tx = db.transaction(STORE_NAME, "readwrite", { durability: "strict" });
    } catch {
      settle(new Error(MSG_SAVE_ERROR));
      return;
    }
    tx.oncomplete = () => settle(null);
    tx.onerror = () => settle(new Error(MSG_SAVE_ERROR));
    tx.onabort = () => settle(new Error(MSG_SAVE_ABORT));
    try {
      // Stored with its trades in columns (./record.ts): far quicker to clone than the objects.
      tx.objectStore(STORE_NAME).put(recordOf(workspace), RECORD_KEY);
    } catch {
      // The value could not be cloned or the store refused it before any request ran.
      settle(new Error(MSG_SAVE_ERROR));
      try {
        tx.abort();
      } catch {
        // already finished
      }
    }
  });
}
