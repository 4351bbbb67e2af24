// The stored history: kept in its own database, listed without its bars, loaded by range across
// blocks, merged with the newer file winning, refused whole past the bar limit.
import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CandleColumns } from "../../ui/candles/series";

type Db = typeof import("../../ui/candles/database");

async function fresh(): Promise<Db> {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  return import("../../ui/candles/database");
}

/** `n` hourly bars from `start` whose close is `base` plus the bar's index. */
function hourly(start: number, n: number, base = 1): CandleColumns {
  const time = Float64Array.from({ length: n }, (_, i) => start + 3600 * i);
  const close = Float64Array.from({ length: n }, (_, i) => base + i);
  return {
    time,
    open: close.slice(),
    high: close.map((c) => c + 0.5),
    low: close.map((c) => c - 0.5),
    close,
    volume: new Float64Array(n),
  };
}

const T0 = Date.parse("2025-01-06T00:00:00Z") / 1000;
const series = (columns: CandleColumns, symbol = "EURUSD") => ({
  instrument: "EURUSD",
  symbol,
  period: 60 as const,
  digits: 5,
  columns,
});

let db: Db;
beforeEach(async () => {
  db = await fresh();
});

describe("stored candles", () => {
  it("lists what is kept without its bars and loads a range across blocks", async () => {
    const n = db.BLOCK_BARS + 1000;
    await db.saveCandles([series(hourly(T0, n))]);
    expect(await db.storedCandles.list()).toEqual([
      {
        instrument: "EURUSD",
        symbol: "EURUSD",
        period: 60,
        digits: 5,
        bars: n,
        first: T0,
        last: T0 + 3600 * (n - 1),
        bytes: n * 48,
      },
    ]);
    const from = T0 + 3600 * (db.BLOCK_BARS - 2);
    const loaded = await db.storedCandles.load("EURUSD", 60, from, from + 3600 * 4);
    expect(Array.from(loaded?.columns.time ?? [])).toEqual([0, 1, 2, 3, 4].map((i) => from + 3600 * i));
    expect(loaded?.columns.close[0]).toBe(1 + db.BLOCK_BARS - 2);
    expect((await db.storedCandles.load("EURUSD", 60))?.columns.time.length).toBe(n);
    expect(await db.storedCandles.load("EURUSD", 15)).toBeNull();
    expect(await db.storedCandles.load("EURUSD", 60, T0 - 7200, T0 - 3600)).toBeNull();
  });

  it("merges a later file over an earlier one: the later file wins on equal times", async () => {
    await db.saveCandles([series(hourly(T0, 10, 100))]);
    const saved = await db.saveCandles([series(hourly(T0 + 3600 * 8, 5, 200), "EURUSD.pro")]);
    expect(saved).toEqual([{ instrument: "EURUSD", period: 60, bars: 13, added: 3, replaced: 2 }]);
    const loaded = await db.storedCandles.load("EURUSD", 60);
    expect(Array.from(loaded?.columns.close ?? [])).toEqual([
      100, 101, 102, 103, 104, 105, 106, 107, 200, 201, 202, 203, 204,
    ]);
    expect(loaded?.symbol).toBe("EURUSD.pro");
  });

  it("merges several files of one series within one import in their order", async () => {
    const saved = await db.saveCandles([series(hourly(T0, 3, 10)), series(hourly(T0 + 3600, 3, 20))]);
    expect(saved[0]).toMatchObject({ bars: 4, added: 4, replaced: 2 });
    expect(Array.from((await db.storedCandles.load("EURUSD", 60))?.columns.close ?? [])).toEqual([
      10, 20, 21, 22,
    ]);
  });

  it("refuses an import past the bar limit before anything changes", async () => {
    await db.saveCandles([series(hourly(T0, 60))], 100);
    const other = { ...series(hourly(T0, 50)), instrument: "GBPUSD", symbol: "GBPUSD" };
    await expect(db.saveCandles([series(hourly(T0 + 3600 * 30, 40)), other], 100)).rejects.toThrow(
      "Cet import porterait l’historique à 120 barres (100 au plus ; 60 déjà enregistrées).",
    );
    expect((await db.storedCandles.list()).map((s) => [s.instrument, s.bars])).toEqual([["EURUSD", 60]]);
    // Overlapping bars count once: 60 kept and 40 more of which 30 overlap make 70.
    await db.saveCandles([series(hourly(T0 + 3600 * 30, 40))], 70);
    expect((await db.storedCandles.list())[0]?.bars).toBe(70);
  });

  it("deletes one series and its bars, and tells the window of every change", async () => {
    const heard = vi.fn();
    const target = new EventTarget();
    vi.stubGlobal("window", target);
    target.addEventListener(db.CANDLES_CHANGED, heard);
    await db.saveCandles([series(hourly(T0, 5)), { ...series(hourly(T0, 5)), period: 15 }]);
    await db.deleteCandles("EURUSD", 60);
    expect((await db.storedCandles.list()).map((s) => s.period)).toEqual([15]);
    expect(await db.storedCandles.load("EURUSD", 60)).toBeNull();
    expect(heard).toHaveBeenCalledTimes(2);
    vi.unstubAllGlobals();
  });

  it("keeps to its own database: the journal's is not opened", async () => {
    await db.saveCandles([series(hourly(T0, 5))]);
    expect((await indexedDB.databases()).map((d) => d.name)).toEqual(["qel-desk-candles"]);
  });
});
