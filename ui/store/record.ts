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
// Records written before this form (the workspace itself) still load as they are.
import type { Trade, Workspace } from "./workspace";

/** Marks a record in columns; a record without it is a workspace stored as it is. */
export const RECORD_FORMAT = "qel-columns-1";

type Column =
  /** Every value a number (NaN, infinities and -0 included). */
  | { kind: "numbers"; values: Float64Array }
  /** Every value a number or null: nulls marked 1 in `nulls`. */
  | { kind: "numbersOrNull"; values: Float64Array; nulls: Uint8Array }
  /** Few distinct primitive values: a table and each trade's index in it. */
  | { kind: "table"; table: unknown[]; index: Uint8Array | Uint16Array | Uint32Array }
  /** Every value a text (or null, marked 1 in `nulls`): the texts end to end, and their lengths. */
  | { kind: "text"; text: string; lengths: Uint32Array; nulls: Uint8Array | null }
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

/** The stored record: the workspace's own keys and values, its trades in columns. */
export interface StoredRecord {
  format: typeof RECORD_FORMAT;
  workspace: Record<string, unknown>;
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

/**
 * One key's column, read straight from the trades (no copy of the values first): `has[shape]` tells
 * whether trades of that shape carry the key.
 */
function packColumn(
  trades: readonly unknown[],
  key: string,
  shapeOf: Uint32Array,
  has: Uint8Array,
): Column {
  const count = trades.length;
  const at = (i: number): unknown => (trades[i] as Record<string, unknown>)[key];
  let numbers = true;
  let numbersOrNull = true;
  let texts = true;
  let someNull = false;
  let primitives = true;
  let someNumber = false;
  for (let i = 0; i < count; i++) {
    if (!has[shapeOf[i]!]) continue;
    const v = at(i);
    const t = typeof v;
    if (t === "number") {
      someNumber = true;
      texts = false;
    } else {
      numbers = false;
      if (v === null) someNull = true;
      else numbersOrNull = false;
      if (t !== "string" && v !== null) texts = false;
      if (t === "object" ? v !== null : t === "function" || t === "symbol" || t === "bigint") primitives = false;
    }
  }
  if (numbers || numbersOrNull) {
    const out = new Float64Array(count);
    const nulls = numbers ? null : new Uint8Array(count);
    for (let i = 0; i < count; i++) {
      if (!has[shapeOf[i]!]) continue;
      const v = at(i);
      if (typeof v === "number") out[i] = v;
      else if (nulls) nulls[i] = 1;
    }
    return nulls ? { kind: "numbersOrNull", values: out, nulls } : { kind: "numbers", values: out };
  }
  // A table keys values by SameValueZero, which would turn -0 into 0: numbers stay out of it.
  if (primitives && !someNumber) {
    const slots = new Map<unknown, number>();
    const table: unknown[] = [];
    const slotOf = new Uint32Array(count);
    // A table only pays for itself when values repeat.
    const limit = Math.min(TABLE_LIMIT, (count + 64) >> 2);
    let small = true;
    let previous: unknown = {};
    let previousSlot = 0;
    for (let i = 0; i < count; i++) {
      const v = has[shapeOf[i]!] ? at(i) : undefined;
      if (v === previous) {
        slotOf[i] = previousSlot;
        continue;
      }
      let slot = slots.get(v);
      if (slot === undefined) {
        slot = table.length;
        if (slot >= limit) {
          small = false;
          break;
        }
        slots.set(v, slot);
        table.push(v);
      }
      slotOf[i] = slot;
      previous = v;
      previousSlot = slot;
    }
    if (small) {
      const index = indexArray(table.length, count);
      index.set(slotOf);
      return { kind: "table", table, index };
    }
  }
  if (texts) {
    // One long text clones as one copy of its characters, where 100 000 short ones cost each.
    const lengths = new Uint32Array(count);
    const nulls = someNull ? new Uint8Array(count) : null;
    const parts = new Array<string>(count);
    for (let i = 0; i < count; i++) {
      const v = has[shapeOf[i]!] ? at(i) : undefined;
      if (typeof v === "string") {
        parts[i] = v;
        lengths[i] = v.length;
      } else {
        parts[i] = "";
        if (nulls && v === null) nulls[i] = 1;
      }
    }
    return { kind: "text", text: parts.join(""), lengths, nulls };
  }
  const values = new Array<unknown>(count);
  for (let i = 0; i < count; i++) values[i] = has[shapeOf[i]!] ? at(i) : undefined;
  return { kind: "values", values };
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
  const columns: [string, Column][] = keyOrder.map((key) => {
    const has = Uint8Array.from(shapes, (shape) => (shape.includes(key) ? 1 : 0));
    return [key, packColumn(trades, key, shapeList, has)];
  });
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
      const out = new Array<unknown>(count);
      let at = 0;
      for (let i = 0; i < count; i++) {
        const end = at + lengths[i]!;
        out[i] = nulls && nulls[i] ? null : text.slice(at, end);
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
  if (!Number.isInteger(count) || count < 0 || !Array.isArray(shapes) || !Array.isArray(columns)) return false;
  if (!ArrayBuffer.isView(shapeOf) || shapeOf.length !== count) return false;
  for (const shape of shapes) if (!Array.isArray(shape)) return false;
  for (const entry of columns) {
    if (!Array.isArray(entry) || typeof entry[0] !== "string" || typeof entry[1] !== "object" || entry[1] === null) return false;
    const column = entry[1];
    const length =
      column.kind === "table" ? column.index?.length : column.kind === "text" ? column.lengths?.length : column.values?.length;
    if (length !== count) return false;
    if (column.kind === "text" && (typeof column.text !== "string" || (column.nulls !== null && column.nulls?.length !== count)))
      return false;
    if (column.kind === "numbersOrNull" && column.nulls?.length !== count) return false;
    if (column.kind === "table" && !Array.isArray(column.table)) return false;
  }
  return true;
}

/** The keys of a trade as this program writes them, in their order. */
const TRADE_KEYS = [
  "id", "accountId", "ticket", "symbol", "side", "kind", "closedAt", "openedAt", "lots", "entry", "exit",
  "profit", "commission", "swap", "fee", "net", "source", "importedAt", "note", "strategy", "emotion", "risk",
] as const;

/** The trades back as objects, keys in each trade's own order; null for columns that do not hold together. */
export function unpackTrades(packed: TradeColumns): Trade[] | null {
  if (typeof packed !== "object" || packed === null || !columnsAreSound(packed)) return null;
  const { count, shapes, shapeOf } = packed;
  const values = new Map<string, ArrayLike<unknown>>();
  for (const [key, column] of packed.columns) {
    const list = columnValues(column, count);
    if (list.length !== count) return null;
    values.set(key, list);
  }
  const shapeValues = shapes.map((shape) => {
    const list = shape.map((key) => values.get(key));
    return list.every((v) => v !== undefined) ? (list as ArrayLike<unknown>[]) : null;
  });
  // The usual shape is built as one object literal: far quicker than key by key.
  const usual = shapes.findIndex((shape) => sameKeys(shape, TRADE_KEYS as unknown as string[]));
  const c = usual >= 0 ? shapeValues[usual] : null;
  const trades = new Array<Trade>(count);
  for (let i = 0; i < count; i++) {
    const s = shapeOf[i]!;
    if (s === usual && c) {
      trades[i] = {
        id: c[0]![i], accountId: c[1]![i], ticket: c[2]![i], symbol: c[3]![i], side: c[4]![i], kind: c[5]![i],
        closedAt: c[6]![i], openedAt: c[7]![i], lots: c[8]![i], entry: c[9]![i], exit: c[10]![i],
        profit: c[11]![i], commission: c[12]![i], swap: c[13]![i], fee: c[14]![i], net: c[15]![i],
        source: c[16]![i], importedAt: c[17]![i], note: c[18]![i], strategy: c[19]![i], emotion: c[20]![i],
        risk: c[21]![i],
      } as Trade;
      continue;
    }
    const keys = shapes[s];
    const list = shapeValues[s];
    if (keys === undefined || !list) return null;
    const trade: Record<string, unknown> = {};
    for (let k = 0; k < keys.length; k++) {
      const key = keys[k]!;
      if (key === "__proto__") {
        Object.defineProperty(trade, key, { value: list[k]![i], enumerable: true, writable: true, configurable: true });
      } else {
        trade[key] = list[k]![i];
      }
    }
    trades[i] = trade as unknown as Trade;
  }
  return trades;
}

/** The record to store for a workspace (the workspace is only read). */
export function recordOf(workspace: Workspace): StoredRecord {
  return { format: RECORD_FORMAT, workspace: { ...workspace, trades: packTrades(workspace.trades) } };
}

/**
 * The value a stored record holds: a record in columns gives its workspace back, any other value
 * is returned as it is (a workspace stored before the columns, or something the checks refuse).
 * Columns that do not hold together give a value that fails the checks.
 */
export function valueOfRecord(record: unknown): unknown {
  if (typeof record !== "object" || record === null || (record as { format?: unknown }).format !== RECORD_FORMAT) {
    return record;
  }
  const workspace = (record as { workspace?: unknown }).workspace;
  if (typeof workspace !== "object" || workspace === null) return null;
  const trades = unpackTrades((workspace as { trades: TradeColumns }).trades);
  return { ...workspace, trades };
}
