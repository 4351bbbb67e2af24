// Display rules for values read from hub answers, shared by the market terminal and the member space.
// Pure functions: no DOM access, safe to import from any chunk.

const DASH = "—";

/** Hub times below this count seconds since the epoch; from it on, milliseconds. */
export const HUB_MS_THRESHOLD = 1e12;

const hubTimeFormat = new Intl.DateTimeFormat("fr-FR", {
  day: "2-digit",
  month: "short",
  hour: "2-digit",
  minute: "2-digit",
});

/** Milliseconds since the epoch of a hub time, or null when it is not a positive finite number. */
export function hubTimeMs(value: unknown): number | null {
  if (typeof value !== "number" || !Number.isFinite(value) || value <= 0) return null;
  const ms = value < HUB_MS_THRESHOLD ? value * 1000 : value;
  // Date rejects times beyond ±8.64e15 ms.
  return Number.isNaN(new Date(ms).getTime()) ? null : ms;
}

/** A hub time as French local day, short month, hour and minute ("15 déc., 10:42"), else "—". */
export function hubTime(value: unknown): string {
  const ms = hubTimeMs(value);
  return ms === null ? DASH : hubTimeFormat.format(new Date(ms));
}

/** Writes a decimal mantissa/exponent pair ("1.5", 21) without exponent notation. */
function expandExponent(text: string): string {
  const match = /^(-?)(\d+)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const sign = match[1] ?? "";
  const intPart = match[2] ?? "";
  const fracPart = match[3] ?? "";
  const exponent = Number(match[4]);
  const digits = intPart + fracPart;
  const point = intPart.length + exponent;
  let out: string;
  if (point <= 0) out = "0." + "0".repeat(-point) + digits;
  else if (point >= digits.length) out = digits + "0".repeat(point - digits.length);
  else out = digits.slice(0, point) + "." + digits.slice(point);
  out = out.replace(/^0+(?=\d)/, "");
  if (out.includes(".")) out = out.replace(/0+$/, "").replace(/\.$/, "");
  return sign + out;
}

/**
 * Plain number text: the shortest decimal text of a number, decimal point, no grouping and no
 * fixed decimals (1.5, 12, -0.75). Anything that is not a finite number gives "—".
 */
export function plainNumber(value: unknown): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return DASH;
  if (Object.is(value, -0)) return "0";
  return expandExponent(String(value));
}

const wholeEuroFormat = new Intl.NumberFormat("fr-FR", {
  style: "currency",
  currency: "EUR",
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});

/** French currency text in euros without decimals ("12 346 €"); "—" for non-finite values. */
export function wholeEuros(value: unknown): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return DASH;
  return wholeEuroFormat.format(value);
}

/** Age of a request in minutes: "{n} min" below 120, else whole hours ("2 h"); "—" when absent. */
export function ageText(minutes: unknown): string {
  if (typeof minutes !== "number" || !Number.isFinite(minutes)) return DASH;
  if (minutes < 120) return `${plainNumber(minutes)} min`;
  return `${plainNumber(Math.round(minutes / 60))} h`;
}
