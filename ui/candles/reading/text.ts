// The three text exports of bars, read byte by byte:
//   MT4 History Center: comma-separated, no header: 2025.03.18,03:45,open,high,low,close,volume
//   MT5 "Export bars": tab-separated, header <DATE> <TIME> <OPEN> <HIGH> <LOW> <CLOSE> <TICKVOL> <VOL> <SPREAD>
//   MT5's Python package: time,open,high,low,close,tick_volume,spread,real_volume (time as
//   "YYYY-MM-DD HH:MM:SS" or as seconds)
import { BarColumns } from "./bars";
import { noBars, unreadableLine } from "./messages";
import type { CandleFormat, ReadCandles } from "./result";
import { clockAt, dateAt, numberAt, textAt } from "./text-bytes";

interface Layout {
  format: CandleFormat;
  separator: number;
  /** Lines before the first bar. */
  skip: number;
  date: number;
  /** -1 where the date column holds the time too (or the time is written in seconds). */
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
  /** -1 where the file has no volume. */
  volume: number;
  fields: number;
}

const TAB = 9;
const COMMA = 44;
const SEMICOLON = 59;

function firstLine(b: Uint8Array): string {
  let end = 0;
  while (end < b.length && end < 4096 && b[end] !== 10 && b[end] !== 13) end++;
  return String.fromCharCode(...b.subarray(0, end));
}

function separatorOf(line: string): number {
  if (line.includes("\t")) return TAB;
  if (line.includes(";")) return SEMICOLON;
  return COMMA;
}

function headed(format: CandleFormat, line: string, names: Record<string, string[]>): Layout | null {
  const separator = separatorOf(line);
  const titles = line.split(String.fromCharCode(separator)).map((t) => t.trim().toLowerCase());
  const find = (key: string) => {
    for (const name of names[key] ?? []) {
      const at = titles.indexOf(name);
      if (at >= 0) return at;
    }
    return -1;
  };
  const layout: Layout = {
    format,
    separator,
    skip: 1,
    date: find("date"),
    time: find("time"),
    open: find("open"),
    high: find("high"),
    low: find("low"),
    close: find("close"),
    volume: find("volume"),
    fields: titles.length,
  };
  if (layout.date < 0 || layout.open < 0 || layout.high < 0 || layout.low < 0 || layout.close < 0)
    return null;
  return layout;
}

const HISTORY_CENTER = /^\d{4}\.\d{2}\.\d{2},\d{2}:\d{2}(,[^,]*){5}/;

/** How a text file lays out its bars, or null when it is none of the three exports. */
export function textLayout(b: Uint8Array): Layout | null {
  const line = firstLine(b);
  if (line.startsWith("<DATE>")) {
    return headed("mt5-export", line, {
      date: ["<date>"],
      time: ["<time>"],
      open: ["<open>"],
      high: ["<high>"],
      low: ["<low>"],
      close: ["<close>"],
      volume: ["<tickvol>", "<vol>"],
    });
  }
  if (/^time[,;\t]/i.test(line)) {
    return headed("mt5-python", line, {
      date: ["time"],
      open: ["open"],
      high: ["high"],
      low: ["low"],
      close: ["close"],
      volume: ["tick_volume", "real_volume", "volume"],
    });
  }
  if (HISTORY_CENTER.test(line)) {
    return {
      format: "history-center",
      separator: COMMA,
      skip: 0,
      date: 0,
      time: 1,
      open: 2,
      high: 3,
      low: 4,
      close: 5,
      volume: 6,
      fields: 7,
    };
  }
  return null;
}

/** The time of the date field (and the time field where there is one), or NaN. */
function timeOf(b: Uint8Array, layout: Layout, starts: Int32Array, ends: Int32Array): number {
  const ds = starts[layout.date] as number;
  const de = ends[layout.date] as number;
  if (layout.time >= 0)
    return dateAt(b, ds, de) + clockAt(b, starts[layout.time] as number, ends[layout.time] as number);
  if (de - ds === 19 && b[ds + 10] === 32) return dateAt(b, ds, ds + 10) + clockAt(b, ds + 11, de);
  if (de - ds === 10 && b[ds + 4] !== 46 && b[ds + 4] !== 45) {
    // Seconds since 1970, as the Python package writes before the time is converted.
    const seconds = numberAt(b, ds, de);
    return Number.isInteger(seconds) ? seconds : NaN;
  }
  return dateAt(b, ds, de);
}

export function readText(file: string, b: Uint8Array, layout: Layout): ReadCandles {
  const { separator } = layout;
  const starts = new Int32Array(layout.fields + 1);
  const ends = new Int32Array(layout.fields + 1);
  // A line of a bar takes some 40 to 60 bytes: a first guess that spares most regrowing.
  const bars = new BarColumns(file, Math.ceil(b.length / 48));
  const priceColumns = [layout.open, layout.high, layout.low, layout.close];
  let line = 0;
  let at = 0;
  while (at < b.length) {
    let end = at;
    while (end < b.length && b[end] !== 10) end++;
    const next = end + 1;
    if (end > at && b[end - 1] === 13) end--;
    line++;
    if (line <= layout.skip || end === at) {
      at = next;
      continue;
    }
    let count = 0;
    starts[0] = at;
    for (let i = at; i < end && count < layout.fields; i++) {
      if (b[i] === separator) {
        ends[count] = i;
        starts[++count] = i + 1;
      }
    }
    if (count < layout.fields) ends[count++] = end;
    if (count < Math.min(layout.fields, Math.max(...priceColumns, layout.date, layout.time) + 1)) {
      throw unreadableLine(file, line, `il manque des colonnes (${layout.fields} attendues).`);
    }
    const time = timeOf(b, layout, starts, ends);
    if (!Number.isFinite(time)) {
      const last = layout.time >= 0 ? layout.time : layout.date;
      throw unreadableLine(
        file,
        line,
        `date ou heure illisible (« ${textAt(b, starts[layout.date] as number, ends[last] as number)} »).`,
      );
    }
    const prices = priceColumns.map((col) => numberAt(b, starts[col] as number, ends[col] as number));
    const bad = prices.findIndex((p) => Number.isNaN(p));
    if (bad >= 0) {
      const col = priceColumns[bad] as number;
      throw unreadableLine(
        file,
        line,
        `« ${textAt(b, starts[col] as number, ends[col] as number)} » n’est pas un prix.`,
      );
    }
    let volume = 0;
    if (layout.volume >= 0 && layout.volume < count) {
      volume = numberAt(b, starts[layout.volume] as number, ends[layout.volume] as number);
      if (Number.isNaN(volume)) {
        throw unreadableLine(
          file,
          line,
          `« ${textAt(b, starts[layout.volume] as number, ends[layout.volume] as number)} » n’est pas un volume.`,
        );
      }
    }
    const [open, high, low, close] = prices as [number, number, number, number];
    const fault = bars.push({ line }, time, open, high, low, close, volume);
    if (fault) throw fault;
    at = next;
  }
  if (bars.length === 0) throw noBars(file);
  return { format: layout.format, symbol: null, period: null, digits: null, columns: bars.columns() };
}
