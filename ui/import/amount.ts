// Reads an amount as MetaTrader reports and traders write it: grouped thousands, decimal comma
// or point, currency signs, accounting parentheses. Returns null for anything that is not a
// plain finite number once those conventions are removed.

const WHITE_SPACE = /\s/u;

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

export function parseAmount(text: string | null | undefined): number | null {
  if (text === null || text === undefined) return null;
  let compact = "";
  for (const ch of String(text).trim()) {
    if (WHITE_SPACE.test(ch) || ch === "\u00a0" || ch === "\u202f" || ch === "'") continue;
    if (ch === "$" || ch === "€" || ch === "£") continue;
    compact += ch === "\u2212" ? "-" : ch;
  }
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
