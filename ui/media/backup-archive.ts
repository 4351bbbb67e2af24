// The backup file: one zip that holds the journal as before ("workspace.json", the same text a JSON
// backup held) and the screenshots ("images.json" lists them, "images/<id>.<ext>" holds each
// image's bytes, stored as they are: they are compressed already). A backup from before the
// images, a bare JSON file, is read as it always was.
//
// Reading judges the whole file before anything is kept: every entry's size against the store's
// caps (from the directory, before unpacking), each image's kind and SHA-256 against the list, and
// the journal against its checks.
import { Zip, ZipDeflate, ZipPassThrough, unzipSync } from "fflate";
import { BACKUP_MAX_BYTES, MSG_BACKUP_TOO_LARGE, backupText } from "../store/backup";
import { type Workspace, validateWorkspace } from "../store/workspace";
import { IMAGE_EXTENSIONS, type ImageType, imageTypeOf } from "./image-kind";
import {
  MAX_CAPTION_LENGTH,
  MAX_IMAGES_PER_OWNER,
  MAX_IMAGE_BYTES,
  MAX_MEDIA_BYTES,
  type ImageWithBytes,
  type StoredImage,
} from "./image-store";

export const WORKSPACE_ENTRY = "workspace.json";
export const IMAGES_ENTRY = "images.json";
const IMAGE_FOLDER = "images/";
/** Far more than the list of every image the store can hold takes. */
const IMAGES_LIST_MAX_BYTES = 50_000_000;
/** Marks the list of images; a later form would carry another. */
const IMAGES_FORMAT = "qel-images-1";

export const MSG_BACKUP_DAMAGED = "Cette sauvegarde est endommagée : elle ne peut pas être lue.";
export const MSG_BACKUP_IMAGES_CAPACITY =
  "Les captures de la sauvegarde dépassent la capacité de cet espace (10 Mo par image, 50 par opération ou par journée, 1 Go au total).";

/** An image with its bytes, as the archive holds it. */
export interface ArchivedImage {
  image: StoredImage;
  bytes: Uint8Array;
}

export interface BackupContent {
  workspace: Workspace;
  /** null for a JSON backup, which holds no image (restoring it keeps the images of the
   * operations it still has). */
  images: ArchivedImage[] | null;
}

/** The caps a restored backup must fit in (the store's own, smaller in tests). */
export interface BackupLimits {
  workspaceBytes: number;
  imageBytes: number;
  imagesPerOwner: number;
  mediaBytes: number;
}

export const STORE_LIMITS: BackupLimits = {
  workspaceBytes: BACKUP_MAX_BYTES,
  imageBytes: MAX_IMAGE_BYTES,
  imagesPerOwner: MAX_IMAGES_PER_OWNER,
  mediaBytes: MAX_MEDIA_BYTES,
};

/** A refusal whose message is the one to show (anything else thrown while reading is damage). */
class Refusal extends Error {}

async function sha256(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

function imagePath(image: StoredImage): string {
  return `${IMAGE_FOLDER}${image.id}.${IMAGE_EXTENSIONS[image.type]}`;
}

/**
 * The backup as a zip file: the journal and every image given. Written as a stream, one image
 * read at a time and the output gathered into Blobs as it comes, so that at most one image and
 * one image's worth of output are held as arrays at once (the worker that runs it holds no copy
 * of the whole archive).
 */
export async function writeBackupArchive(
  workspace: Workspace,
  images: readonly ImageWithBytes[],
): Promise<Blob> {
  const parts: Blob[] = [];
  let pending: Uint8Array<ArrayBuffer>[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, chunk, final) => {
    if (error) failure = error;
    else pending.push(chunk as Uint8Array<ArrayBuffer>);
    if (final || error) flush();
  });
  const flush = (): void => {
    if (pending.length > 0) parts.push(new Blob(pending));
    pending = [];
  };
  const add = (name: string, bytes: Uint8Array, compress: boolean): void => {
    const entry = compress ? new ZipDeflate(name, { level: 6 }) : new ZipPassThrough(name);
    zip.add(entry);
    entry.push(bytes, true);
    if (failure) throw failure;
  };
  add(WORKSPACE_ENTRY, new TextEncoder().encode(backupText(workspace)), true);
  const list = [];
  for (const { image, blob } of images) {
    const file = imagePath(image);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    list.push({ ...image, file, sha256: await sha256(bytes) });
    // Stored as they are: images are compressed already.
    add(file, bytes, false);
    flush();
  }
  const listText = JSON.stringify({ format: IMAGES_FORMAT, images: list }, null, 2);
  add(IMAGES_ENTRY, new TextEncoder().encode(listText), true);
  zip.end();
  if (failure) throw failure;
  return new Blob(parts, { type: "application/zip" });
}

/** Whether bytes are a zip archive (a local entry header first). */
export function isZip(bytes: Uint8Array): boolean {
  return (
    bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04
  );
}

function isText(value: unknown, most: number): value is string {
  return typeof value === "string" && value.length <= most;
}

/** One entry of the list, checked field by field; null when it does not hold together. */
function listedImage(value: unknown): (StoredImage & { file: string; sha256: string }) | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  const type = v.type as ImageType;
  if (
    !isText(v.id, 100) ||
    !/^[0-9a-z-]+$/.test(v.id) ||
    !isText(v.owner, 400) ||
    !isText(v.name, 255) ||
    !Object.hasOwn(IMAGE_EXTENSIONS, type) ||
    typeof v.size !== "number" ||
    !isText(v.caption, MAX_CAPTION_LENGTH) ||
    !isText(v.addedAt, 40) ||
    !isText(v.sha256, 64) ||
    v.file !== `${IMAGE_FOLDER}${v.id}.${IMAGE_EXTENSIONS[type]}`
  )
    return null;
  return {
    id: v.id,
    owner: v.owner,
    name: v.name,
    type,
    size: v.size,
    caption: v.caption,
    addedAt: v.addedAt,
    file: v.file,
    sha256: v.sha256,
  };
}

function parseJson(bytes: Uint8Array | undefined): unknown {
  if (bytes === undefined) throw new Refusal(MSG_BACKUP_DAMAGED);
  return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
}

/**
 * The content of a zip backup, judged whole; throws with the message to show. The images list
 * and each image must agree exactly (no image left out, none extra).
 */
export async function readBackupArchive(
  bytes: Uint8Array,
  limits: BackupLimits = STORE_LIMITS,
): Promise<BackupContent> {
  let entries: Record<string, Uint8Array>;
  let mediaBytes = 0;
  try {
    // The directory's sizes are judged before anything is unpacked.
    entries = unzipSync(bytes, {
      filter: (file) => {
        const { name, originalSize } = file;
        if (name === WORKSPACE_ENTRY) {
          if (originalSize > limits.workspaceBytes) throw new Refusal(MSG_BACKUP_TOO_LARGE);
        } else if (name === IMAGES_ENTRY) {
          if (originalSize > IMAGES_LIST_MAX_BYTES) throw new Refusal(MSG_BACKUP_DAMAGED);
        } else if (name.startsWith(IMAGE_FOLDER)) {
          mediaBytes += originalSize;
          if (originalSize > limits.imageBytes || mediaBytes > limits.mediaBytes)
            throw new Refusal(MSG_BACKUP_IMAGES_CAPACITY);
        } else {
          // Something this program never writes (a folder, another file): not unpacked.
          return false;
        }
        return true;
      },
    });
  } catch (error) {
    if (error instanceof Refusal) throw error;
    throw new Refusal(MSG_BACKUP_DAMAGED);
  }
  let workspaceValue: unknown;
  let listValue: unknown;
  try {
    workspaceValue = parseJson(entries[WORKSPACE_ENTRY]);
    listValue = parseJson(entries[IMAGES_ENTRY]);
  } catch {
    throw new Refusal(MSG_BACKUP_DAMAGED);
  }
  const workspace = validateWorkspace(workspaceValue);
  const list = (listValue as { format?: unknown; images?: unknown } | null) ?? {};
  if (list.format !== IMAGES_FORMAT || !Array.isArray(list.images)) throw new Refusal(MSG_BACKUP_DAMAGED);
  const images: ArchivedImage[] = [];
  const perOwner = new Map<string, number>();
  const seen = new Set<string>();
  for (const value of list.images) {
    const listed = listedImage(value);
    const data = listed ? entries[listed.file] : undefined;
    if (!listed || data === undefined || seen.has(listed.id)) throw new Refusal(MSG_BACKUP_DAMAGED);
    seen.add(listed.id);
    if (data.length !== listed.size || imageTypeOf(data.subarray(0, 12)) !== listed.type)
      throw new Refusal(MSG_BACKUP_DAMAGED);
    if ((await sha256(data)) !== listed.sha256) throw new Refusal(MSG_BACKUP_DAMAGED);
    const count = (perOwner.get(listed.owner) ?? 0) + 1;
    if (count > limits.imagesPerOwner) throw new Refusal(MSG_BACKUP_IMAGES_CAPACITY);
    perOwner.set(listed.owner, count);
    const { file: _file, sha256: _sum, ...image } = listed;
    images.push({ image, bytes: data });
  }
  const listedPaths = new Set(images.map((i) => imagePath(i.image)));
  const unlisted = Object.keys(entries).some(
    (name) => name.startsWith(IMAGE_FOLDER) && !listedPaths.has(name),
  );
  if (unlisted) throw new Refusal(MSG_BACKUP_DAMAGED);
  return { workspace, images };
}
