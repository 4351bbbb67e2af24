// The file worker: reads a report file's bytes off the page's thread and moves them, chunk by
// chunk, to the parsing worker, which decodes and parses them meanwhile. It tells the page the
// bytes read, or why the file cannot be read (too large, a reading error).
import { ImportFailure } from "./messages";
import { readReportBytes } from "./read";
import {
  type ChunkMessage,
  type ChunkTaken,
  type FileQuestion,
  type WorkerAnswer,
  progressTeller,
} from "./worker-protocol";

/**
 * Chunks handed over and not yet parsed, at most: the reading waits for the parsing there, so
 * that a file read faster than it is parsed does not pile up in memory.
 */
const AHEAD = 8;

const scope = self as unknown as {
  postMessage(message: WorkerAnswer): void;
  addEventListener(type: "message", listener: (event: MessageEvent<FileQuestion>) => void): void;
};

scope.addEventListener("message", (event) => {
  const { file, port } = event.data;
  const send = (message: ChunkMessage, transfer: Transferable[] = []) => port.postMessage(message, transfer);
  const onProgress = progressTeller((answer) => scope.postMessage(answer));
  let ahead = 0;
  let resume: (() => void) | null = null;
  port.onmessage = (message: MessageEvent<ChunkTaken>) => {
    if (message.data.kind !== "taken") return;
    ahead--;
    const go = resume;
    resume = null;
    go?.();
  };
  const onChunk = (chunk: Uint8Array): Promise<void> | undefined => {
    // A chunk that has its buffer to itself is moved; one that shares it is copied.
    const whole = chunk.byteOffset === 0 && chunk.byteLength === chunk.buffer.byteLength;
    const bytes = whole ? chunk : chunk.slice();
    send({ kind: "bytes", bytes }, [bytes.buffer as ArrayBuffer]);
    if (++ahead < AHEAD) return undefined;
    return new Promise<void>((resolve) => (resume = resolve));
  };
  readReportBytes(file, onChunk, onProgress).then(
    () => send({ kind: "end" }),
    (error: unknown) => {
      const failure = error instanceof ImportFailure;
      scope.postMessage({
        kind: failure ? "failure" : "error",
        message: error instanceof Error ? error.message : String(error),
      });
    },
  );
});

scope.postMessage({ kind: "ready" });
