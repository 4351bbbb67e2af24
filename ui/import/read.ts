// A report file's bytes read chunk by chunk (in the file worker, or on the page where no worker
// can start), its text, and its reading to the result on the page. Progress is told in bytes of
// the file: first those read, then those parsed.
import type { ImportResult } from "./messages";
import { ImportFailure, MAX_REPORT_BYTES, MSG_FILE_TOO_LARGE } from "./messages";
import type { TradeSink } from "./report-content";
import { ReportDecoder } from "./report-decoder";
import { type ReadProgress, ReportReading } from "./reading";

export type { ReadProgress };

export interface ReportFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
  stream?(): ReadableStream<Uint8Array>;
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
  await readReportBytes(
    file,
    (chunk) => {
      const piece = decoder.push(chunk);
      take(piece, decoder.codes);
    },
    onProgress,
    signal,
  );
  take(decoder.end(), decoder.codes);
  return parts.length === 1 ? (parts[0] ?? "") : parts.join("");
}

/**
 * Reads and parses a report file where it runs; with a `sink`, the trades go to it as they are
 * read. The bytes are parsed as they come, so that reading the file and parsing it go along (the
 * stream's chunks come from another thread); what the parsing leaves to the end is told as the
 * "parse" phase.
 */
export async function readReportHere(
  file: ReportFile,
  accountId: string,
  onProgress?: (progress: ReadProgress) => void,
  signal?: AbortSignal,
  sink?: TradeSink,
): Promise<ImportResult> {
  if (file.size > MAX_REPORT_BYTES) throw new ImportFailure(MSG_FILE_TOO_LARGE);
  const reading = new ReportReading(file.name, file.size, accountId, onProgress, sink);
  await readReportBytes(file, (chunk) => reading.push(chunk), onProgress, signal);
  if (signal?.aborted) throw abortError();
  return await reading.end();
}
