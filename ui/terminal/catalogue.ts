// The fixed catalogue of the twelve symbols of the market terminal and the price text of a symbol.

export type AssetClass = "forex" | "metal" | "index" | "crypto" | "commodity" | "bond";

export interface SymbolInfo {
  /** Symbol code: the key used by every view, event and lookup. */
  readonly id: string;
  /** Display name shown under the code. */
  readonly name: string;
  readonly asset: AssetClass;
  /** Size of one pip in price units. */
  readonly pip: number;
  /** Fraction digits with which prices of this symbol are shown. */
  readonly digits: number;
}

function row(id: string, name: string, asset: AssetClass, pip: number, digits: number): SymbolInfo {
  return Object.freeze({ id, name, asset, pip, digits });
}

/** The catalogue in its fixed order, which is also the default order of the watchlist and ticker. */
export const symbolCatalogue: readonly SymbolInfo[] = Object.freeze([
  row("EURUSD", "Euro / Dollar", "forex", 0.0001, 5),
  row("GBPUSD", "Pound / Dollar", "forex", 0.0001, 5),
  row("USDJPY", "Dollar / Yen", "forex", 0.01, 3),
  row("XAUUSD", "Or / Dollar", "metal", 0.01, 2),
  row("XAGUSD", "Argent / Dollar", "metal", 0.001, 3),
  row("NAS100", "Nasdaq 100", "index", 0.01, 2),
  row("SPX500", "S&P 500", "index", 0.01, 2),
  row("GER40", "DAX 40", "index", 0.01, 2),
  row("BTCUSD", "Bitcoin / Dollar", "crypto", 1, 1),
  row("ETHUSD", "Ethereum / Dollar", "crypto", 0.1, 2),
  row("WTI", "Pétrole WTI", "commodity", 0.01, 2),
  row("US10Y", "US Treasury 10Y", "bond", 0.001, 3),
]);

const byId = new Map(symbolCatalogue.map((s) => [s.id, s]));

/** The catalogue row of an id, or undefined for an id outside the catalogue. */
export function findSymbol(id: unknown): SymbolInfo | undefined {
  return typeof id === "string" ? byId.get(id) : undefined;
}

export function isCatalogueId(id: unknown): id is string {
  return findSymbol(id) !== undefined;
}

/** Digits used for an id that is not in the catalogue (callers pass catalogue ids only). */
const FALLBACK_DIGITS = 2;
const priceFormats = new Map<number, Intl.NumberFormat>();

function priceFormat(digits: number): Intl.NumberFormat {
  let format = priceFormats.get(digits);
  if (!format) {
    format = new Intl.NumberFormat("fr-FR", {
      minimumFractionDigits: digits,
      maximumFractionDigits: digits,
    });
    priceFormats.set(digits, format);
  }
  return format;
}

/**
 * A price as French text with exactly the symbol's number of fraction digits
 * (EURUSD 1.08 → "1,08000", BTCUSD → one decimal). A non-finite price gives "—".
 */
export function priceText(price: number, symbolId: string): string {
  if (!Number.isFinite(price)) return "—";
  const digits = findSymbol(symbolId)?.digits ?? FALLBACK_DIGITS;
  return priceFormat(digits).format(price);
}
