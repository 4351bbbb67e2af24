// Cell values other than amounts: report dates and the rounding of a row's net.

function digitsAt(text: string, at: number, count: number): number {
  let value = 0;
  for (let k = 0; k < count; k++) {
    const c = text.charCodeAt(at + k);
    if (!(c >= 48 && c <= 57)) return -1;
    value = value * 10 + (c - 48);
  }
  return value;
}

function isDateSeparator(c: number): boolean {
  return c === 46 || c === 47 || c === 45; // . / -
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/**
 * YYYY-MM-DDTHH:MM:SS of a report date such as 2026.01.05 10:00, 2026/01/05 or
 * 2026-01-05T10:00:00.123+02:00 (fraction and zone dropped: the report's own clock), or null
 * when the text is not such a date or names no real instant.
 */
export function parseReportDate(text: string | null | undefined): string | null {
  if (text === null || text === undefined) return null;
  const t = String(text).trim();
  if (t.length < 10 || t.length > 64) return null;
  const year = digitsAt(t, 0, 4);
  const month = digitsAt(t, 5, 2);
  const day = digitsAt(t, 8, 2);
  if (year < 0 || month < 0 || day < 0) return null;
  if (!isDateSeparator(t.charCodeAt(4)) || !isDateSeparator(t.charCodeAt(7))) return null;
  let i = 10;
  let hour = 0;
  let minute = 0;
  let second = 0;
  const c10 = t.charCodeAt(10);
  if ((c10 === 32 || c10 === 84) && i + 6 <= t.length && t.charCodeAt(13) === 58) {
    hour = digitsAt(t, 11, 2);
    minute = digitsAt(t, 14, 2);
    if (hour < 0 || minute < 0) return null;
    i = 16;
    if (t.charCodeAt(i) === 58) {
      second = digitsAt(t, i + 1, 2);
      if (second < 0) return null;
      i += 3;
    }
    if (t.charCodeAt(i) === 46) {
      i++;
      while (i < t.length && t.charCodeAt(i) >= 48 && t.charCodeAt(i) <= 57) i++;
    }
  }
  if (i < t.length) {
    const z = t.charCodeAt(i);
    if (z === 90 && i + 1 === t.length) {
      i++;
    } else if (z === 43 || z === 45) {
      if (digitsAt(t, i + 1, 2) < 0) return null;
      i += 3;
      if (t.charCodeAt(i) === 58) i++;
      if (digitsAt(t, i, 2) < 0) return null;
      i += 2;
    } else {
      return null;
    }
  }
  if (i !== t.length) return null;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 59) return null;
  // One flat string of its 19 characters: a trade keeps it, and a text joined from parts would be
  // kept as the chain of its parts.
  return String.fromCharCode(
    t.charCodeAt(0), t.charCodeAt(1), t.charCodeAt(2), t.charCodeAt(3), DASH,
    tens(month), units(month), DASH, tens(day), units(day), LETTER_T,
    tens(hour), units(hour), COLON, tens(minute), units(minute), COLON, tens(second), units(second),
  );
}

const DASH = 45;
const COLON = 58;
const LETTER_T = 84;

/** The character of a two-digit value's tens (values below 100). */
function tens(value: number): number {
  return 48 + ((value / 10) | 0);
}

function units(value: number): number {
  return 48 + (value % 10);
}

/** Plain decimal digits of a non-negative finite number's shortest form (no exponent). */
function plainDecimal(value: number): string {
  const text = String(value);
  const e = text.indexOf("e");
  if (e < 0) return text;
  const mantissa = text.slice(0, e);
  const exponent = Number(text.slice(e + 1));
  const point = mantissa.indexOf(".");
  const digits = mantissa.replace(".", "");
  const intLength = (point < 0 ? mantissa.length : point) + exponent;
  if (intLength <= 0) return "0." + "0".repeat(-intLength) + digits;
  if (intLength >= digits.length) return digits + "0".repeat(intLength - digits.length);
  return digits.slice(0, intLength) + "." + digits.slice(intLength);
}

/** Rounds to `places` decimals, halves away from zero, on the number's shortest decimal form. */
export function roundHalfAway(value: number, places = 8): number {
  if (!Number.isFinite(value)) return value;
  // Most amounts already have few decimals: when the nearest double of k / 10^places is the
  // value itself, its shortest form has at most `places` decimals and nothing is to round.
  const scale = 10 ** places;
  const k = Math.round(value * scale);
  if (Math.abs(k) <= Number.MAX_SAFE_INTEGER && k / scale === value) return value + 0;
  // The value's shortest decimal form differs from value × scale by less than x·2^-52, so when
  // the fraction of x is farther than that from a half, x rounds to the same integer n as that
  // form would. n / scale (both exact) is then the double the decimal text below would give.
  const x = Math.abs(value) * scale;
  if (x < 2 ** 50) {
    const floor = Math.floor(x);
    const fraction = x - floor;
    if (Math.abs(fraction - 0.5) > x * 2 ** -46 + 2 ** -40) {
      const n = fraction > 0.5 ? floor + 1 : floor;
      if (n === 0) return 0;
      return value < 0 ? -n / scale : n / scale;
    }
  }
  const negative = value < 0;
  const text = plainDecimal(Math.abs(value));
  const point = text.indexOf(".");
  if (point < 0 || text.length - point - 1 <= places) return value + 0;
  const kept = text.slice(0, point) + text.slice(point + 1, point + 1 + places);
  const roundUp = (text.charCodeAt(point + 1 + places) - 48) >= 5;
  let digits = kept;
  if (roundUp) {
    const arr = kept.split("");
    let k = arr.length - 1;
    for (; k >= 0; k--) {
      if (arr[k] === "9") {
        arr[k] = "0";
      } else {
        arr[k] = String.fromCharCode((arr[k] ?? "0").charCodeAt(0) + 1);
        break;
      }
    }
    digits = (k < 0 ? "1" : "") + arr.join("");
  }
  const intPart = digits.slice(0, digits.length - places);
  const fracPart = digits.slice(digits.length - places);
  const result = Number(`${intPart || "0"}.${fracPart}`);
  return negative && result !== 0 ? -result : result;
}
