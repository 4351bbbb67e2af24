// The contract of the instruments whose specification is the same at every broker: currency pairs
// (100 000 units of the base currency a lot) and spot metals. Indices, shares and other CFDs differ
// from one broker to the next, so they are not guessed. Pure; the position size calculator's
// figures (loss per lot = ticks to the stop × tick value) and a trade's risk at its stop read it.
import { instrumentOf } from "./instrument";

export interface Contract {
  /** Units of the base a lot: a price move of 1 moves one lot by this many units of the quote. */
  size: number;
  base: string;
  quote: string;
}

const CURRENCIES = new Set([
  "USD",
  "EUR",
  "GBP",
  "JPY",
  "CHF",
  "CAD",
  "AUD",
  "NZD",
  "SEK",
  "NOK",
  "DKK",
  "PLN",
  "HUF",
  "CZK",
  "TRY",
  "ZAR",
  "MXN",
  "SGD",
  "HKD",
  "CNH",
]);

/** Troy ounces a lot of a spot metal, as MetaTrader's brokers quote them. */
const METALS: Readonly<Record<string, number>> = { XAU: 100, XAG: 5000, XPT: 100, XPD: 100 };

const known = new Map<string, Contract | null>();

/** The contract of a report's symbol ("eurusd", "XAUUSDm", "GBPJPY.pro"), or null when unknown. */
export function contractOf(symbol: string): Contract | null {
  let contract = known.get(symbol);
  if (contract !== undefined) return contract;
  const instrument = instrumentOf(symbol);
  const base = instrument.slice(0, 3);
  const quote = instrument.slice(3);
  contract = null;
  if (instrument.length === 6 && CURRENCIES.has(quote)) {
    if (CURRENCIES.has(base)) contract = { size: 100_000, base, quote };
    else if (METALS[base] !== undefined) contract = { size: METALS[base], base, quote };
  }
  // The symbols of one journal are few: the table stays small.
  if (known.size > 4096) known.clear();
  known.set(symbol, contract);
  return contract;
}

/**
 * What one lot gains or loses, in `currency`, for a price move of `distance`, the move ending at
 * `price`; null when the contract's quote is not `currency` and cannot be turned into it from
 * the pair's own price (a cross such as EURJPY on a USD account).
 */
export function moveValue(
  contract: Contract,
  distance: number,
  price: number,
  currency: string,
): number | null {
  const inQuote = distance * contract.size;
  if (contract.quote === currency) return inQuote;
  // The account's currency is the base: the quote turns into it at the price where the move ends.
  if (contract.base === currency && price > 0) return inQuote / price;
  return null;
}
