// A report file read to its result: the bytes decoded as they arrive (the byte-order mark picks
// UTF-16 or UTF-8), then the text parsed. Runs in the reading worker, or on the page where no
// worker can start. Progress is told in bytes of the file: first those read, then those parsed.
import type { ImportResult } from "./messages";
import { ImportFailure, MAX_REPORT_BYTES, MSG_FILE_TOO_LARGE } from "./messages";
import { LITTLE_ENDIAN, Utf16LeDecoder, Utf8Decoder } from "./decode";
import { ReportReader, type TradeSink } from "./parse";

export interface ReportFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
  stream?(): ReadableStream<Uint8Array>;
}

export interface ReadProgress {
  phase: "read" | "parse";
  /** Bytes of the file read, or parsed, so far. */
  loaded: number;
  total: number;
}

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

/** The rejection of a reading stopped by its signal. */
export function abortError(): DOMException {
  return new DOMException("Lecture du rapport annulée.", "AbortError");
}

/**
 * The file's bytes, chunk after chunk, to `onChunk`, with their progress; the size is checked
 * against the cap as they come. When `onChunk` answers with a promise, the next chunk waits for it.
 */
export async function readReportBytes(
  file: ReportFile,
  onChunk: (chunk: Uint8Array) => void | Promise<void>,
  onProgress?: (progress: ReadProgress) => void,
  signal?: AbortSignal,
): Promise<void> {
  if (file.size > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
  const total = file.size;
  if (typeof file.stream !== "function") {
    const buffer = await file.arrayBuffer();
    if (buffer.byteLength > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
    await onChunk(new Uint8Array(buffer));
    onProgress?.({ phase: "read", loaded: buffer.byteLength, total });
    return;
  }
  const reader = file.stream().getReader();
  let loaded = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (signal?.aborted) {
      await reader.cancel();
      throw abortError();
    }
    if (done) break;
    loaded += value.length;
    if (loaded > MAX_REPORT_BYTES) {
      await reader.cancel();
      throw new ImportFailure(MSG_FILE_TOO_LARGE);
    }
    const taken = onChunk(value);
    onProgress?.({ phase: "read", loaded, total });
    if (taken !== undefined) await taken;
  }
}

/**
 * The file's text, decoded chunk by chunk so that the bytes never sit whole beside the text. With
 * `onPiece`, each decoded piece goes to it as it comes and the text returned is empty.
 */
export async function readReportText(
  file: ReportFile,
  onProgress?: (progress: ReadProgress) => void,
  signal?: AbortSignal,
  onPiece?: (piece: string, codes: Uint8Array | null) => void,
): Promise<string> {
  const parts: string[] = [];
  const take = onPiece ?? ((piece: string) => void parts.push(piece));
  const decoder = new ReportDecoder();
  await readReportBytes(file, (chunk) => { const piece = decoder.push(chunk); take(piece, decoder.codes); }, onProgress, signal);
  take(decoder.end(), decoder.codes);
  return parts.length === 1 ? (parts[0] ?? "") : parts.join("");
}

/**
 * Reads and parses a report file where it runs; with a `sink`, the trades go to it as they are
 * read. The text is parsed as it is decoded, so that reading the file and parsing it go along
 * (the stream's chunks come from another thread); what the parsing leaves to the end is told as
 * the "parse" phase.
 */
export async function readReportHere(
  file: ReportFile,
  accountId: string,
  onProgress?: (progress: ReadProgress) => void,
  signal?: AbortSignal,
  sink?: TradeSink,
): Promise<ImportResult> {
  if (file.size > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
  const total = file.size;
  let ended = false;
  const parsed = onProgress && ((done: number, length: number) => {
    if (ended) onProgress({ phase: "parse", loaded: length === 0 ? total : Math.round((total * done) / length), total });
  });
  const reader = new ReportReader(accountId, file.name, parsed, sink);
  await readReportText(file, onProgress, signal, (piece, codes) => reader.add(piece, codes));
  if (signal?.aborted) throw abortError();
  ended = true;
  onProgress?.({ phase: "parse", loaded: Math.round(total * reader.doneShare), total });
  return reader.end();
}
