// Reading a report file off the page's thread: a worker reads the file and hands its bytes to a
// second one, which parses them as they come and answers with its progress, its trades in batches
// and its result, so that the page stays responsive whatever the file's size. Where no worker can start (no Worker, or its script cannot
// be loaded), the same reading runs on the page.
import type { Trade } from "../store/workspace";
import { type ImportResult, ImportFailure } from "./messages";
import { type ReadProgress, type ReportFile, abortError, readReportHere } from "./read";
import { giveBack } from "./give-back";
import { unpackTrades } from "./trade-pack";
import type { FileQuestion, WorkerAnswer, WorkerQuestion } from "./worker-protocol";

export type { ReadProgress, ReportFile };

export interface ReadOptions {
  /** Hears the bytes read, then parsed, of the file's size. */
  onProgress?: (progress: ReadProgress) => void;
  /** Aborting stops the reading: the worker is ended and the promise rejects with an AbortError. */
  signal?: AbortSignal;
  /**
   * False when the result need not carry the deals of each MT5 position (`positions`): they only
   * serve to replace deal rows the account already holds, and for a report of many positions
   * they are a large part of what the page takes. True by default.
   */
  positionDeals?: boolean;
}

export const MSG_READ_FAILED = "La lecture du rapport a échoué. Réessaie ou exporte une période plus courte.";

/** True for the rejection of a reading stopped by its signal. */
export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

/** Starts a worker, or null where none can start. (The bundler finds a worker's script by the
 * `new Worker(new URL(...))` written out in full.) */
function startWorker(start: () => Worker): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return start();
  } catch {
    return null;
  }
}

/**
 * Time between the end of a reading and the start of the next pair (ms). A pair started at once
 * makes its heap among the pages the ended pair's heaps leave, before WebKit's allocator has
 * handed them back: they then stay in the page's memory, scattered (10 s after a 50 MB read the
 * web process kept 9 to 11 % above its level before; started 2 s later, 3 to 8 %). A file chosen
 * meanwhile starts its own pair (40 to 80 ms).
 */
const NEXT_PAIR_DELAY_MS = 2000;

/** Workers that have spoken: their script runs. */
const spoken = new WeakSet<Worker>();

/** The two workers of a reading: the file's reader and the parser; null where either cannot start. */
function startWorkers(): [Worker, Worker] | null {
  const parser = startWorker(
    () =>
      new Worker(new URL("./report-worker.ts", import.meta.url), { type: "module", name: "report-reader" }),
  );
  if (parser === null) return null;
  const reader = startWorker(
    () => new Worker(new URL("./file-worker.ts", import.meta.url), { type: "module", name: "report-file" }),
  );
  if (reader === null) {
    parser.terminate();
    return null;
  }
  const workers: [Worker, Worker] = [reader, parser];
  for (const worker of workers) {
    worker.addEventListener("message", () => spoken.add(worker));
    // A waiting worker that fails (its script refused) is ended with its pair; a reading hears
    // the failures of the workers it uses.
    worker.addEventListener("error", (event) => {
      if (idle === null || !idle.includes(worker)) return;
      event.preventDefault();
      console.error("report reader worker:", event.message);
      if (!spoken.has(worker)) refused = true;
      endIdle();
    });
  }
  return workers;
}

/**
 * Workers waiting for a reading, started when the import area opened (a new worker takes 40 to 80
 * ms to start). A reading's workers end with it, and the area, still shown, starts a new pair: a
 * worker that has read a large report keeps the heap it grew (WebKit gives it back only when the
 * worker ends), and a new one reads as fast in WebKit (a warm worker's gain is V8's alone).
 */
let idle: [Worker, Worker] | null = null;
/** The import area is shown: waiting workers are kept. */
let areaShown = false;
/** Readings under way in workers. */
let busy = 0;
/** A worker's script was refused: no more workers are started ahead of a reading. */
let refused = false;

/** Ends the waiting workers, if any. */
function endIdle(): void {
  if (idle === null) return;
  for (const worker of idle) worker.terminate();
  idle = null;
}

/** The waiting workers, taken for a new reading, or null. */
function takeIdle(): [Worker, Worker] | null {
  const workers = idle;
  idle = null;
  return workers;
}

/** Starts the workers of the next reading, unless some are waiting or reading already. */
function startAhead(): void {
  if (!areaShown || idle !== null || busy > 0 || refused) return;
  const workers = startWorkers();
  if (workers === null) {
    refused = true;
    return;
  }
  idle = workers;
}

/**
 * The import area is shown: the reading workers are started now, so that the trader's first file
 * finds them running, and kept while the area stays. Called at each drawing of the area.
 */
export function openReadingArea(): void {
  areaShown = true;
  startAhead();
}

/** The import area is no longer shown: the waiting workers end; a reading under way goes on. */
export function closeReadingArea(): void {
  areaShown = false;
  endIdle();
}

function readOnPage(file: ReportFile, accountId: string, options: ReadOptions): Promise<ImportResult> {
  const { signal, onProgress } = options;
  return readReportHere(file, accountId, onProgress, signal).then((result) => {
    if (signal?.aborted) throw abortError();
    return result;
  });
}

/**
 * Reads a report file for `accountId` into an import result, in workers when they can start: one
 * reads the file and moves its bytes, chunk by chunk, to the other, which decodes and parses them
 * meanwhile, so that the reading and the parsing run on two threads and the page's stays free.
 * Failures of the import reject with an ImportFailure carrying its French message.
 */
export function readReportFile(
  file: ReportFile,
  accountId: string,
  options: ReadOptions = {},
): Promise<ImportResult> {
  const { signal, onProgress } = options;
  if (signal?.aborted) return Promise.reject(abortError());
  // Only a real file can be handed to a worker; a file-like object is read here.
  const real = typeof File !== "undefined" && file instanceof File;
  const workers = real ? (takeIdle() ?? startWorkers()) : null;
  if (workers === null) return readOnPage(file, accountId, options);
  const [reader, parser] = workers;
  busy++;

  return new Promise<ImportResult>((resolve, reject) => {
    const trades: Trade[] = [];
    let settled = false;
    let parsing = false;
    /** This reading's listeners, removed when it ends. */
    const listening = new AbortController();
    const finish = () => {
      settled = true;
      busy--;
      listening.abort();
      reader.terminate();
      parser.terminate();
      // The import area, still shown, gets a new pair for the next file, once the engine has
      // taken back what this pair leaves.
      setTimeout(startAhead, NEXT_PAIR_DELAY_MS);
      signal?.removeEventListener("abort", onAbort);
    };
    const onAbort = () => {
      if (settled) return;
      finish();
      reject(abortError());
    };
    signal?.addEventListener("abort", onAbort, { once: true });
    const listen = (worker: Worker) => {
      worker.addEventListener(
        "message",
        (event: MessageEvent<WorkerAnswer>) => {
          if (settled) return;
          const answer = event.data;
          if (answer.kind === "ready") {
            // The script runs.
          } else if (answer.kind === "progress") {
            // The bytes read come from one worker, those parsed (once the file is read) from the
            // other: a late word of the reading does not move the bar back.
            if (answer.progress.phase === "parse") parsing = true;
            else if (parsing) return;
            onProgress?.(answer.progress);
          } else if (answer.kind === "trades") {
            unpackTrades(answer.trades, trades);
            // The batch's columns are read: freed now rather than at the page's next collection.
            for (const column of [answer.trades.numbers, answer.trades.wordIndex]) giveBack(column);
          } else if (answer.kind === "restart") {
            trades.length = 0;
          } else if (answer.kind === "done") {
            finish();
            resolve({ ...answer.result, trades });
          } else {
            finish();
            if (answer.kind === "error") console.error("report reader:", answer.message);
            reject(
              answer.kind === "failure"
                ? new ImportFailure(answer.message)
                : new ImportFailure(MSG_READ_FAILED),
            );
          }
        },
        { signal: listening.signal },
      );
      worker.addEventListener(
        "error",
        (event) => {
          event.preventDefault();
          if (settled) return;
          console.error("report reader worker:", event.message);
          // A worker that never spoke could not start (its script was refused): read on the page.
          if (!spoken.has(worker)) {
            refused = true;
            finish();
            readOnPage(file, accountId, options).then(resolve, reject);
          } else {
            finish();
            reject(new ImportFailure(MSG_READ_FAILED));
          }
        },
        { signal: listening.signal },
      );
    };
    listen(reader);
    listen(parser);
    const channel = new MessageChannel();
    const question: WorkerQuestion = {
      fileName: file.name,
      size: file.size,
      accountId,
      positionDeals: options.positionDeals ?? true,
      port: channel.port1,
    };
    parser.postMessage(question, [channel.port1]);
    const fileQuestion: FileQuestion = { file: file as File, port: channel.port2 };
    reader.postMessage(fileQuestion, [channel.port2]);
  });
}
