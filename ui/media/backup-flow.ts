// Writing and restoring the backup file with the screenshots: what "Sauvegarde & données" calls.
// A restore is judged whole (the file, the journal's checks, the store's caps and the room left on
// this device) before anything changes; then the journal is replaced, then the images.
import { countLabel, downloadFile, errorMessage, showToast } from "../shell/helpers";
import { BACKUP_MAX_BYTES, MSG_BACKUP_TOO_LARGE, backupFileName } from "../store/backup";
import { dispatch, getState } from "../store/state";
import { validateWorkspace } from "../store/workspace";
import { restoreBackup } from "../store/workspace-edits";
import { type BackupContent, isZip, readBackupArchive } from "./backup-archive";
import { buildBackupArchive } from "./backup-job";
import {
  type ImageWithBytes,
  MAX_MEDIA_BYTES,
  allImages,
  imageBlob,
  mediaUsage,
  replaceAllImages,
} from "./image-store";

/** A zip backup: the journal's cap, the images' cap, and room for the archive's own records. */
export const BACKUP_ARCHIVE_MAX_BYTES = BACKUP_MAX_BYTES + MAX_MEDIA_BYTES + 50_000_000;
export const MSG_ARCHIVE_TOO_LARGE = "Sauvegarde trop volumineuse (1,3 Go maximum).";
export const MSG_NO_ROOM =
  "Cette sauvegarde ne tient pas dans l’espace libre de cet appareil. Libère de la place puis réessaie.";
export const MSG_IMAGES_UNREAD =
  "Les captures d’écran n’ont pas pu être lues : cette sauvegarde ne contient que le journal.";
export const MSG_IMAGES_NOT_RESTORED = "Le journal est restauré, mais pas ses captures d’écran";

/**
 * Every stored image with its bytes as a Blob (read by the worker, never loaded here); an image
 * gone meanwhile is left out.
 */
async function storedImages(): Promise<ImageWithBytes[]> {
  const out: ImageWithBytes[] = [];
  for (const image of await allImages()) {
    const blob = await imageBlob(image.id);
    if (blob) out.push({ image, blob });
  }
  return out;
}

/** Offers the journal and its screenshots as one zip file; without readable images, the journal alone. */
export async function downloadBackup(): Promise<void> {
  const { workspace } = getState();
  let images: ImageWithBytes[] = [];
  try {
    images = await storedImages();
  } catch {
    showToast(MSG_IMAGES_UNREAD, "error");
  }
  const archive = await buildBackupArchive({ workspace, images });
  downloadFile(backupFileName(), archive, "application/zip");
}

/** How much room this device says is left for the application's data; null when it does not say. */
export type RoomCheck = () => Promise<number | null>;

async function roomLeft(): Promise<number | null> {
  try {
    const estimate = await navigator.storage?.estimate?.();
    if (!estimate || typeof estimate.quota !== "number" || typeof estimate.usage !== "number") return null;
    return estimate.quota - estimate.usage;
  } catch {
    return null;
  }
}

/** The bytes a restore adds over what it replaces must fit in the room left. */
async function checkRoom(content: BackupContent, journalBytes: number, room: RoomCheck): Promise<void> {
  const left = await room();
  if (left === null) return;
  let needed = journalBytes;
  if (content.images !== null) {
    const replaced = await mediaUsage().catch(() => ({ bytes: 0 }));
    needed += content.images.reduce((sum, i) => sum + i.bytes.length, 0) - replaced.bytes;
  }
  if (needed > left) throw new Error(MSG_NO_ROOM);
}

/**
 * Reads and judges a backup file, a zip or an older JSON file; throws with the message to show.
 * Nothing is changed.
 */
export async function readBackupFile(file: Blob, room: RoomCheck = roomLeft): Promise<BackupContent> {
  if (file.size > BACKUP_ARCHIVE_MAX_BYTES) throw new Error(MSG_ARCHIVE_TOO_LARGE);
  const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  let content: BackupContent;
  if (isZip(head)) {
    content = await readBackupArchive(new Uint8Array(await file.arrayBuffer()));
  } else {
    if (file.size > BACKUP_MAX_BYTES) throw new Error(MSG_BACKUP_TOO_LARGE);
    const value: unknown = JSON.parse(await file.text());
    content = { workspace: validateWorkspace(value), images: null };
  }
  await checkRoom(content, file.size, room);
  return content;
}

/**
 * "2 comptes, 14 opérations, 1 journée et 3 captures d’écran" as a backup brings them; a day counts
 * once, whether it has a page, screenshots or both.
 */
export function restoreSummary({ workspace, images }: BackupContent): string {
  const days = new Set(Object.keys(workspace.days ?? {}));
  for (const { image } of images ?? []) if (image.owner.startsWith("day:")) days.add(image.owner.slice(4));
  const parts = [
    countLabel(workspace.accounts.length, "compte", "comptes"),
    countLabel(workspace.trades.length, "opération", "opérations"),
  ];
  if (days.size > 0) parts.push(countLabel(days.size, "journée", "journées"));
  if (images !== null) parts.push(countLabel(images.length, "capture d’écran", "captures d’écran"));
  const last = parts.pop();
  return `${parts.join(", ")} et ${last} sont présents dans la sauvegarde.`;
}

/** Replaces the journal, then the images (a JSON backup leaves those of the operations kept). */
export async function applyRestore(content: BackupContent): Promise<void> {
  await dispatch(restoreBackup(content.workspace));
  if (content.images === null) return;
  try {
    await replaceAllImages(
      content.images.map(({ image, bytes }) => ({
        image,
        blob: new Blob([bytes as Uint8Array<ArrayBuffer>], { type: image.type }),
      })),
    );
  } catch (error) {
    throw new Error(`${MSG_IMAGES_NOT_RESTORED} : ${errorMessage(error)}`);
  }
}
