// The reading of one report file from its bytes, as they come, to its result: the decoder, the
// reader, and the end (the text the decoder held back, the progress of what the reader left to
// the end, the result). The parsing worker and the page, where no worker can start, both drive a
// reading with it, so that a file reads alike wherever it is read. A file whose first bytes are
// a zip's (an Excel workbook) is kept whole instead and read at the end by the workbook reader,
// loaded then: the text path never carries the zip library.
import { type ImportResult, ImportFailure } from "./messages";
import { ReportReader } from "./parse";
import type { TradeSink } from "./report-content";
import { ReportDecoder } from "./report-decoder";
import { refusal } from "./workbook/messages";
import { SIGNATURE_LENGTH, containerOf } from "./workbook/signature";

export interface ReadProgress {
  phase: "read" | "parse";
  /** Bytes of the file read, or parsed, so far. */
  loaded: number;
  total: number;
}

export class ReportReading {
  private readonly decoder = new ReportDecoder();
  private readonly reader: ReportReader;
  /** The bytes are all in: from then on the reader's progress is the "parse" phase. */
  private ended = false;
  /** Whether the bytes are text, or an archive kept whole; undecided until enough have come. */
  private route: "undecided" | "text" | "archive" = "undecided";
  /** The bytes kept: the first ones while undecided, the whole archive after. */
  private held: Uint8Array[] = [];
  private heldLength = 0;

  /**
   * `size` is the file's, in bytes; `onProgress` hears the "parse" phase, once the bytes are all
   * in. With a `sink`, the trades go to it as they are read and the result's list stays empty.
   */
  constructor(
    private readonly fileName: string,
    private readonly size: number,
    private readonly accountId: string,
    private readonly onProgress?: (progress: ReadProgress) => void,
    private readonly sink?: TradeSink,
  ) {
    const parsed =
      onProgress &&
      ((done: number, length: number) => {
        if (this.ended)
          onProgress({
            phase: "parse",
            loaded: length === 0 ? size : Math.round((size * done) / length),
            total: size,
          });
      });
    this.reader = new ReportReader(accountId, fileName, parsed, sink);
  }

  /**
   * Whether the chunks pushed are kept as they are (a file not yet told from an archive, or an
   * archive); else a chunk is not read again once the next one is pushed (nor after the end).
   */
  get keepsBytes(): boolean {
    return this.route !== "text";
  }

  /** The next chunk of the file's bytes. */
  push(chunk: Uint8Array): void {
    if (this.route === "text") this.pushText(chunk);
    else this.hold(chunk);
  }

  private hold(chunk: Uint8Array): void {
    this.held.push(chunk);
    this.heldLength += chunk.length;
    if (this.route === "undecided" && this.heldLength >= SIGNATURE_LENGTH) this.decide();
  }

  /** Tells text from an archive by the first bytes; text goes on to the decoder from there. */
  private decide(): void {
    const head = joined(this.held, this.heldLength);
    const container = containerOf(head.subarray(0, SIGNATURE_LENGTH), this.fileName);
    if (container === "protected-workbook") throw new ImportFailure(refusal.encrypted(this.fileName));
    if (container === "zip") {
      this.route = "archive";
      this.held = [head];
      return;
    }
    this.route = "text";
    this.held = [];
    this.heldLength = 0;
    if (head.length > 0) this.pushText(head);
  }

  private pushText(chunk: Uint8Array): void {
    const { decoder, reader } = this;
    // Once the report is known, an ASCII chunk is read from its bytes without being decoded.
    const plain = reader.takesBytes ? decoder.plainBytes(chunk) : null;
    if (plain !== null) reader.addBytes(plain);
    else reader.add(decoder.push(chunk), decoder.codes);
  }

  /** The bytes are all in: the result. */
  async end(): Promise<ImportResult> {
    if (this.route === "undecided") this.decide();
    if (this.route === "archive") return this.endArchive();
    const { decoder, reader, size } = this;
    reader.add(decoder.end(), decoder.codes);
    this.ended = true;
    this.onProgress?.({ phase: "parse", loaded: Math.round(size * reader.doneShare), total: size });
    return reader.end();
  }

  private async endArchive(): Promise<ImportResult> {
    const { size, onProgress } = this;
    const bytes = joined(this.held, this.heldLength);
    this.held = [];
    this.ended = true;
    const { readWorkbook } = await import("./workbook/read-workbook");
    const parsed =
      onProgress &&
      ((done: number, total: number) =>
        onProgress({ phase: "parse", loaded: Math.round((size * done) / total), total: size }));
    return readWorkbook(bytes, this.fileName, this.accountId, parsed, this.sink);
  }
}

/** The chunks as one array (the chunk itself when there is one). */
function joined(chunks: readonly Uint8Array[], length: number): Uint8Array {
  if (chunks.length === 1) return chunks[0] as Uint8Array;
  const whole = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  return whole;
}
