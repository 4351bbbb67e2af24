// The reading of one report file from its bytes, as they come, to its result: the decoder, the
// reader, and the end (the text the decoder held back, the progress of what the reader left to
// the end, the result). The parsing worker and the page, where no worker can start, both drive a
// reading with it, so that a file reads alike wherever it is read.
import type { ImportResult } from "./messages";
import { ReportReader } from "./parse";
import type { TradeSink } from "./report-content";
import { ReportDecoder } from "./report-decoder";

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

  /**
   * `size` is the file's, in bytes; `onProgress` hears the "parse" phase, once the bytes are all
   * in. With a `sink`, the trades go to it as they are read and the result's list stays empty.
   */
  constructor(
    fileName: string,
    private readonly size: number,
    accountId: string,
    private readonly onProgress?: (progress: ReadProgress) => void,
    sink?: TradeSink,
  ) {
    const parsed =
      onProgress &&
      ((done: number, length: number) => {
        if (this.ended) onProgress({ phase: "parse", loaded: length === 0 ? size : Math.round((size * done) / length), total: size });
      });
    this.reader = new ReportReader(accountId, fileName, parsed, sink);
  }

  /** The next chunk of the file's bytes. */
  push(chunk: Uint8Array): void {
    const { decoder, reader } = this;
    // Once the report is known, an ASCII chunk is read from its bytes without being decoded.
    const plain = reader.takesBytes ? decoder.plainBytes(chunk) : null;
    if (plain !== null) reader.addBytes(plain);
    else reader.add(decoder.push(chunk), decoder.codes);
  }

  /** The bytes are all in: the result. */
  end(): ImportResult {
    const { decoder, reader, size } = this;
    reader.add(decoder.end(), decoder.codes);
    this.ended = true;
    this.onProgress?.({ phase: "parse", loaded: Math.round(size * reader.doneShare), total: size });
    return reader.end();
  }
}
