// Reads an amount as MetaTrader reports and traders write it: grouped thousands, decimal comma
// or point, currency signs, accounting parentheses. Returns null for anything that is not a
// plain finite number once those conventions are removed.

/** The characters that JavaScript's \s matches (ECMAScript white space and line terminators). */
function isWhiteSpace(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

/** One pass: drops white space, apostrophes and currency signs; U+2212 becomes "-". */
function compactAmount(raw: string): string {
  let out = "";
  let runStart = 0;
  for (let i = 0; i < raw.length; i++) {
    const c = raw.charCodeAt(i);
    const drop = isWhiteSpace(c) || c === 39 || c === 36 || c === 0x20ac || c === 0xa3;
    if (!drop && c !== 0x2212) continue;
    out += raw.slice(runStart, i);
    if (c === 0x2212) out += "-";
    runStart = i + 1;
  }
  return runStart === 0 ? raw : out + raw.slice(runStart);
}

/** Optional sign, digits, an optional point, then at least one digit; checked in one pass. */
function isPlainNumber(text: string): boolean {
  let i = text[0] === "+" || text[0] === "-" ? 1 : 0;
  let sawPoint = false;
  let digitsAfterPoint = 0;
  let digits = 0;
  for (; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 48 && c <= 57) {
      digits++;
      if (sawPoint) digitsAfterPoint++;
    } else if (c === 46 && !sawPoint) {
      sawPoint = true;
    } else {
      return false;
    }
  }
  return sawPoint ? digitsAfterPoint > 0 : digits > 0;
}

/** True for texts made only of digits with at most one point and a leading hyphen: read as is. */
function isSimple(text: string): boolean {
  if (text.length === 0 || text.length > 40) return false;
  let i = text.charCodeAt(0) === 45 ? 1 : 0;
  if (i === text.length) return false;
  for (; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (!((c >= 48 && c <= 57) || c === 46)) return false;
  }
  return true;
}

const POWERS_OF_TEN = Array.from({ length: 23 }, (_, k) => 10 ** k);

/**
 * One pass over the texts that most cells hold: an optional hyphen, digits (grouped by spaces or
 * not) and at most one decimal mark, a point or (as the full reading takes a lone comma) a comma. Returns the value,
 * null when such a text has no digit after its mark or none at all (as the full reading says),
 * or undefined for any other text, left to the full reading. With at most fifteen digits the
 * value is the digits as an integer over a power of ten, both exact, which rounds as Number() does.
 */
function quickAmount(text: string): number | null | undefined {
  const n = text.length;
  if (n === 0 || n > 40) return undefined;
  const negative = text.charCodeAt(0) === 45;
  let i = negative ? 1 : 0;
  if (i === n) return undefined;
  let digits = 0;
  let value = 0;
  let decimals = -1;
  let mark = 0;
  let spaced = false;
  for (; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c >= 48 && c <= 57) {
      value = value * 10 + (c - 48);
      digits++;
      if (decimals >= 0) decimals++;
    } else if ((c === 46 || c === 44) && mark === 0) {
      mark = c;
      decimals = 0;
    } else if (c === 32) {
      spaced = true; // thousands grouped by spaces, dropped as the full reading drops them
    } else {
      return undefined;
    }
  }
  if (digits === 0 || decimals === 0) return null;
  if (value >= 1e15 || decimals > 22) {
    if (spaced) return undefined;
    return Number(mark === 44 ? text.replace(",", ".") : text);
  }
  const scaled = decimals > 0 ? value / (POWERS_OF_TEN[decimals] as number) : value;
  return negative ? -scaled : scaled;
}

export function parseAmount(text: string | null | undefined): number | null {
  if (text === null || text === undefined) return null;
  const raw = String(text);
  const quick = quickAmount(raw);
  if (quick !== undefined) return quick;
  if (isSimple(raw)) {
    // Same rules as below, without the clean-up pass: one point at most, a digit after it.
    return isPlainNumber(raw) ? Number(raw) : null;
  }
  // White space (no-break and narrow no-break spaces included), straight apostrophes and the
  // signs $, € and £ go; the minus sign U+2212 becomes a hyphen-minus.
  let compact = compactAmount(raw);
  if (compact === "" || compact === "—" || compact === "-") return null;
  if (compact.length >= 2 && compact.startsWith("(") && compact.endsWith(")")) {
    compact = "-" + compact.slice(1, -1);
  }
  const lastComma = compact.lastIndexOf(",");
  const lastPoint = compact.lastIndexOf(".");
  if (lastComma >= 0 && lastPoint >= 0) {
    if (lastComma > lastPoint) {
      compact = compact.replaceAll(".", "").replace(",", ".");
    } else {
      compact = compact.replaceAll(",", "");
    }
  } else if (lastComma >= 0) {
    compact = compact.replace(",", ".");
  }
  if (!isPlainNumber(compact)) return null;
  const value = Number(compact);
  return Number.isFinite(value) ? value : null;
}
