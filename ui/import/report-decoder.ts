// A report file's bytes to text, chunk after chunk, as they arrive: the byte-order mark picks
// UTF-16 or UTF-8, and the decoder keeps what a chunk leaves unfinished.
import { LITTLE_ENDIAN, Utf16LeDecoder, Utf8Decoder } from "./decode";

function encodingOf(first: number | undefined, second: number | undefined): string {
  if (first === 0xff && second === 0xfe) return "utf-16le";
  if (first === 0xfe && second === 0xff) return "utf-16be";
  return "utf-8";
}

/**
 * Decodes one chunk after the other; `last` ends the stream. `codes`, where the decoder tells it,
 * gives the last chunk's bytes when its text is those bytes character for character.
 */
type ChunkDecoder = ((chunk: Uint8Array | undefined, last: boolean) => string) & {
  codes?: () => Uint8Array | null;
  /** The chunk's text would be its bytes one for one. */
  isPlain?: (chunk: Uint8Array) => boolean;
};

function decoderFor(encoding: string): ChunkDecoder {
  if (encoding === "utf-16le" && LITTLE_ENDIAN) {
    const decoder = new Utf16LeDecoder();
    return (chunk, last) => decoder.decode(chunk ?? new Uint8Array(0), last);
  }
  if (encoding === "utf-8") {
    const decoder = new Utf8Decoder();
    const decode: ChunkDecoder = (chunk, last) => decoder.decode(chunk, last);
    decode.codes = () => decoder.codes;
    decode.isPlain = (chunk) => decoder.isPlain(chunk);
    return decode;
  }
  // The decoder drops the byte-order mark of its own encoding and replaces bad sequences by U+FFFD.
  const decoder = new TextDecoder(encoding);
  return (chunk, last) => decoder.decode(chunk, { stream: !last });
}

/**
 * A file's bytes to text, chunk after chunk: the first two bytes choose the encoding (a chunk of
 * one byte waits for the next), and the decoder keeps what a chunk leaves unfinished.
 */
export class ReportDecoder {
  private decoder: ChunkDecoder | null = null;
  /** The first bytes, until two are there to choose the encoding. */
  private head: Uint8Array | null = null;

  /** The text of the next chunk. */
  push(value: Uint8Array): string {
    let chunk = value;
    if (this.decoder === null) {
      if (this.head !== null) {
        const joined = new Uint8Array(this.head.length + chunk.length);
        joined.set(this.head);
        joined.set(chunk, this.head.length);
        chunk = joined;
      }
      if (chunk.length < 2) {
        this.head = chunk;
        return "";
      }
      this.decoder = decoderFor(encodingOf(chunk[0], chunk[1]));
      this.head = null;
    }
    return this.decoder(chunk, false);
  }

  /**
   * The bytes of the last text given when they are its characters one for one (an ASCII chunk of
   * a UTF-8 file), else null: the row reader reads them quicker than the text.
   */
  get codes(): Uint8Array | null {
    return this.decoder?.codes?.() ?? null;
  }

  /**
   * The chunk itself when its text is its bytes one for one (an ASCII chunk of a UTF-8 file after
   * the first), else null: such a chunk needs no decoding where its bytes are read. Either way the
   * next chunk goes on as if this one was pushed.
   */
  plainBytes(chunk: Uint8Array): Uint8Array | null {
    return this.decoder?.isPlain?.(chunk) ? chunk : null;
  }

  /** The text that the last chunks left unfinished. */
  end(): string {
    const { head } = this;
    this.decoder ??= decoderFor(encodingOf(head?.[0], head?.[1]));
    this.head = null;
    return this.decoder(head ?? undefined, true);
  }
}
