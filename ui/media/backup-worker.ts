// Builds the zip backup off the page's thread: the images' digests, the journal's compression and
// the archive's assembly take seconds for a full store, during which the page keeps answering.
// The images come as Blobs (references to the stored bytes, not copies); the archive goes back as
// one Blob.
import { writeBackupArchive } from "./backup-archive";
import type { BackupJob, BackupReply } from "./backup-job";

const scope = self as unknown as {
  postMessage(message: BackupReply): void;
  addEventListener(type: "message", listener: (event: MessageEvent<BackupJob>) => void): void;
};

scope.addEventListener("message", (event) => {
  const { workspace, images } = event.data;
  writeBackupArchive(workspace, images).then(
    (archive) => scope.postMessage({ archive }),
    (error: unknown) => scope.postMessage({ error: error instanceof Error ? error.message : String(error) }),
  );
});
