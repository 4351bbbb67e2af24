// Rounding of amounts on their decimal form, as a trade's net is kept (halves away from zero).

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
  const roundUp = text.charCodeAt(point + 1 + places) - 48 >= 5;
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
