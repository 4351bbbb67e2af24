// A report file read to its result: the bytes decoded as they arrive (the byte-order mark picks
// UTF-16 or UTF-8), then the text parsed. Runs in the reading worker, or on the page where no
// worker can start. Progress is told in bytes of the file: first those read, then those parsed.
import type { ImportResult } from "./messages";
import { ImportFailure, MAX_REPORT_BYTES, MSG_FILE_TOO_LARGE } from "./messages";
import { LITTLE_ENDIAN, Utf16LeDecoder } from "./decode";
import { type TradeSink, parseReport } from "./parse";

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

/** Decodes one chunk after the other; `last` ends the stream. */
type ChunkDecoder = (chunk: Uint8Array | undefined, last: boolean) => string;

function decoderFor(encoding: string): ChunkDecoder {
  if (encoding === "utf-16le" && LITTLE_ENDIAN) {
    const decoder = new Utf16LeDecoder();
    return (chunk, last) => decoder.decode(chunk ?? new Uint8Array(0), last);
  }
  // The decoder drops the byte-order mark of its own encoding and replaces bad sequences by U+FFFD.
  const decoder = new TextDecoder(encoding);
  return (chunk, last) => decoder.decode(chunk, { stream: !last });
}

/** The rejection of a reading stopped by its signal. */
export function abortError(): DOMException {
  return new DOMException("Lecture du rapport annulée.", "AbortError");
}

/** The file's text, decoded chunk by chunk so that the bytes never sit whole beside the text. */
export async function readReportText(
  file: ReportFile,
  onProgress?: (progress: ReadProgress) => void,
  signal?: AbortSignal,
): Promise<string> {
  if (file.size > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
  const total = file.size;
  if (typeof file.stream !== "function") {
    const buffer = await file.arrayBuffer();
    if (buffer.byteLength > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
    const bytes = new Uint8Array(buffer);
    const text = decoderFor(encodingOf(bytes[0], bytes[1]))(bytes, true);
    onProgress?.({ phase: "read", loaded: bytes.length, total });
    return text;
  }
  const reader = file.stream().getReader();
  const parts: string[] = [];
  let decoder: ChunkDecoder | null = null;
  let head: Uint8Array | null = null; // the first bytes, until two are there to choose the encoding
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
    let chunk = value;
    if (decoder === null) {
      if (head !== null) {
        const joined = new Uint8Array(head.length + chunk.length);
        joined.set(head);
        joined.set(chunk, head.length);
        chunk = joined;
      }
      if (chunk.length < 2) {
        head = chunk;
        continue;
      }
      decoder = decoderFor(encodingOf(chunk[0], chunk[1]));
      head = null;
    }
    parts.push(decoder(chunk, false));
    onProgress?.({ phase: "read", loaded, total });
  }
  if (decoder === null) decoder = decoderFor(encodingOf(head?.[0], head?.[1]));
  parts.push(decoder(head ?? undefined, true));
  return parts.length === 1 ? (parts[0] ?? "") : parts.join("");
}

/** Reads and parses a report file where it runs; with a `sink`, the trades go to it as they are read. */
export async function readReportHere(
  file: ReportFile,
  accountId: string,
  onProgress?: (progress: ReadProgress) => void,
  signal?: AbortSignal,
  sink?: TradeSink,
): Promise<ImportResult> {
  const text = await readReportText(file, onProgress, signal);
  if (signal?.aborted) throw abortError();
  const total = file.size;
  const parsed = onProgress && ((done: number, length: number) => {
    onProgress({ phase: "parse", loaded: length === 0 ? total : Math.round((total * done) / length), total });
  });
  return parseReport(text, accountId, file.name, parsed, sink);
}
