// Reads a date as MetaTrader reports and traders write it, into the one form that trades keep.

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
    t.charCodeAt(0),
    t.charCodeAt(1),
    t.charCodeAt(2),
    t.charCodeAt(3),
    DASH,
    tens(month),
    units(month),
    DASH,
    tens(day),
    units(day),
    LETTER_T,
    tens(hour),
    units(hour),
    COLON,
    tens(minute),
    units(minute),
    COLON,
    tens(second),
    units(second),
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
