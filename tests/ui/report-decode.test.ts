// UTF-16 LE report bytes decoded by code units give the platform decoder's text exactly, whatever
// the chunks: the byte-order mark, split pairs and units, lone surrogates, an odd last byte.
import { describe, expect, test } from "vitest";
import { Utf16LeDecoder, decodeReportBytes } from "../../ui/import/decode";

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
  for (let k = 1; k < bounds.length; k++) text += decoder.decode(bytes.subarray(bounds[k - 1], bounds[k]), k === bounds.length - 1);
  return text;
}

describe("Utf16LeDecoder", () => {
  test.each([
    ["mark and Latin-1 text", [...le(0xfeff, 0x41, 0xe9, 0x20ac)]],
    ["no mark, a pair, a lone trail, a lone lead then a letter", [...le(0x41, 0xd83d, 0xde00, 0xdc00, 0xd800, 0x42)]],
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
      const units = Array.from({ length: 1 + Math.floor(next() * 40) }, () => pool[Math.floor(next() * pool.length)] as number);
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
