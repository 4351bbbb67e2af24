// Text exports as single bytes: MetaTrader 5 writes its exports in UTF-16LE, MetaTrader 4 and
// Python in ASCII. Every character these formats use is ASCII, so UTF-16 is cut to its low bytes
// once and one byte reader serves all three.

/** The file's text as ASCII bytes (a byte-order mark dropped), or null when it is not text. */
export function asciiBytes(bytes: Uint8Array): Uint8Array | null {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return lowBytes(bytes, 2);
  // UTF-16LE without its mark: ASCII characters leave every second byte zero.
  if (bytes.length >= 4 && bytes[1] === 0 && bytes[3] === 0 && bytes[0] !== 0) return lowBytes(bytes, 0);
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf)
    return bytes.subarray(3);
  return bytes;
}

function lowBytes(bytes: Uint8Array, start: number): Uint8Array | null {
  const out = new Uint8Array((bytes.length - start) >> 1);
  for (let i = start, j = 0; j < out.length; i += 2, j++) {
    if (bytes[i + 1] !== 0) return null;
    out[j] = bytes[i] as number;
  }
  return out;
}

const POW10 = [1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16];

/**
 * A decimal number between two offsets, or NaN. Up to 15 significant digits it is an exact
 * integer divided by an exact power of ten, which IEEE division rounds correctly (what parseFloat
 * gives); longer or exponent forms go through Number.
 */
export function numberAt(b: Uint8Array, start: number, end: number): number {
  while (start < end && b[start] === 32) start++;
  while (end > start && b[end - 1] === 32) end--;
  if (start === end) return NaN;
  let i = start;
  let negative = false;
  if (b[i] === 45 || b[i] === 43) negative = b[i++] === 45;
  let mantissa = 0;
  let digits = 0;
  let fraction = 0;
  let seen = false;
  for (; i < end; i++) {
    const c = (b[i] as number) - 48;
    if (c >= 0 && c <= 9) {
      mantissa = mantissa * 10 + c;
      if (mantissa > 0) digits++;
      seen = true;
    } else break;
  }
  if (i < end && b[i] === 46) {
    for (i++; i < end; i++) {
      const c = (b[i] as number) - 48;
      if (c >= 0 && c <= 9) {
        mantissa = mantissa * 10 + c;
        if (mantissa > 0) digits++;
        fraction++;
        seen = true;
      } else break;
    }
  }
  if (!seen) return NaN;
  if (i === end && digits <= 15 && fraction <= 16) {
    const value = mantissa / (POW10[fraction] as number);
    return negative ? -value : value;
  }
  return slowNumber(b, start, end);
}

function slowNumber(b: Uint8Array, start: number, end: number): number {
  const text = String.fromCharCode(...b.subarray(start, end));
  // Number("") and Number("0x10") are numbers; a price is written in decimals only.
  return /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text) ? Number(text) : NaN;
}

function twoDigits(b: Uint8Array, at: number): number {
  const h = (b[at] as number) - 48;
  const l = (b[at + 1] as number) - 48;
  return h >= 0 && h <= 9 && l >= 0 && l <= 9 ? h * 10 + l : NaN;
}

/** Days since 1970-01-01 of a civil date (proleptic Gregorian). */
function daysFromCivil(y: number, m: number, d: number): number {
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

const MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** "YYYY.MM.DD" or "YYYY-MM-DD" as seconds at 00:00, or NaN. */
export function dateAt(b: Uint8Array, start: number, end: number): number {
  if (end - start !== 10) return NaN;
  const sep = b[start + 4];
  if ((sep !== 46 && sep !== 45) || b[start + 7] !== sep) return NaN;
  const y = twoDigits(b, start) * 100 + twoDigits(b, start + 2);
  const m = twoDigits(b, start + 5);
  const d = twoDigits(b, start + 8);
  if (!(m >= 1 && m <= 12 && d >= 1 && d <= (MONTH_DAYS[m - 1] as number))) return NaN;
  if (m === 2 && d === 29 && !(y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0))) return NaN;
  return daysFromCivil(y, m, d) * 86400;
}

/** "HH:MM" or "HH:MM:SS" as seconds into the day, or NaN. */
export function clockAt(b: Uint8Array, start: number, end: number): number {
  const length = end - start;
  if ((length !== 5 && length !== 8) || b[start + 2] !== 58) return NaN;
  const h = twoDigits(b, start);
  const m = twoDigits(b, start + 3);
  let s = 0;
  if (length === 8) {
    if (b[start + 5] !== 58) return NaN;
    s = twoDigits(b, start + 6);
  }
  return h < 24 && m < 60 && s < 60 ? h * 3600 + m * 60 + s : NaN;
}

/** Text between two offsets, for messages (cut short). */
export function textAt(b: Uint8Array, start: number, end: number): string {
  return String.fromCharCode(...b.subarray(start, Math.min(end, start + 40)));
}
