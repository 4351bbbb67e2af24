// Looks for a mark (a tag's opening or closing) in a text handed over piece by piece, as text or
// as ASCII bytes, without keeping the text: only the end of a piece that could start a match is
// carried to the next.
import { asciiText } from "./html";

/** Tells whether some part of a text, handed over piece by piece, matches a pattern. */
export class TextWatch {
  found = false;
  /** The end of the text so far where a match could start and go on in the next piece. */
  private carry = "";

  /**
   * `complete` matches only what no later text can change; `atEnd` is the pattern itself, for the
   * last piece; `prefix` tells a text from "<" on that could grow into a match.
   */
  constructor(
    private readonly complete: RegExp,
    private readonly atEnd: RegExp,
    private readonly prefix: RegExp,
  ) {}

  add(piece: string): void {
    if (this.found) return;
    const window = this.carry === "" ? piece : this.carry + piece;
    if (this.complete.test(window)) {
      this.found = true;
      this.carry = "";
      return;
    }
    const lt = window.lastIndexOf("<");
    const tail = lt < 0 ? "" : window.slice(lt);
    this.carry = this.prefix.test(tail) ? tail : "";
  }

  /**
   * `add` for a piece given as ASCII bytes, without its text, for a pattern whose matches start
   * with `lead` (lower-case, any case matches) and hold no "<" after it: a match then lies between
   * a "<" and the next, so only the few parts that start as a match does are made into text.
   */
  addBytes(codes: Uint8Array, lead: string): void {
    if (this.found) return;
    const length = codes.length;
    const starts = leadStarts(codes, lead);
    const first = codes.indexOf(LT);
    let last = length - 1;
    while (last >= 0 && codes[last] !== LT) last--;
    // What the carry reaches: the piece up to its first "<".
    if (this.carry !== "")
      this.found = this.complete.test(this.carry + asciiText(codes.subarray(0, first < 0 ? length : first)));
    // Each part from a "<" that starts as a match does to the next "<" (or the piece's end).
    for (const at of starts) {
      if (this.found) break;
      let next = at + 1;
      while (next < length && codes[next] !== LT) next++;
      this.found = this.complete.test(asciiText(codes.subarray(at, next)));
    }
    if (this.found) {
      this.carry = "";
      return;
    }
    const tail =
      last >= 0 ? asciiText(codes.subarray(last)) : this.carry === "" ? "" : this.carry + asciiText(codes);
    this.carry = this.prefix.test(tail) ? tail : "";
  }

  end(): void {
    if (!this.found && this.carry !== "") this.found = this.atEnd.test(this.carry);
    this.carry = "";
  }
}

const LT = 60; // <

/**
 * Where `codes` holds `lead` (three characters, the last a lower-case letter; any case matches),
 * found by its last character four bytes at a time: a report's text seldom holds that letter, so
 * most words are passed over at once. A lead cut by the start of `codes` is not told.
 */
function leadStarts(codes: Uint8Array, lead: string): number[] {
  const starts: number[] = [];
  const first = lead.charCodeAt(0);
  const second = lead.charCodeAt(1);
  const letter = lead.charCodeAt(2);
  const length = codes.length;
  const check = (at: number): void => {
    if (
      ((codes[at] as number) | 32) === letter &&
      at >= 2 &&
      codes[at - 1] === second &&
      codes[at - 2] === first
    )
      starts.push(at - 2);
  };
  let i = 0;
  while (i < length && ((codes.byteOffset + i) & 3) !== 0) check(i++);
  // (A short piece may end before its first aligned byte: no words then.)
  const words =
    i < length ? new Uint32Array(codes.buffer, codes.byteOffset + i, (length - i) >>> 2) : new Uint32Array(0);
  const spread = letter * 0x01010101;
  for (let w = 0; w < words.length; w++) {
    // A byte equal to the letter in either case (bit 5 set on every byte) makes a zero byte here.
    const x = ((words[w] as number) | 0x20202020) ^ spread;
    if (((x - 0x01010101) & ~x & 0x80808080) === 0) continue;
    const at = i + (w << 2);
    check(at);
    check(at + 1);
    check(at + 2);
    check(at + 3);
  }
  for (i += words.length << 2; i < length; i++) check(i);
  return starts;
}
