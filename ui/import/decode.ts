// Report bytes to text: the byte-order mark decides between UTF-16 and UTF-8. MetaTrader writes
// its reports in UTF-16 LE; those are decoded here by code units, which gives the same text as
// the platform's decoder several times faster, and a compact string when every character is in
// Latin-1 (the case of nearly every report).

/** Decodes report bytes: UTF-16 LE or BE when the first two bytes say so, else UTF-8. */
export function decodeReportBytes(bytes: Uint8Array): string {
  let encoding = "utf-8";
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) encoding = "utf-16le";
  else if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) encoding = "utf-16be";
  if (encoding === "utf-16le" && LITTLE_ENDIAN) {
    const decoder = new Utf16LeDecoder();
    return decoder.decode(bytes, true);
  }
  // The decoder drops the byte-order mark of its own encoding and replaces bad sequences by U+FFFD.
  return new TextDecoder(encoding, { fatal: false, ignoreBOM: false }).decode(bytes);
}

/** The platform stores code units least significant byte first, as UTF-16 LE does. */
export const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

/** Code units turned into text per call (an argument list has a bounded length). */
const PIECE = 4096;
const REPLACEMENT = 0xfffd;

function isLead(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isTrail(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

/**
 * A streaming UTF-16 LE decoder with TextDecoder's results: the byte-order mark at the start
 * dropped, a lone surrogate or an odd last byte replaced by U+FFFD. Only for little-endian
 * platforms, where the bytes can be read as code units in place.
 */
export class Utf16LeDecoder {
  /** A byte left over from the last chunk (the first half of a unit), or -1. */
  private oddByte = -1;
  /** A lead surrogate at the end of the last chunk, waiting for its trail, or -1. */
  private lead = -1;
  private started = false;

  /** The text of `chunk`; `last` ends the stream (what is left over becomes U+FFFD). */
  decode(chunk: Uint8Array, last = false): string {
    let units: Uint16Array;
    let bytes = chunk;
    if (this.oddByte >= 0 && bytes.length > 0) {
      const joined = new Uint8Array(bytes.length + 1);
      joined[0] = this.oddByte;
      joined.set(bytes, 1);
      bytes = joined;
      this.oddByte = -1;
    }
    const whole = bytes.length & ~1;
    if (whole < bytes.length) this.oddByte = bytes[whole] as number;
    if (bytes.byteOffset % 2 === 0) {
      units = new Uint16Array(bytes.buffer, bytes.byteOffset, whole / 2);
    } else {
      units = new Uint16Array(whole / 2);
      new Uint8Array(units.buffer).set(bytes.subarray(0, whole));
    }
    let start = 0;
    if (!this.started && units.length > 0) {
      this.started = true;
      if (units[0] === 0xfeff) start = 1;
    }
    let text = this.text(units, start);
    if (last) {
      if (this.lead >= 0 || this.oddByte >= 0) text += String.fromCharCode(REPLACEMENT);
      this.lead = -1;
      this.oddByte = -1;
      this.started = false;
    }
    return text;
  }

  private text(units: Uint16Array, start: number): string {
    let clean = true;
    for (let i = start; i < units.length; i++) {
      const unit = units[i] as number;
      if (unit >= 0xd800 && unit <= 0xdfff) {
        clean = false;
        break;
      }
    }
    if (clean && this.lead < 0) return fromUnits(units, start, units.length);
    // Surrogates: pairs kept, lone ones replaced, a lead at the end kept for the next chunk.
    const out = new Uint16Array(units.length - start + 1);
    let n = 0;
    let lead = this.lead;
    for (let i = start; i < units.length; i++) {
      const unit = units[i] as number;
      if (lead >= 0) {
        if (isTrail(unit)) {
          out[n++] = lead;
          out[n++] = unit;
          lead = -1;
          continue;
        }
        out[n++] = REPLACEMENT;
        lead = -1;
      }
      if (isLead(unit)) lead = unit;
      else out[n++] = isTrail(unit) ? REPLACEMENT : unit;
    }
    this.lead = lead;
    return fromUnits(out, 0, n);
  }
}

function fromUnits(units: Uint16Array, from: number, to: number): string {
  if (to - from <= PIECE)
    return String.fromCharCode.apply(null, units.subarray(from, to) as unknown as number[]);
  const pieces: string[] = [];
  for (let at = from; at < to; at += PIECE) {
    pieces.push(
      String.fromCharCode.apply(null, units.subarray(at, Math.min(to, at + PIECE)) as unknown as number[]),
    );
  }
  return pieces.join("");
}

/** True when every byte is ASCII (looked at four bytes at a time where they are aligned for it). */
export function isAscii(bytes: Uint8Array): boolean {
  const length = bytes.length;
  let i = 0;
  while (i < length && ((bytes.byteOffset + i) & 3) !== 0) {
    if ((bytes[i] as number) >= 0x80) return false;
    i++;
  }
  if (length - i >= 64) {
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset + i, (length - i) >>> 2);
    for (let w = 0; w < words.length; w++) if (((words[w] as number) & 0x80808080) !== 0) return false;
    i += words.length << 2;
  }
  for (; i < length; i++) if ((bytes[i] as number) >= 0x80) return false;
  return true;
}

/**
 * A streaming UTF-8 decoder with TextDecoder's results (the byte-order mark at the start dropped,
 * bad sequences replaced by U+FFFD) that decodes a chunk of ASCII bytes, the common case, in one
 * call without the stream's bookkeeping (quicker in Chromium). The first chunk, and any chunk
 * after one that may end inside a character, go through the streaming decoder, so that the mark
 * is told at the start only and no character is cut.
 */
export class Utf8Decoder {
  private readonly stream = new TextDecoder("utf-8");
  private readonly plain = new TextDecoder("utf-8");
  private started = false;
  /** The streaming decoder may hold the first bytes of a character. */
  private held = false;
  /** The last chunk's bytes when its text is those bytes character for character (ASCII), else null. */
  codes: Uint8Array | null = null;

  /**
   * True when the chunk's text is its bytes one for one (ASCII after the start of the stream, no
   * character held): the caller may then take the bytes and leave the chunk undecoded.
   */
  isPlain(chunk: Uint8Array): boolean {
    return this.started && !this.held && isAscii(chunk);
  }

  decode(chunk: Uint8Array | undefined, last = false): string {
    if (chunk !== undefined && this.isPlain(chunk)) {
      if (last) this.started = false;
      this.codes = chunk;
      return this.plain.decode(chunk);
    }
    this.codes = null;
    const text = this.stream.decode(chunk, { stream: !last });
    this.started = !last;
    // A character cut at the chunk's end leaves its bytes, all above 0x7f, at the end.
    if (chunk !== undefined && chunk.length > 0) this.held = (chunk[chunk.length - 1] as number) >= 0x80;
    if (last) this.held = false;
    return text;
  }
}
