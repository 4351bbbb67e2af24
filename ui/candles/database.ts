// The stored price history, in a database of its own beside the journal's ("qel-desk-candles";
// the journal's record is never touched): one info record per instrument and period, and its
// bars in blocks of columns, so that a chart loads the part it shows and the list needs no bar.
import { concatColumns, COLUMN_KEYS, lowerBound, mergeColumns, sliceColumns } from "./merge";
import type { CandleColumns, CandlePeriod, CandleSeries, CandleSeriesInfo, CandleSource } from "./series";

export const CANDLE_DB = "qel-desk-candles";
const SERIES = "series";
const BLOCKS = "blocks";
/** Bars per stored block: 3 MiB of columns, read whole. */
export const BLOCK_BARS = 65_536;
/** All series together hold at most this many bars. */
export const MAX_STORED_BARS = 5_000_000;
export const BYTES_PER_BAR = COLUMN_KEYS.length * 8;
/** Told on the window after every change, for the lists and charts that show the history. */
export const CANDLES_CHANGED = "qel:candles-changed";

const count = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 0 });

export const MSG_CANDLES_UNAVAILABLE =
  "La base locale de l’historique est indisponible : les bougies ne peuvent pas être lues ni enregistrées.";
export const MSG_CANDLES_SAVE = "L’historique n’a pas pu être enregistré ; rien n’a été modifié.";

export function msgTooManyBars(kept: number, after: number, max = MAX_STORED_BARS): string {
  return (
    `Cet import porterait l’historique à ${count.format(after)} barres (${count.format(max)} au plus ; ` +
    `${count.format(kept)} déjà enregistrées). Supprime une série dans « Sauvegarde & données », puis réessaie. Rien n’a été modifié.`
  );
}

interface SeriesRecord extends CandleSeriesInfo {
  key: string;
  /** First bar time of each block, in order. */
  blockFirst: number[];
}

interface BlockRecord {
  key: string;
  n: number;
  columns: CandleColumns;
}

/** A series to keep: read from a file, its symbol and period confirmed by the trader. */
export interface IncomingSeries {
  instrument: string;
  symbol: string;
  period: CandlePeriod;
  digits: number | null;
  columns: CandleColumns;
}

export interface SavedSeries {
  instrument: string;
  period: CandlePeriod;
  /** Bars of the series once merged. */
  bars: number;
  added: number;
  replaced: number;
}

export function seriesKey(instrument: string, period: CandlePeriod): string {
  return `${instrument}|${period}`;
}

let opening: Promise<IDBDatabase> | null = null;

function openCandleDatabase(): Promise<IDBDatabase> {
  if (opening) return opening;
  opening = new Promise<IDBDatabase>((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = globalThis.indexedDB.open(CANDLE_DB, 1);
    } catch {
      reject(new Error(MSG_CANDLES_UNAVAILABLE));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(SERIES)) db.createObjectStore(SERIES, { keyPath: "key" });
      if (!db.objectStoreNames.contains(BLOCKS)) db.createObjectStore(BLOCKS, { keyPath: ["key", "n"] });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(new Error(MSG_CANDLES_UNAVAILABLE));
  });
  // A failed opening is tried again next time (the page may have been short of space).
  opening.catch(() => (opening = null));
  return opening;
}

function requested<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(MSG_CANDLES_UNAVAILABLE));
  });
}

function completed(tx: IDBTransaction, failure: string): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(new Error(failure));
    tx.onabort = () => reject(new Error(failure));
  });
}

function infoOf(record: SeriesRecord): CandleSeriesInfo {
  const { instrument, symbol, period, digits, bars, first, last, bytes } = record;
  return { instrument, symbol, period, digits, bars, first, last, bytes };
}

async function allSeries(db: IDBDatabase): Promise<SeriesRecord[]> {
  return requested(
    db.transaction(SERIES, "readonly").objectStore(SERIES).getAll() as IDBRequest<SeriesRecord[]>,
  );
}

async function readBlocks(
  db: IDBDatabase,
  record: SeriesRecord,
  from: number,
  to: number,
): Promise<CandleColumns> {
  // Blocks whose span meets [from, to]: a block runs from its first time to the next one's.
  const firstBlock = Math.max(0, lowerBound(Float64Array.from(record.blockFirst), from, true) - 1);
  const lastBlock = Math.max(0, lowerBound(Float64Array.from(record.blockFirst), to, true) - 1);
  const store = db.transaction(BLOCKS, "readonly").objectStore(BLOCKS);
  const blocks = await Promise.all(
    Array.from({ length: lastBlock - firstBlock + 1 }, (_, i) =>
      requested(store.get([record.key, firstBlock + i]) as IDBRequest<BlockRecord | undefined>),
    ),
  );
  const parts = blocks.filter((b): b is BlockRecord => b !== undefined).map((b) => b.columns);
  return parts.length === 1 ? (parts[0] as CandleColumns) : concatColumns(parts);
}

/** The stored history, for the terminal, the trade charts and MAE/MFE. */
export const storedCandles: CandleSource = {
  async list() {
    const db = await openCandleDatabase();
    const records = await allSeries(db);
    return records
      .map(infoOf)
      .sort((a, b) => a.instrument.localeCompare(b.instrument) || a.period - b.period);
  },
  async load(instrument, period, from = -Infinity, to = Infinity) {
    const db = await openCandleDatabase();
    const key = seriesKey(instrument, period);
    const record = await requested(
      db.transaction(SERIES, "readonly").objectStore(SERIES).get(key) as IDBRequest<SeriesRecord | undefined>,
    );
    if (!record || from > to) return null;
    const columns = sliceColumns(await readBlocks(db, record, from, to), from, to);
    if (columns.time.length === 0) return null;
    const series: CandleSeries = { ...infoOf(record), columns };
    return series;
  },
};

/**
 * Keeps the given series, each merged into the one already stored for its instrument and period
 * (the newer file wins on equal times; several for one series merge in the order given). The
 * bar limit is checked before anything is written, and everything is written in one transaction:
 * either all of it is kept or nothing changes.
 */
export async function saveCandles(
  incoming: readonly IncomingSeries[],
  maxBars = MAX_STORED_BARS,
): Promise<SavedSeries[]> {
  const db = await openCandleDatabase();
  const records = new Map((await allSeries(db)).map((r) => [r.key, r]));
  const kept = [...records.values()].reduce((sum, r) => sum + r.bars, 0);
  const merged = new Map<
    string,
    { series: IncomingSeries; columns: CandleColumns; added: number; replaced: number }
  >();
  for (const series of incoming) {
    const key = seriesKey(series.instrument, series.period);
    let base = merged.get(key);
    if (!base) {
      const record = records.get(key);
      const columns = record ? await readBlocks(db, record, -Infinity, Infinity) : null;
      base = { series, columns: columns ?? series.columns, added: 0, replaced: 0 };
      if (!columns) {
        base.added = series.columns.time.length;
        merged.set(key, base);
        continue;
      }
    }
    const result = mergeColumns(base.columns, series.columns);
    merged.set(key, {
      series: { ...series, digits: series.digits ?? base.series.digits },
      columns: result.columns,
      added: base.added + result.added,
      replaced: base.replaced + result.replaced,
    });
  }
  let after = kept;
  for (const [key, m] of merged) after += m.columns.time.length - (records.get(key)?.bars ?? 0);
  if (after > maxBars) throw new Error(msgTooManyBars(kept, after, maxBars));

  const tx = db.transaction([SERIES, BLOCKS], "readwrite", { durability: "strict" });
  const done = completed(tx, MSG_CANDLES_SAVE);
  const saved: SavedSeries[] = [];
  try {
    const seriesStore = tx.objectStore(SERIES);
    const blockStore = tx.objectStore(BLOCKS);
    for (const [key, m] of merged) {
      const { instrument, symbol, period, digits } = m.series;
      const time = m.columns.time;
      const bars = time.length;
      blockStore.delete(IDBKeyRange.bound([key, 0], [key, Infinity]));
      const blockFirst: number[] = [];
      for (let n = 0, start = 0; start < bars; n++, start += BLOCK_BARS) {
        const part = {} as CandleColumns;
        // Each block owns a copy of its bars: a view would clone the whole buffer.
        for (const column of COLUMN_KEYS) part[column] = m.columns[column].slice(start, start + BLOCK_BARS);
        blockStore.put({ key, n, columns: part } satisfies BlockRecord);
        blockFirst.push(time[start] as number);
      }
      const record: SeriesRecord = {
        key,
        instrument,
        symbol,
        period,
        digits,
        bars,
        first: time[0] as number,
        last: time[bars - 1] as number,
        bytes: bars * BYTES_PER_BAR,
        blockFirst,
      };
      seriesStore.put(record);
      saved.push({ instrument, period, bars, added: m.added, replaced: m.replaced });
    }
  } catch {
    try {
      tx.abort();
    } catch {
      // already over
    }
  }
  await done;
  announce();
  return saved;
}

/** Removes one series and its bars. */
export async function deleteCandles(instrument: string, period: CandlePeriod): Promise<void> {
  const db = await openCandleDatabase();
  const key = seriesKey(instrument, period);
  const tx = db.transaction([SERIES, BLOCKS], "readwrite", { durability: "strict" });
  const done = completed(tx, MSG_CANDLES_SAVE);
  tx.objectStore(SERIES).delete(key);
  tx.objectStore(BLOCKS).delete(IDBKeyRange.bound([key, 0], [key, Infinity]));
  await done;
  announce();
}

function announce(): void {
  announceCandlesChanged();
}

/** Tells the page's lists and charts that the stored history changed (nothing to tell in a worker). */
export function announceCandlesChanged(): void {
  if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") {
    window.dispatchEvent(new CustomEvent(CANDLES_CHANGED));
  }
}
