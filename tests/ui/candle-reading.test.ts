// Reading candle files: the genuine MetaTrader history, a small file of each format, and every
// fault that refuses a file, with the place it names.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { guessFromName } from "../../ui/candles/reading/file-name";
import { looksLikeCandles, readCandleFile } from "../../ui/candles/reading/read-file";
import { CandleFileError } from "../../ui/candles/reading/messages";
import { numberAt } from "../../ui/candles/reading/text-bytes";
import { seededRandom } from "./fixtures/random";
import { reportsPresent } from "./genuine-reports";

const HISTORY_DIR =
  process.env.QEL_MT_HISTORY ?? resolve(import.meta.dirname, "../../../shared/fixtures/mt-history");
const HAVE_HISTORY = reportsPresent(HISTORY_DIR, process.env.CI === "true");
const OWN = resolve(import.meta.dirname, "fixtures/candles");

const own = (name: string) => new Uint8Array(readFileSync(resolve(OWN, name)));
const utc = (text: string) => Date.parse(text + "Z") / 1000;
const ascii = (text: string) => new TextEncoder().encode(text);

/** A history file of the given version with the given bars ([time, open, high, low, close]). */
function hst(version: number, bars: number[][], extra = 0): Uint8Array {
  const size = version === 400 ? 44 : 60;
  const bytes = new Uint8Array(148 + size * bars.length + extra);
  const view = new DataView(bytes.buffer);
  view.setInt32(0, version, true);
  bytes.set(ascii("EURUSD"), 68);
  view.setInt32(80, 60, true);
  view.setInt32(84, 5, true);
  bars.forEach(([t, o, h, l, c], i) => {
    const at = 148 + size * i;
    if (version === 400) {
      view.setInt32(at, t as number, true);
      [o, l, h, c, 10].forEach((v, k) => view.setFloat64(at + 4 + 8 * k, v as number, true));
    } else {
      view.setBigInt64(at, BigInt(t as number), true);
      [o, h, l, c].forEach((v, k) => view.setFloat64(at + 8 + 8 * k, v as number, true));
      view.setBigInt64(at + 40, 10n, true);
    }
  });
  return bytes;
}

const T0 = utc("2025-01-06T10:00:00");
const good = (i: number) => [T0 + 3600 * i, 1.1, 1.2, 1.0, 1.15];

describe.skipIf(!HAVE_HISTORY)("genuine MetaTrader history", () => {
  it("reads the MT4 H1 history file (format 401) with its header's symbol, period and digits", () => {
    const name = "aurelienarenas__history-data__EURUSD60.hst";
    const file = readCandleFile(name, new Uint8Array(readFileSync(resolve(HISTORY_DIR, name))));
    expect(file).toMatchObject({ format: "hst-401", symbol: "EURUSD", period: 60, digits: 5 });
    expect(file.columns.time.length).toBe(4164);
    expect(file.columns.time[0]).toBe(utc("2024-12-17T02:00:00"));
    expect(file.columns.time[4163]).toBe(utc("2025-08-19T13:00:00"));
    const { open, high, low, close } = file.columns;
    for (let i = 0; i < 4164; i++) {
      expect(low[i]).toBeLessThanOrEqual(Math.min(open[i] as number, close[i] as number));
      expect(high[i]).toBeGreaterThanOrEqual(Math.max(open[i] as number, close[i] as number));
    }
  });

  it("reads the Python package's M15 CSV, its symbol and period from the name", () => {
    const name = "aurelienarenas__history-data__EURUSD15.csv";
    const bytes = new Uint8Array(readFileSync(resolve(HISTORY_DIR, name)));
    expect(looksLikeCandles(bytes.subarray(0, 512))).toBe(true);
    const file = readCandleFile(name, bytes);
    expect(file).toMatchObject({ format: "mt5-python", symbol: "EURUSD", period: 15 });
    const n = file.columns.time.length;
    expect(file.columns.time[0]).toBe(utc("2025-03-18T03:45:00"));
    expect(file.columns.time[n - 1]).toBe(utc("2025-08-19T15:45:00"));
    // The first line: 2025-03-18 03:45:00,1.09197,1.09205,1.09179,1.0918,237,0,0
    expect([file.columns.open[0], file.columns.high[0], file.columns.low[0], file.columns.close[0]]).toEqual([
      1.09197, 1.09205, 1.09179, 1.0918,
    ]);
    expect(file.columns.volume[0]).toBe(237);
    expect(n).toBe(readFileSync(resolve(HISTORY_DIR, name), "latin1").trim().split("\n").length - 1);
  });
});

describe("small files of each format", () => {
  it("reads format 400 in its own order (open, low, high, close)", () => {
    const file = readCandleFile("GBPUSD240.hst", own("GBPUSD240.hst"));
    expect(file).toMatchObject({ format: "hst-400", symbol: "GBPUSD", period: 240, digits: 4 });
    expect(Array.from(file.columns.time)).toEqual([1704067200, 1704081600, 1704096000]);
    expect(Array.from(file.columns.high)).toEqual([1.2745, 1.2751, 1.2733]);
    expect(Array.from(file.columns.low)).toEqual([1.2701, 1.2722, 1.2698]);
    expect(Array.from(file.columns.volume)).toEqual([1520, 1388, 1710]);
  });

  it("reads the History Center export, its symbol and period from the name", () => {
    const file = readCandleFile("EURUSD15.csv", own("EURUSD15.csv"));
    expect(file).toMatchObject({ format: "history-center", symbol: "EURUSD", period: 15 });
    expect(Array.from(file.columns.time)).toEqual([
      utc("2024-01-02T00:00:00"),
      utc("2024-01-02T00:15:00"),
      utc("2024-01-02T00:30:00"),
    ]);
    expect(Array.from(file.columns.close)).toEqual([1.1018, 1.1023, 1.1014]);
  });

  it("reads the MT5 export in ASCII and in UTF-16 with its byte-order mark alike", () => {
    const name = "XAUUSD_H1_202506020000_202506020100.csv";
    const bytes = own(name);
    const wide = new Uint8Array(2 + bytes.length * 2);
    wide.set([0xff, 0xfe]);
    bytes.forEach((b, i) => (wide[2 + 2 * i] = b));
    for (const input of [bytes, wide]) {
      expect(looksLikeCandles(input.subarray(0, 512))).toBe(true);
      const file = readCandleFile(name, input);
      expect(file).toMatchObject({ format: "mt5-export", symbol: "XAUUSD", period: 60 });
      expect(Array.from(file.columns.time)).toEqual([utc("2025-06-02T00:00:00"), utc("2025-06-02T01:00:00")]);
      expect(Array.from(file.columns.open)).toEqual([3289.45, 3298.77]);
      expect(Array.from(file.columns.volume)).toEqual([4120, 3870]);
    }
  });

  it("takes the period from the bars where neither the header nor the name gives it", () => {
    expect(readCandleFile("export.csv", own("EURUSD15.csv"))).toMatchObject({ symbol: "export", period: 15 });
    const uneven = ascii("2024.01.02,00:00,1,1,1,1,5\n2024.01.02,00:07,1,1,1,1,5\n");
    expect(readCandleFile("export.csv", uneven).period).toBeNull();
  });

  it("reads the Python package's CSV with times in seconds", () => {
    const text =
      "time,open,high,low,close,tick_volume,spread,real_volume\n1735812000,1.03,1.04,1.02,1.035,5,0,0\n";
    const file = readCandleFile("EURUSD_M5.csv", ascii(text));
    expect(file).toMatchObject({ format: "mt5-python", symbol: "EURUSD", period: 5 });
    expect(file.columns.time[0]).toBe(utc("2025-01-02T10:00:00"));
  });
});

describe("refused files name the file and the place", () => {
  const cases: [string, string, Uint8Array, string][] = [
    [
      "unknown version",
      "EURUSD60.hst",
      hst(402, [good(0)]),
      "« EURUSD60.hst » : version d’historique 402 inconnue",
    ],
    [
      "truncated bar",
      "EURUSD60.hst",
      hst(401, [good(0), good(1)], 30),
      "« EURUSD60.hst », barre 3 : barre incomplète",
    ],
    ["header cut short", "EURUSD60.hst", hst(401, []).subarray(0, 100), "en-tête incomplet"],
    ["no bars", "EURUSD60.hst", hst(400, []), "ne contient aucune barre"],
    [
      "time going back",
      "EURUSD60.hst",
      hst(400, [good(0), good(2), good(1)]),
      "« EURUSD60.hst », barre 3 : l’heure 2025-01-06 11:00 ne suit pas celle de la barre précédente (2025-01-06 12:00).",
    ],
    [
      "repeated time",
      "EURUSD60.hst",
      hst(401, [good(0), good(0)]),
      "barre 2 : l’heure 2025-01-06 10:00 ne suit pas",
    ],
    [
      "not finite",
      "EURUSD60.hst",
      hst(401, [good(0), [T0 + 3600, 1.1, Infinity, 1, 1.1]]),
      "barre 2 : un prix n’est pas un nombre fini.",
    ],
    [
      "NaN price",
      "EURUSD60.hst",
      hst(400, [[T0, NaN, 1.2, 1, 1.1]]),
      "barre 1 : un prix n’est pas un nombre fini.",
    ],
    [
      "low above high",
      "EURUSD60.hst",
      hst(401, [[T0, 1.1, 1.0, 1.2, 1.1]]),
      "barre 1 : le plus bas dépasse le plus haut.",
    ],
    [
      "high below close",
      "EURUSD60.hst",
      hst(401, [[T0, 1.1, 1.15, 1.0, 1.2]]),
      "barre 1 : le plus haut est sous l’ouverture ou la clôture.",
    ],
    [
      "low above open",
      "EURUSD60.hst",
      hst(400, [[T0, 1.0, 1.2, 1.05, 1.1]]),
      "barre 1 : le plus bas est au-dessus de l’ouverture",
    ],
    [
      "time out of range",
      "EURUSD60.hst",
      hst(401, [good(0), [2 ** 40, 1.1, 1.2, 1.0, 1.15]]),
      "barre 2 : l’heure n’est pas valide.",
    ],
    [
      "text time going back",
      "EURUSD15.csv",
      ascii("2024.01.02,00:15,1,1,1,1,5\n2024.01.02,00:00,1,1,1,1,5\n"),
      "« EURUSD15.csv », ligne 2 : l’heure 2024-01-02 00:00 ne suit pas",
    ],
    [
      "text price",
      "EURUSD15.csv",
      ascii("2024.01.02,00:15,1,1,abc,1,5\n"),
      "« EURUSD15.csv », ligne 1 : « abc » n’est pas un prix.",
    ],
    [
      "text low above high",
      "EURUSD15.csv",
      ascii("2024.01.02,00:15,1.1,1.0,1.2,1.1,5\n"),
      "ligne 1 : le plus bas dépasse le plus haut.",
    ],
    [
      "text date",
      "x.csv",
      ascii("<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\n2025.02.30\t00:00:00\t1\t1\t1\t1\n"),
      "« x.csv », ligne 2 : date ou heure illisible (« 2025.02.30\t00:00:00 »).",
    ],
    [
      "text short line",
      "EURUSD15.csv",
      ascii("2024.01.02,00:15,1,1,1,1,5\n2024.01.02,00:30,1,1\n"),
      "ligne 2 : il manque des colonnes",
    ],
    [
      "not a history",
      "notes.csv",
      ascii("Date;Montant\n2024-01-01;12\n"),
      "« notes.csv » n’est pas un historique MetaTrader reconnu",
    ],
  ];
  it.each(cases)("%s", (_what, name, bytes, message) => {
    let caught: unknown = null;
    try {
      readCandleFile(name, bytes);
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(CandleFileError);
    expect((caught as Error).message).toContain(message);
  });

  it("refuses a file that is not one by its first bytes, a history file by them", () => {
    expect(looksLikeCandles(ascii("<html><body>Deals</body></html>"))).toBe(false);
    expect(looksLikeCandles(hst(401, [good(0)]).subarray(0, 148))).toBe(true);
  });
});

describe("names and numbers", () => {
  it.each([
    ["EURUSD60.hst", "EURUSD", 60],
    ["GER4015.hst", "GER40", 15],
    ["EURUSD1440.csv", "EURUSD", 1440],
    ["EURUSD_M15_202501020000_202508190000.csv", "EURUSD", 15],
    ["xauusdm_H4_2025.csv", "xauusdm", 240],
    ["aurelienarenas__history-data__EURUSD15.csv", "EURUSD", 15],
    ["export.csv", "export", null],
  ])("%s → %s %s", (name, symbol, period) => {
    expect(guessFromName(name)).toEqual({ symbol, period });
  });

  it("reads decimals exactly as the platform does", () => {
    for (const text of ["1.09197", "0.1", "-3.25", "123456.789", "1e-3", "0.000012345678901234567", "7"]) {
      expect(numberAt(ascii(text), 0, text.length)).toBe(Number(text));
    }
    for (const text of ["", "1.2.3", "0x10", "abc", "-"])
      expect(numberAt(ascii(text), 0, text.length)).toBeNaN();
  });
});

describe("mutated files", () => {
  // Each mutated copy ends in bars that hold together or in a refusal with its message, never in
  // another exception; seeds make a failing case replayable.
  const sources: [string, Uint8Array][] = [
    ["GBPUSD240.hst", own("GBPUSD240.hst")],
    ["EURUSD15.csv", own("EURUSD15.csv")],
    ["XAUUSD_H1_202506020000_202506020100.csv", own("XAUUSD_H1_202506020000_202506020100.csv")],
    ["EURUSD60.hst", hst(401, [good(0), good(1), good(2)])],
  ];
  it.each(sources)("%s", (name, original) => {
    for (let seed = 1; seed <= 400; seed++) {
      const random = seededRandom(seed);
      const bytes = original.slice(
        0,
        Math.max(1, Math.floor(original.length * (random() < 0.2 ? random() : 1))),
      );
      for (let k = 1 + Math.floor(random() * 4); k > 0; k--) {
        bytes[Math.floor(random() * bytes.length)] = Math.floor(random() * 256);
      }
      let file: ReturnType<typeof readCandleFile> | null = null;
      try {
        file = readCandleFile(name, bytes);
      } catch (error) {
        expect(error, `seed ${seed}`).toBeInstanceOf(CandleFileError);
        expect((error as Error).message, `seed ${seed}`).toContain(name);
        continue;
      }
      const { time, open, high, low, close } = file.columns;
      expect(time.length, `seed ${seed}`).toBeGreaterThan(0);
      for (let i = 0; i < time.length; i++) {
        if (i > 0) expect(time[i]! > time[i - 1]!, `seed ${seed}`).toBe(true);
        expect(
          low[i]! <= Math.min(open[i]!, close[i]!) && high[i]! >= Math.max(open[i]!, close[i]!),
          `seed ${seed}`,
        ).toBe(true);
      }
    }
  });
});
