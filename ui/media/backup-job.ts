// The zip backup built in a worker (./backup-worker.ts), or on the page where no worker starts.
import type { Workspace } from "../store/workspace";
import { writeBackupArchive } from "./backup-archive";
import type { ImageWithBytes } from "./image-store";

export interface BackupJob {
  workspace: Workspace;
  images: ImageWithBytes[];
}

export type BackupReply = { archive: Blob } | { error: string };

/** Starts the worker, or null where none can start. */
function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    // The bundler finds the worker's script by this expression written out in full.
    return new Worker(new URL("./backup-worker.ts", import.meta.url), { type: "module", name: "backup-zip" });
  } catch {
    return null;
  }
}

/**
 * The backup as a zip file. A worker that cannot load its script is given up for the page's own
 * thread; one that fails while building reports the failure.
 */
export function buildBackupArchive(job: BackupJob): Promise<Blob> {
  const worker = startWorker();
  if (!worker) return writeBackupArchive(job.workspace, job.images);
  return new Promise<Blob>((resolve, reject) => {
    let spoken = false;
    worker.addEventListener("message", (event: MessageEvent<BackupReply>) => {
      spoken = true;
      worker.terminate();
      if ("archive" in event.data) resolve(event.data.archive);
      else reject(new Error(event.data.error));
    });
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      worker.terminate();
      if (spoken) return;
      writeBackupArchive(job.workspace, job.images).then(resolve, reject);
    });
    worker.postMessage(job);
  });
}
