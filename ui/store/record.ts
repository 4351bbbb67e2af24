// The stored form of the workspace: one record under "data" whose trades are kept column by
// column instead of as 100 000 objects.
//
// IndexedDB serialises a value with the structured clone algorithm, whose cost grows with the
// number of objects and keys: every trade object writes its 22 key names again. In columns, the
// numbers of a key are one Float64Array (copied as bytes), the repeated texts of a key (account,
// symbol, source, emotion...) are a small table and an index array, and the other texts of a key
// are one long text with their lengths. Every key, its value and the order of each trade's keys come back exactly,
// unknown keys included.
//
// The trades are cut into chunks of about 2 500, each in its own columns. Where a chunk ends
// depends only on its trades (the hash of an id, within a minimum and a maximum length), so an
// edit, an insertion or a removal moves the ends of one chunk only. Packing the same trade objects
// gives the same columns: the chunks of the last record written or read are kept, and a commit
// packs again only the chunks whose trades changed (a trade is never changed in place, only
// replaced: see Workspace).
//
// Records written before this form still load as they are: the workspace itself, and the first
// form in columns ("qel-columns-1", all the trades in one set of columns).
import { TRADE_KEYS } from "./trade-keys";
import type { Trade, Workspace } from "./workspace";

/** Marks a record in chunks of columns; a record without a format is a workspace stored as it is. */
export const RECORD_FORMAT = "qel-columns-2";
/** The earlier form: every trade in one set of columns. */
export const RECORD_FORMAT_SINGLE = "qel-columns-1";

type Column =
  /** Every value a number (NaN, infinities and -0 included). */
  | { kind: "numbers"; values: Float64Array }
  /** Every value a number or null: nulls marked 1 in `nulls`. */
  | { kind: "numbersOrNull"; values: Float64Array; nulls: Uint8Array }
  /** Few distinct primitive values (numbers included, -0 kept apart from 0): a table and each
   * trade's index in it. */
  | { kind: "table"; table: unknown[]; index: Uint8Array | Uint16Array | Uint32Array }
  /**
   * Every value a text (or null, marked 1 in `nulls`): the texts end to end, and their lengths.
   * With `shared`, each value starts with that many characters of the previous one (a null or a
   * gap counts as ""), and only the rest is in `text` and `lengths`; records without it hold the
   * whole texts.
   */
  | { kind: "text"; text: string; lengths: Uint32Array; nulls: Uint8Array | null; shared?: Uint8Array | null }
  /** Anything else, one value per trade. */
  | { kind: "values"; values: unknown[] };

export interface TradeColumns {
  count: number;
  /** Each distinct key order of the trades. */
  shapes: string[][];
  /** The shape of each trade. */
  shapeOf: Uint8Array | Uint16Array | Uint32Array;
  /** One column per key, as [key, column] pairs; a trade without the key leaves a gap. */
  columns: [string, Column][];
}

/** The stored record: the workspace's own keys and values, its trades in chunks of columns. */
export interface StoredRecord {
  format: typeof RECORD_FORMAT;
  workspace: Record<string, unknown> & { trades: TradeColumns[] };
}

const TABLE_LIMIT = 65535;

function indexArray(size: number, count: number): Uint8Array | Uint16Array | Uint32Array {
  if (size <= 256) return new Uint8Array(count);
  if (size <= 65536) return new Uint16Array(count);
  return new Uint32Array(count);
}

function sameKeys(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Stands for -0 among a table's keys (a Map keys by SameValueZero, where -0 is 0). */
const NEGATIVE_ZERO = Symbol("-0");

/**
 * One key's column from its values, one per trade (anything where `present[i]` is 0: the trade
 * lacks the key).
 */
function packColumn(values: readonly unknown[], present: Uint8Array | null): Column {
  const count = values.length;
  let numbers = true;
  let numbersOrNull = true;
  let texts = true;
  let someNull = false;
  let primitives = true;
  for (let i = 0; i < count; i++) {
    if (present && !present[i]) continue;
    const v = values[i];
    const t = typeof v;
    if (t === "number") {
      texts = false;
    } else {
      numbers = false;
      if (v === null) someNull = true;
      else numbersOrNull = false;
      if (t !== "string" && v !== null) texts = false;
      if (t === "object" ? v !== null : t === "function" || t === "symbol" || t === "bigint")
        primitives = false;
    }
  }
  if (primitives) {
    const slots = new Map<unknown, number>();
    const table: unknown[] = [];
    const slotOf = new Uint32Array(count);
    // A table only pays for itself when values repeat.
    const limit = Math.min(TABLE_LIMIT, (count + 64) >> 2);
    let small = true;
    let previous: unknown = slots;
    let previousSlot = 0;
    for (let i = 0; i < count; i++) {
      const v = present && !present[i] ? undefined : values[i];
      const key = v === 0 && 1 / v < 0 ? NEGATIVE_ZERO : v;
      if (key === previous) {
        slotOf[i] = previousSlot;
        continue;
      }
      let slot = slots.get(key);
      if (slot === undefined) {
        slot = table.length;
        // Half of the first 256 values distinct: a column of mostly distinct values (ids,
        // amounts), given up early rather than at the limit.
        if (slot >= limit || (slot >= 128 && i < 256)) {
          small = false;
          break;
        }
        slots.set(key, slot);
        table.push(v);
      }
      slotOf[i] = slot;
      previous = key;
      previousSlot = slot;
    }
    if (small) {
      const index = indexArray(table.length, count);
      index.set(slotOf);
      return { kind: "table", table, index };
    }
  }
  if (numbers || numbersOrNull) {
    const out = new Float64Array(count);
    const nulls = numbers ? null : new Uint8Array(count);
    for (let i = 0; i < count; i++) {
      if (present && !present[i]) continue;
      const v = values[i];
      if (typeof v === "number") out[i] = v;
      else if (nulls) nulls[i] = 1;
    }
    return nulls ? { kind: "numbersOrNull", values: out, nulls } : { kind: "numbers", values: out };
  }
  if (texts) {
    // One long text clones as one copy of its characters, where 2 500 short ones cost each; and
    // where a text starts as the previous one does (ids of one account, dates in order), only the
    // rest of it is written, which makes the record far smaller to write.
    const lengths = new Uint32Array(count);
    const shared = new Uint8Array(count);
    const nulls = someNull ? new Uint8Array(count) : null;
    const strings = new Array<string>(count);
    let previous = "";
    let sharedChars = 0;
    for (let i = 0; i < count; i++) {
      const v = present && !present[i] ? undefined : values[i];
      const text = typeof v === "string" ? v : "";
      if (nulls && v === null) nulls[i] = 1;
      const most = Math.min(255, text.length, previous.length);
      let n = 0;
      while (n < most && text.charCodeAt(n) === previous.charCodeAt(n)) n++;
      shared[i] = n;
      sharedChars += n;
      strings[i] = text;
      previous = text;
    }
    // Worth a byte per value only when it saves more than two characters per value.
    const useShared = sharedChars > 2 * count;
    const parts = new Array<string>(count);
    for (let i = 0; i < count; i++) {
      const text = strings[i]!;
      const part = useShared && shared[i]! > 0 ? text.slice(shared[i]) : text;
      parts[i] = part;
      lengths[i] = part.length;
    }
    return { kind: "text", text: parts.join(""), lengths, nulls, shared: useShared ? shared : null };
  }
  const out = new Array<unknown>(count);
  for (let i = 0; i < count; i++) out[i] = present && !present[i] ? undefined : values[i];
  return { kind: "values", values: out };
}

/**
 * The values of the usual keys, one list per key, read by name in one pass over trades that all
 * have exactly those keys (much quicker than one pass per key with the key as a variable).
 */
function usualValues(trades: readonly unknown[]): unknown[][] {
  const n = trades.length;
  const c = TRADE_KEYS.map(() => new Array<unknown>(n));
  for (let i = 0; i < n; i++) {
    const t = trades[i] as Trade;
    c[0]![i] = t.id;
    c[1]![i] = t.accountId;
    c[2]![i] = t.ticket;
    c[3]![i] = t.symbol;
    c[4]![i] = t.side;
    c[5]![i] = t.kind;
    c[6]![i] = t.closedAt;
    c[7]![i] = t.openedAt;
    c[8]![i] = t.lots;
    c[9]![i] = t.entry;
    c[10]![i] = t.exit;
    c[11]![i] = t.profit;
    c[12]![i] = t.commission;
    c[13]![i] = t.swap;
    c[14]![i] = t.fee;
    c[15]![i] = t.net;
    c[16]![i] = t.source;
    c[17]![i] = t.importedAt;
    c[18]![i] = t.note;
    c[19]![i] = t.strategy;
    c[20]![i] = t.emotion;
    c[21]![i] = t.risk;
  }
  return c;
}

/** The trades in columns (the trades are only read). */
export function packTrades(trades: readonly unknown[]): TradeColumns {
  const count = trades.length;
  const shapes: string[][] = [];
  const shapeIds = new Map<string, number>();
  const shapeList = new Uint32Array(count);
  const keyOrder: string[] = [];
  const seenKeys = new Set<string>();
  let last: string[] | null = null;
  let lastId = -1;
  for (let i = 0; i < count; i++) {
    const trade = trades[i] as Record<string, unknown>;
    // Most trades have the previous one's keys: checked without making a list of them.
    let same = last !== null;
    if (same) {
      let n = 0;
      for (const key in trade) {
        if (key !== last![n++] || !Object.hasOwn(trade, key)) {
          same = false;
          break;
        }
      }
      if (n !== last!.length) same = false;
    }
    if (!same) {
      const keys = Object.keys(trade);
      const name = JSON.stringify(keys);
      const known = shapeIds.get(name);
      if (known === undefined) {
        lastId = shapes.length;
        shapes.push(keys);
        shapeIds.set(name, lastId);
        for (const key of keys) {
          if (!seenKeys.has(key)) {
            seenKeys.add(key);
            keyOrder.push(key);
          }
        }
      } else {
        lastId = known;
      }
      last = shapes[lastId]!;
    }
    shapeList[i] = lastId;
  }
  const shapeOf = indexArray(shapes.length, count);
  shapeOf.set(shapeList);
  let columns: [string, Column][];
  if (shapes.length === 1 && sameKeys(shapes[0]!, TRADE_KEYS as unknown as string[])) {
    const values = usualValues(trades);
    columns = TRADE_KEYS.map((key, k) => [key, packColumn(values[k]!, null)]);
  } else {
    columns = keyOrder.map((key) => {
      const has = Uint8Array.from(shapes, (shape) => (shape.includes(key) ? 1 : 0));
      const present = new Uint8Array(count);
      const values = new Array<unknown>(count);
      for (let i = 0; i < count; i++) {
        if (!has[shapeList[i]!]) continue;
        present[i] = 1;
        values[i] = (trades[i] as Record<string, unknown>)[key];
      }
      return [key, packColumn(values, present)];
    });
  }
  return { count, shapes, shapeOf, columns };
}

/** A column's values as an array indexed by trade (a gap where a trade lacks the key). */
function columnValues(column: Column, count: number): ArrayLike<unknown> {
  switch (column.kind) {
    case "numbers":
      return column.values;
    case "numbersOrNull": {
      const { values, nulls } = column;
      const out = new Array<unknown>(count);
      for (let i = 0; i < count; i++) out[i] = nulls[i] ? null : values[i];
      return out;
    }
    case "table": {
      const { table, index } = column;
      const out = new Array<unknown>(count);
      for (let i = 0; i < count; i++) out[i] = table[index[i]!];
      return out;
    }
    case "text": {
      const { text, lengths, nulls } = column;
      const shared = column.shared ?? null;
      const out = new Array<unknown>(count);
      let at = 0;
      let previous = "";
      for (let i = 0; i < count; i++) {
        const end = at + lengths[i]!;
        let value = text.slice(at, end);
        if (shared !== null && shared[i]! > 0) {
          if (shared[i]! > previous.length) return [];
          value = previous.slice(0, shared[i]) + value;
        }
        out[i] = nulls && nulls[i] ? null : value;
        previous = value;
        at = end;
      }
      return at === text.length ? out : [];
    }
    case "values":
      return column.values;
  }
  // A kind this version does not know: the record fails the checks.
  return [];
}

function columnsAreSound(packed: TradeColumns): boolean {
  const { count, shapes, shapeOf, columns } = packed;
  if (!Number.isInteger(count) || count < 0 || !Array.isArray(shapes) || !Array.isArray(columns))
    return false;
  if (!ArrayBuffer.isView(shapeOf) || shapeOf.length !== count) return false;
  for (const shape of shapes) if (!Array.isArray(shape)) return false;
  for (const entry of columns) {
    if (
      !Array.isArray(entry) ||
      typeof entry[0] !== "string" ||
      typeof entry[1] !== "object" ||
      entry[1] === null
    )
      return false;
    const column = entry[1];
    const length =
      column.kind === "table"
        ? column.index?.length
        : column.kind === "text"
          ? column.lengths?.length
          : column.values?.length;
    if (length !== count) return false;
    if (
      column.kind === "text" &&
      (typeof column.text !== "string" || (column.nulls !== null && column.nulls?.length !== count))
    )
      return false;
    if (
      column.kind === "text" &&
      column.shared != null &&
      !(column.shared instanceof Uint8Array && column.shared.length === count)
    )
      return false;
    if (column.kind === "numbersOrNull" && column.nulls?.length !== count) return false;
    if (column.kind === "table" && !Array.isArray(column.table)) return false;
  }
  return true;
}

/**
 * Appends the trades of one set of columns to `out`, keys in each trade's own order; false for
 * columns that do not hold together.
 */
function unpackInto(packed: TradeColumns, out: Trade[]): boolean {
  if (typeof packed !== "object" || packed === null || !columnsAreSound(packed)) return false;
  const { count, shapes, shapeOf } = packed;
  const values = new Map<string, ArrayLike<unknown>>();
  for (const [key, column] of packed.columns) {
    const list = columnValues(column, count);
    if (list.length !== count) return false;
    values.set(key, list);
  }
  const shapeValues = shapes.map((shape) => {
    const list = shape.map((key) => values.get(key));
    return list.every((v) => v !== undefined) ? (list as ArrayLike<unknown>[]) : null;
  });
  // The usual shape is built as one object literal: far quicker than key by key.
  const usual = shapes.findIndex((shape) => sameKeys(shape, TRADE_KEYS as unknown as string[]));
  const c = usual >= 0 ? shapeValues[usual] : null;
  for (let i = 0; i < count; i++) {
    const s = shapeOf[i]!;
    if (s === usual && c) {
      out.push({
        id: c[0]![i],
        accountId: c[1]![i],
        ticket: c[2]![i],
        symbol: c[3]![i],
        side: c[4]![i],
        kind: c[5]![i],
        closedAt: c[6]![i],
        openedAt: c[7]![i],
        lots: c[8]![i],
        entry: c[9]![i],
        exit: c[10]![i],
        profit: c[11]![i],
        commission: c[12]![i],
        swap: c[13]![i],
        fee: c[14]![i],
        net: c[15]![i],
        source: c[16]![i],
        importedAt: c[17]![i],
        note: c[18]![i],
        strategy: c[19]![i],
        emotion: c[20]![i],
        risk: c[21]![i],
      } as Trade);
      continue;
    }
    const keys = shapes[s];
    const list = shapeValues[s];
    if (keys === undefined || !list) return false;
    const trade: Record<string, unknown> = {};
    for (let k = 0; k < keys.length; k++) {
      const key = keys[k]!;
      if (key === "__proto__") {
        Object.defineProperty(trade, key, {
          value: list[k]![i],
          enumerable: true,
          writable: true,
          configurable: true,
        });
      } else {
        trade[key] = list[k]![i];
      }
    }
    out.push(trade as unknown as Trade);
  }
  return true;
}

/** The trades back as objects, keys in each trade's own order; null for columns that do not hold together. */
export function unpackTrades(packed: TradeColumns): Trade[] | null {
  const trades: Trade[] = [];
  return unpackInto(packed, trades) ? trades : null;
}

// ---------------------------------------------------------------------------------------------
// Chunks

/** A chunk ends after a trade whose id hashes to 0 under this mask (about one in 2 048)... */
const CHUNK_MASK = 2047;
/** ...once it holds this many trades... */
const CHUNK_MIN = 512;
/** ...and at this many in any case. */
const CHUNK_MAX = 8192;

/**
 * A 32-bit hash of the end of a text, its last 12 characters, where ids differ (FNV-1a, then mixed
 * so that its low bits are even).
 */
function hashText(text: string): number {
  let h = 0x811c9dc5;
  for (let i = Math.max(0, text.length - 12); i < text.length; i++)
    h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  h = Math.imul(h ^ (h >>> 16), 0x45d9f3b);
  return h ^ (h >>> 16);
}

/** Where the chunk that starts at `start` ends, and whether it ended by the rule (not by the list's end). */
function chunkEnd(trades: readonly unknown[], start: number): { end: number; closed: boolean } {
  const limit = Math.min(trades.length, start + CHUNK_MAX);
  for (let i = start + CHUNK_MIN - 1; i < limit; i++) {
    const id = (trades[i] as { id?: unknown }).id;
    if (typeof id === "string" && (hashText(id) & CHUNK_MASK) === 0) return { end: i + 1, closed: true };
  }
  return { end: limit, closed: limit === start + CHUNK_MAX };
}

interface Chunk {
  /** The trade objects the columns hold, in order. */
  trades: readonly unknown[];
  packed: TradeColumns;
  /** Ended by the rule: the same trades from the same start give the same chunk. */
  closed: boolean;
}

/** The chunks of the last record written or read, by their first trade. */
let knownChunks = new Map<unknown, Chunk>();

function rememberChunks(chunks: readonly Chunk[]): void {
  knownChunks = new Map(chunks.map((chunk) => [chunk.trades[0], chunk]));
}

/** The known chunk that holds the trades from `start` on as they are, if any. */
function knownChunkAt(trades: readonly unknown[], start: number): Chunk | null {
  const chunk = knownChunks.get(trades[start]);
  if (chunk === undefined) return null;
  const length = chunk.trades.length;
  if (start + length > trades.length || (!chunk.closed && start + length !== trades.length)) return null;
  for (let i = 1; i < length; i++) if (chunk.trades[i] !== trades[start + i]) return null;
  return chunk;
}

/** The trades in chunks of columns: unchanged chunks of the last record are taken as they are. */
export function packChunks(trades: readonly unknown[]): TradeColumns[] {
  const chunks: Chunk[] = [];
  let start = 0;
  while (start < trades.length) {
    let chunk = knownChunkAt(trades, start);
    if (chunk === null) {
      const { end, closed } = chunkEnd(trades, start);
      const part = trades.slice(start, end);
      chunk = { trades: part, packed: packTrades(part), closed };
    }
    chunks.push(chunk);
    start += chunk.trades.length;
  }
  rememberChunks(chunks);
  return chunks.map((chunk) => chunk.packed);
}

/** The record to store for a workspace (the workspace is only read). */
export function recordOf(workspace: Workspace): StoredRecord {
  return { format: RECORD_FORMAT, workspace: { ...workspace, trades: packChunks(workspace.trades) } };
}

/** The trades of a record's chunks, which are kept for the next commit; null when they do not hold together. */
function unpackChunks(packed: unknown): Trade[] | null {
  if (!Array.isArray(packed)) return null;
  const trades: Trade[] = [];
  const chunks: Chunk[] = [];
  for (let c = 0; c < packed.length; c++) {
    const start = trades.length;
    if (!unpackInto(packed[c] as TradeColumns, trades)) return null;
    if (trades.length > start) {
      chunks.push({
        trades: trades.slice(start),
        packed: packed[c] as TradeColumns,
        closed: c < packed.length - 1,
      });
    }
  }
  rememberChunks(chunks);
  return trades;
}

/**
 * The value a stored record holds: a record in columns gives its workspace back, any other value
 * is returned as it is (a workspace stored before the columns, or something the checks refuse).
 * Columns that do not hold together give a value that fails the checks.
 */
export function valueOfRecord(record: unknown): unknown {
  if (typeof record !== "object" || record === null) return record;
  const format = (record as { format?: unknown }).format;
  if (format !== RECORD_FORMAT && format !== RECORD_FORMAT_SINGLE) return record;
  const workspace = (record as { workspace?: unknown }).workspace;
  if (typeof workspace !== "object" || workspace === null) return null;
  const packed = (workspace as { trades?: unknown }).trades;
  const trades = format === RECORD_FORMAT ? unpackChunks(packed) : unpackTrades(packed as TradeColumns);
  return { ...workspace, trades };
}
