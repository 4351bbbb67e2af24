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
 * The value of a plain number (sign, digits, one point): with at most fifteen digits, the digits
 * as an integer divided by a power of ten, both exact, which rounds as Number() does; else Number().
 */
function simpleValue(text: string): number {
  const negative = text.charCodeAt(0) === 45;
  let digits = 0;
  let decimals = -1;
  for (let i = negative ? 1 : 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 46) {
      decimals = 0;
      continue;
    }
    digits = digits * 10 + (c - 48);
    if (decimals >= 0) decimals++;
    if (digits >= 1e15 || decimals > 22) return Number(text);
  }
  const value = decimals > 0 ? digits / (POWERS_OF_TEN[decimals] as number) : digits;
  return negative ? -value : value;
}

export function parseAmount(text: string | null | undefined): number | null {
  if (text === null || text === undefined) return null;
  const raw = String(text);
  if (isSimple(raw)) {
    // Same rules as below, without the clean-up pass: one point at most, a digit after it.
    return isPlainNumber(raw) ? simpleValue(raw) : null;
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
