// MetaTrader 4 history files (history/<server>/SYMBOLPERIOD.hst): a 148-byte header (version,
// description, symbol, period in minutes, digits), then fixed-size bars, little-endian.
//   400: 44-byte bars: time int32, open, low, high, close, volume as doubles (low before high).
//   401: 60-byte bars: time int64, open, high, low, close as doubles, tick volume int64, spread
//        int32, real volume int64.
import { BarColumns } from "./bars";
import { noBars, shortHeader, truncatedBar, unknownVersion } from "./messages";
import type { ReadCandles } from "./result";

export const HST_HEADER = 148;
const BAR_SIZE: Record<number, number> = { 400: 44, 401: 60 };

/** Text of a fixed-width ASCII field, cut at its first NUL. */
function fieldText(bytes: Uint8Array, start: number, length: number): string {
  let text = "";
  for (let i = start; i < start + length; i++) {
    const c = bytes[i] as number;
    if (c === 0) break;
    text += String.fromCharCode(c);
  }
  return text.trim();
}

/** The version of a history file's header, read without trusting the rest (for recognising one). */
export function hstVersion(bytes: Uint8Array): number | null {
  if (bytes.length < 4) return null;
  return new DataView(bytes.buffer, bytes.byteOffset, 4).getInt32(0, true);
}

export function readHst(file: string, bytes: Uint8Array): ReadCandles {
  if (bytes.length < HST_HEADER) throw shortHeader(file);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const version = view.getInt32(0, true);
  const size = BAR_SIZE[version];
  if (size === undefined) throw unknownVersion(file, version);
  const symbol = fieldText(bytes, 68, 12);
  const period = view.getInt32(80, true);
  const digits = view.getInt32(84, true);
  const body = bytes.length - HST_HEADER;
  const whole = Math.floor(body / size);
  if (body % size !== 0) throw truncatedBar(file, whole + 1);
  if (whole === 0) throw noBars(file);
  const bars = new BarColumns(file, whole);
  const v401 = version === 401;
  for (let i = 0, at = HST_HEADER; i < whole; i++, at += size) {
    let time: number, open: number, high: number, low: number, close: number, volume: number;
    if (v401) {
      // An int64 read as two halves: exact for any time a terminal writes, without BigInt.
      time = view.getInt32(at + 4, true) * 4294967296 + view.getUint32(at, true);
      open = view.getFloat64(at + 8, true);
      high = view.getFloat64(at + 16, true);
      low = view.getFloat64(at + 24, true);
      close = view.getFloat64(at + 32, true);
      volume = view.getInt32(at + 44, true) * 4294967296 + view.getUint32(at + 40, true);
    } else {
      time = view.getInt32(at, true);
      open = view.getFloat64(at + 4, true);
      low = view.getFloat64(at + 12, true);
      high = view.getFloat64(at + 20, true);
      close = view.getFloat64(at + 28, true);
      volume = view.getFloat64(at + 36, true);
    }
    const fault = bars.push({ bar: i + 1 }, time, open, high, low, close, volume);
    if (fault) throw fault;
  }
  return {
    format: v401 ? "hst-401" : "hst-400",
    symbol: symbol || null,
    period: period > 0 ? period : null,
    digits: digits >= 0 && digits <= 10 ? digits : null,
    columns: bars.columns(),
  };
}
