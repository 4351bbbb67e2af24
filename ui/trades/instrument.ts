// One instrument for the many ways brokers write a symbol: MT4 writes "eurusd", MT5 "EURUSD",
// and brokers append suffixes ("xauusdm", "EURUSD.", "EURUSD.pro", "GBPUSD-ECN"). Trades are grouped,
// and price histories matched, on this key; the report's own symbol stays on the trade.

const SUFFIXES = [
  ".pro",
  ".raw",
  ".ecn",
  ".std",
  "-ecn",
  "-pro",
  "_i",
  "_m",
  ".i",
  ".a",
  ".b",
  ".c",
  "#",
  "+",
  ".",
];
/** Six-letter currency pairs and metals whose last extra letter is a broker's account mark, or
 * with a short mark after a separator (OANDA's "eurgbp-2"). */
const PAIR_WITH_MARK = /^([a-z]{6})(?:[a-z]|[-_.][a-z0-9]{1,3})$/;
const KNOWN_CODES = new Set([
  "usd",
  "eur",
  "gbp",
  "jpy",
  "chf",
  "cad",
  "aud",
  "nzd",
  "xau",
  "xag",
  "sek",
  "nok",
  "dkk",
  "pln",
  "huf",
  "czk",
  "try",
  "zar",
  "mxn",
  "sgd",
  "hkd",
  "cnh",
]);

function isCurrencyPair(six: string): boolean {
  return KNOWN_CODES.has(six.slice(0, 3)) && KNOWN_CODES.has(six.slice(3, 6));
}

/**
 * The normalised instrument of a symbol: upper case, without a broker's suffix. A trader's own
 * correction (symbol → instrument, keyed by the symbol in upper case) wins.
 */
export function instrumentOf(symbol: string, corrections?: Readonly<Record<string, string>>): string {
  const trimmed = symbol.trim();
  const own = corrections?.[trimmed.toUpperCase()];
  if (own) return own;
  let s = trimmed.toLowerCase();
  for (let changed = true; changed;) {
    changed = false;
    for (const suffix of SUFFIXES) {
      if (s.length > suffix.length + 2 && s.endsWith(suffix)) {
        s = s.slice(0, -suffix.length);
        changed = true;
      }
    }
  }
  const marked = PAIR_WITH_MARK.exec(s);
  const pair = marked?.[1];
  if (pair !== undefined && isCurrencyPair(pair)) s = pair;
  return s.toUpperCase();
}
