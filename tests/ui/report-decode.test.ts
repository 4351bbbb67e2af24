// UTF-16 LE report bytes decoded by code units give the platform decoder's text exactly, whatever
// the chunks: the byte-order mark, split pairs and units, lone surrogates, an odd last byte.
import { describe, expect, test } from "vitest";
import { Utf16LeDecoder, Utf8Decoder, decodeReportBytes, isAscii } from "../../ui/import/decode";

function le(...units: number[]): Uint8Array {
  return new Uint8Array(new Uint16Array(units).buffer);
}

/** A small random generator, so that a failing case can be replayed from its seed. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function chunked(bytes: Uint8Array, cuts: number[]): string {
  const decoder = new Utf16LeDecoder();
  const bounds = [0, ...cuts.filter((c) => c > 0 && c < bytes.length).sort((a, b) => a - b), bytes.length];
  let text = "";
  for (let k = 1; k < bounds.length; k++)
    text += decoder.decode(bytes.subarray(bounds[k - 1], bounds[k]), k === bounds.length - 1);
  return text;
}

describe("Utf16LeDecoder", () => {
  test.each([
    ["mark and Latin-1 text", [...le(0xfeff, 0x41, 0xe9, 0x20ac)]],
    [
      "no mark, a pair, a lone trail, a lone lead then a letter",
      [...le(0x41, 0xd83d, 0xde00, 0xdc00, 0xd800, 0x42)],
    ],
    ["a lead at the very end", [...le(0xfeff, 0x41, 0xdbff)]],
    ["an odd last byte", [...le(0xfeff, 0x41), 0x42]],
    ["a lead and an odd last byte", [...le(0x41, 0xd800), 0x42]],
    ["two marks (the second is text)", [...le(0xfeff, 0xfeff, 0x41)]],
    ["empty", []],
  ])("%s, whole and cut everywhere", (_, list) => {
    const bytes = new Uint8Array(list);
    const expected = new TextDecoder("utf-16le").decode(bytes);
    expect(chunked(bytes, [])).toBe(expected);
    for (let cut = 1; cut < bytes.length; cut++) expect(chunked(bytes, [cut])).toBe(expected);
  });

  test("random units with many surrogates, cut at random (odd offsets included)", () => {
    const next = random(7);
    const pool = [0x41, 0xe9, 0x3c, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfeff, 0xfffd, 0x20ac];
    for (let round = 0; round < 300; round++) {
      const units = Array.from(
        { length: 1 + Math.floor(next() * 40) },
        () => pool[Math.floor(next() * pool.length)] as number,
      );
      const odd = next() < 0.3 ? [0x41] : [];
      const bytes = new Uint8Array([...le(...units), ...odd]);
      const cuts = Array.from({ length: Math.floor(next() * 5) }, () => Math.floor(next() * bytes.length));
      expect(chunked(bytes, cuts), `round ${round}`).toBe(new TextDecoder("utf-16le").decode(bytes));
    }
  });

  test("a long text crosses the pieces it is built from; bytes at an odd offset in their buffer", () => {
    const text = "é<tr>".repeat(5000) + "\u{1F600}";
    const units = Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));
    const buffer = new Uint8Array(1 + 2 + text.length * 2);
    buffer.set(le(0xfeff, ...units), 1);
    const bytes = buffer.subarray(1);
    expect(new Utf16LeDecoder().decode(bytes, true)).toBe(text);
    expect(decodeReportBytes(bytes)).toBe(text);
  });
});

function chunked8(bytes: Uint8Array, cuts: number[]): string {
  const decoder = new Utf8Decoder();
  const bounds = [0, ...cuts.filter((c) => c > 0 && c < bytes.length).sort((a, b) => a - b), bytes.length];
  let text = "";
  for (let k = 1; k < bounds.length; k++) {
    const piece = decoder.decode(bytes.subarray(bounds[k - 1], bounds[k]), false);
    // Bytes told as the piece's characters must be them, one for one.
    if (decoder.codes !== null) expect(String.fromCharCode(...decoder.codes)).toBe(piece);
    text += piece;
  }
  return text + decoder.decode(undefined, true);
}

const utf8 = (text: string) => [...new TextEncoder().encode(text)];
const ascii = (n: number) => utf8("<td>1.5</td>".repeat(n));

describe("Utf8Decoder", () => {
  // ASCII runs long enough for the quick path on either side of the hard bytes.
  test.each([
    ["a mark, then ASCII", [0xef, 0xbb, 0xbf, ...ascii(12)]],
    ["a mark in the middle is text", [...ascii(8), 0xef, 0xbb, 0xbf, ...ascii(8)]],
    ["two and four byte characters between ASCII runs", [...ascii(8), ...utf8("é€\u{1F600}"), ...ascii(8)]],
    ["a character cut by the file's end", [...ascii(8), 0xe2, 0x82]],
    [
      "bad sequences: a lone trail, a lead before ASCII, an overlong form",
      [...ascii(8), 0x80, 0xc3, 0x41, 0xc0, 0xaf, ...ascii(8)],
    ],
    ["the mark's start alone", [0xef, 0xbb]],
    ["empty", []],
  ])("%s, whole and cut everywhere", (_, list) => {
    const bytes = new Uint8Array(list);
    const expected = new TextDecoder().decode(bytes);
    expect(chunked8(bytes, [])).toBe(expected);
    for (let cut = 1; cut < bytes.length; cut++) expect(chunked8(bytes, [cut]), `cut ${cut}`).toBe(expected);
  });

  test("random bytes in long ASCII runs, cut at random, at any offset in their buffer", () => {
    const next = random(11);
    const hard = [0x80, 0xbf, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80, 0xef, 0xbb, 0xbf, 0xff];
    for (let round = 0; round < 300; round++) {
      const list: number[] = [];
      for (let part = 0; part < 4; part++) {
        if (next() < 0.5) list.push(...ascii(1 + Math.floor(next() * 12)));
        for (let k = Math.floor(next() * 4); k > 0; k--)
          list.push(hard[Math.floor(next() * hard.length)] as number);
      }
      const shift = Math.floor(next() * 4);
      const bytes = new Uint8Array(list.length + shift).subarray(shift);
      bytes.set(list);
      const cuts = Array.from({ length: Math.floor(next() * 6) }, () => Math.floor(next() * bytes.length));
      expect(chunked8(bytes, cuts), `round ${round}`).toBe(new TextDecoder().decode(bytes));
    }
  });

  test("an ASCII chunk after the first is told as its bytes; the first, and one after a cut character, are not", () => {
    const decoder = new Utf8Decoder();
    const chunk = new Uint8Array(ascii(2));
    decoder.decode(chunk);
    expect(decoder.codes).toBeNull(); // the first chunk may start with the mark
    decoder.decode(chunk);
    expect(decoder.codes).toBe(chunk);
    decoder.decode(new Uint8Array([...ascii(1), 0xc3]));
    expect(decoder.codes).toBeNull();
    decoder.decode(new Uint8Array([0xa9, ...ascii(1)]));
    expect(decoder.codes).toBeNull(); // the character's end is decoded with the stream
    decoder.decode(chunk);
    expect(decoder.codes).toBe(chunk);
  });

  test("isAscii finds a high byte at any place and offset", () => {
    const buffer = new Uint8Array(200).fill(0x41);
    for (const shift of [0, 1, 3]) {
      for (const at of [0, 5, 70, 130, 195]) {
        const bytes = buffer.slice().subarray(shift, shift + 190);
        expect(isAscii(bytes)).toBe(true);
        bytes[at - shift < 0 ? 0 : Math.min(at, 189)] = 0x80;
        expect(isAscii(bytes)).toBe(false);
      }
    }
  });
});
