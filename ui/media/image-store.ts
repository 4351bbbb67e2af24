// The trader's screenshots, kept in a database of their own beside the journal's: the journal's
// record stays exactly as it was, and reading the journal never reads an image.
//
// Each image belongs to an owner, a key that names what it illustrates: "trade:<operation id>" or
// "day:<YYYY-MM-DD>". Its description (owner, name, kind, size, caption) sits in "images" and its
// bytes, as a Blob, in "blobs" under the same id, so that listing a gallery or adding up the space
// used never loads an image. "thumbs" holds a small copy of each for the galleries, under the same
// id; version 1 had none, so a copy missing is made when the image is first shown. Backups leave
// the copies out: they are made again.
//
// API: tradeOwner / dayOwner, listImages, imageBlob, thumbnailBlob, addImage, setCaption, removeImage,
// removeOwners, mediaUsage, allImages, replaceAllImages, onImagesChanged.
import { newUuid } from "../store/uuid";
import { type ImageType, sniffImage } from "./image-kind";
import { type Shrink, shrinkImage } from "./thumbnail";

export const MEDIA_DB_NAME = "qel-desk-media";
const IMAGES = "images";
const BLOBS = "blobs";
const THUMBS = "thumbs";
const VERSION = 2;

/** Per image: a screenshot of a full-HD screen is well under 1 Mo; a photo may be several. */
export const MAX_IMAGE_BYTES = 10_000_000;
/** All images together: keeps every backup under the 4 Go a plain zip can hold, with room. */
export const MAX_MEDIA_BYTES = 1_000_000_000;
/** Per operation or per day. */
export const MAX_IMAGES_PER_OWNER = 50;
export const MAX_CAPTION_LENGTH = 200;

export const MSG_IMAGE_TOO_LARGE = "Image trop volumineuse (10 Mo maximum).";
export const MSG_IMAGE_KIND = "Ce fichier n’est pas une image PNG, JPEG ou WebP.";
export const MSG_IMAGE_UNREADABLE =
  "Cette image ne peut pas être affichée : le fichier est sans doute endommagé.";
export const MSG_MEDIA_FULL =
  "L’espace des captures est plein (1 Go au maximum). Supprime des captures avant d’en ajouter.";
export const MSG_OWNER_FULL = "50 captures au maximum par opération ou par journée.";
export const MSG_MEDIA_UNAVAILABLE = "Le stockage des captures est indisponible.";
export const MSG_MEDIA_SAVE = "Les captures d’écran n’ont pas pu être lues ou enregistrées.";
export const MSG_DEVICE_FULL = "Plus assez d’espace libre sur cet appareil pour les captures d’écran.";

/** The description of one stored image. */
export interface StoredImage {
  id: string;
  /** "trade:<id>" or "day:<YYYY-MM-DD>". */
  owner: string;
  /** The file name it came with ("" for a pasted image). */
  name: string;
  type: ImageType;
  size: number;
  caption: string;
  /** ISO timestamp of the moment it was added; the gallery's order. */
  addedAt: string;
}

/** An image with its bytes, as a backup carries it. */
export interface ImageWithBytes {
  image: StoredImage;
  blob: Blob;
}

export function tradeOwner(tradeId: string): string {
  return `trade:${tradeId}`;
}

export function dayOwner(day: string): string {
  return `day:${day}`;
}

/** Whether the engine can draw the bytes; the default asks the engine itself. */
export type DecodeCheck = (blob: Blob) => Promise<boolean>;

async function engineDecodes(blob: Blob): Promise<boolean> {
  try {
    if (typeof createImageBitmap === "function") {
      const bitmap = await createImageBitmap(blob);
      bitmap.close();
      return true;
    }
    if (typeof Image === "function" && typeof URL.createObjectURL === "function") {
      const url = URL.createObjectURL(blob);
      try {
        const img = new Image();
        img.src = url;
        await img.decode();
        return true;
      } finally {
        URL.revokeObjectURL(url);
      }
    }
  } catch {
    return false;
  }
  // No engine to ask (tests in Node): the bytes' signature was checked already.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Change listeners

/** Told the owners whose images changed; null when every owner may have changed. */
export type ImagesListener = (owners: ReadonlySet<string> | null) => void;
const listeners = new Set<ImagesListener>();

export function onImagesChanged(listener: ImagesListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function tell(owners: ReadonlySet<string> | null): void {
  for (const listener of Array.from(listeners)) {
    try {
      listener(owners);
    } catch (error) {
      setTimeout(() => {
        throw error;
      }, 0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Database

let databasePromise: Promise<IDBDatabase> | null = null;

function openMediaDatabase(): Promise<IDBDatabase> {
  if (databasePromise) return databasePromise;
  databasePromise = new Promise<IDBDatabase>((resolve, reject) => {
    const unavailable = (): void => reject(new Error(MSG_MEDIA_UNAVAILABLE));
    let request: IDBOpenDBRequest;
    try {
      request = globalThis.indexedDB.open(MEDIA_DB_NAME, VERSION);
    } catch {
      unavailable();
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(IMAGES))
        db.createObjectStore(IMAGES, { keyPath: "id" }).createIndex("owner", "owner");
      if (!db.objectStoreNames.contains(BLOBS)) db.createObjectStore(BLOBS);
      if (!db.objectStoreNames.contains(THUMBS)) db.createObjectStore(THUMBS);
    };
    request.onsuccess = () => {
      const db = request.result;
      // A later version opened elsewhere waits for this connection: let it go.
      db.onversionchange = () => {
        db.close();
        databasePromise = null;
      };
      resolve(db);
    };
    request.onerror = unavailable;
  });
  // A failed opening is tried again next time (the page may have been short of space).
  databasePromise.catch(() => {
    databasePromise = null;
  });
  return databasePromise;
}

function done<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(new Error(MSG_MEDIA_SAVE));
  });
}

/**
 * Runs `work` in one transaction over both stores; resolves with its value once the transaction
 * has completed (so a change is on disk), rejects when `work` throws or the transaction fails,
 * which undoes all of it.
 */
async function inTransaction<T>(
  mode: IDBTransactionMode,
  work: (images: IDBObjectStore, blobs: IDBObjectStore, thumbs: IDBObjectStore) => Promise<T>,
): Promise<T> {
  const db = await openMediaDatabase();
  const tx = db.transaction([IMAGES, BLOBS, THUMBS], mode, {
    durability: mode === "readwrite" ? "strict" : "default",
  });
  // The engine's own errors are English and technical: the trader reads one of ours.
  const failed = (): Error =>
    new Error(tx.error?.name === "QuotaExceededError" ? MSG_DEVICE_FULL : MSG_MEDIA_SAVE);
  const finished = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(failed());
    tx.onerror = () => reject(failed());
  });
  // Whatever fails first decides; the other promise is only awaited.
  finished.catch(() => undefined);
  let value: T;
  try {
    value = await work(tx.objectStore(IMAGES), tx.objectStore(BLOBS), tx.objectStore(THUMBS));
  } catch (error) {
    try {
      tx.abort();
    } catch {
      // already finished
    }
    throw error;
  }
  await finished;
  return value;
}

function byAddition(a: StoredImage, b: StoredImage): number {
  return a.addedAt < b.addedAt ? -1 : a.addedAt > b.addedAt ? 1 : a.id < b.id ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------
// Reading

/** The images of one owner, oldest first. */
export async function listImages(owner: string): Promise<StoredImage[]> {
  const images = await inTransaction("readonly", (store) =>
    done(store.index("owner").getAll(IDBKeyRange.only(owner)) as IDBRequest<StoredImage[]>),
  );
  return images.sort(byAddition);
}

/** Every stored image's description, oldest first. */
export async function allImages(): Promise<StoredImage[]> {
  const images = await inTransaction("readonly", (store) =>
    done(store.getAll() as IDBRequest<StoredImage[]>),
  );
  return images.sort(byAddition);
}

/** The bytes of one image; null when it is gone. */
export async function imageBlob(id: string): Promise<Blob | null> {
  const blob = await inTransaction("readonly", (_images, blobs) =>
    done(blobs.get(id) as IDBRequest<unknown>),
  );
  return blob instanceof Blob ? blob : null;
}

// A gallery of old images asks for all its copies at once: decoding fifty full images together
// would hold them all in memory, so the copies are made one after the other.
let shrinking: Promise<unknown> = Promise.resolve();
function oneAtATime<T>(work: () => Promise<T>): Promise<T> {
  const turn = shrinking.then(work, work);
  shrinking = turn.catch(() => undefined);
  return turn;
}

/**
 * The small copy of an image for a gallery, made and kept on first use when the image has none
 * (stored before copies were made, or restored from a backup); the full image where the engine
 * cannot make one; null when the image is gone.
 */
export async function thumbnailBlob(id: string, shrink: Shrink = shrinkImage): Promise<Blob | null> {
  const [kept, full] = await inTransaction("readonly", async (_images, blobs, thumbs) => {
    const thumb = await done(thumbs.get(id) as IDBRequest<unknown>);
    if (thumb instanceof Blob) return [thumb, null] as const;
    return [null, await done(blobs.get(id) as IDBRequest<unknown>)] as const;
  });
  if (kept) return kept;
  if (!(full instanceof Blob)) return null;
  const made = await oneAtATime(() => shrink(full));
  if (!made) return full;
  // Kept only while the image is still there: it may have been removed meanwhile.
  await inTransaction("readwrite", async (images, _blobs, thumbs) => {
    if (await done(images.getKey(id))) thumbs.put(made, id);
  });
  return made;
}

/** How many images are stored and their bytes together. */
export async function mediaUsage(): Promise<{ count: number; bytes: number }> {
  const images = await allImages();
  return { count: images.length, bytes: images.reduce((sum, image) => sum + image.size, 0) };
}

// ---------------------------------------------------------------------------------------------
// Changes

/**
 * Checks an image for `owner` (kind from its bytes, size, and that the engine can draw it) and
 * stores it; throws with the French message to show. The caps are checked in the same transaction
 * as the write, so two additions at once cannot pass them together.
 */
export async function addImage(
  owner: string,
  file: Blob,
  name = "",
  decodes: DecodeCheck = engineDecodes,
  shrink: Shrink = shrinkImage,
): Promise<StoredImage> {
  if (file.size > MAX_IMAGE_BYTES) throw new Error(MSG_IMAGE_TOO_LARGE);
  const type = await sniffImage(file);
  if (type === null) throw new Error(MSG_IMAGE_KIND);
  if (!(await decodes(file))) throw new Error(MSG_IMAGE_UNREADABLE);
  // Stored under the kind its bytes say, whatever the system called it.
  const blob = file.type === type ? file : new Blob([file], { type });
  // Made before the transaction, which would end while the engine resizes.
  const thumb = await shrink(blob);
  const image: StoredImage = {
    id: newUuid(),
    owner,
    name: name.slice(0, 255),
    type,
    size: file.size,
    caption: "",
    addedAt: new Date().toISOString(),
  };
  await inTransaction("readwrite", async (images, blobs, thumbs) => {
    const all = await done(images.getAll() as IDBRequest<StoredImage[]>);
    if (all.filter((i) => i.owner === owner).length >= MAX_IMAGES_PER_OWNER) throw new Error(MSG_OWNER_FULL);
    if (all.reduce((sum, i) => sum + i.size, 0) + image.size > MAX_MEDIA_BYTES)
      throw new Error(MSG_MEDIA_FULL);
    images.put(image);
    blobs.put(blob, image.id);
    if (thumb) thumbs.put(thumb, image.id);
  });
  tell(new Set([owner]));
  return image;
}

/** Sets an image's caption (trimmed, at most 200 characters); a gone image changes nothing. */
export async function setCaption(id: string, caption: string): Promise<void> {
  const text = caption.trim().slice(0, MAX_CAPTION_LENGTH);
  const owner = await inTransaction("readwrite", async (images) => {
    const image = (await done(images.get(id))) as StoredImage | undefined;
    if (!image) return null;
    images.put({ ...image, caption: text });
    return image.owner;
  });
  if (owner !== null) tell(new Set([owner]));
}

export async function removeImage(id: string): Promise<void> {
  const owner = await inTransaction("readwrite", async (images, blobs, thumbs) => {
    const image = (await done(images.get(id))) as StoredImage | undefined;
    images.delete(id);
    blobs.delete(id);
    thumbs.delete(id);
    return image?.owner ?? null;
  });
  if (owner !== null) tell(new Set([owner]));
}

/** Removes every image of the owners that `gone` names; gives how many were removed. */
export async function removeOwners(gone: (owner: string) => boolean): Promise<number> {
  const owners = new Set<string>();
  const removed = await inTransaction("readwrite", async (images, blobs, thumbs) => {
    const all = await done(images.getAll() as IDBRequest<StoredImage[]>);
    let count = 0;
    for (const image of all) {
      if (!gone(image.owner)) continue;
      images.delete(image.id);
      blobs.delete(image.id);
      thumbs.delete(image.id);
      owners.add(image.owner);
      count++;
    }
    return count;
  });
  if (removed > 0) tell(owners);
  return removed;
}

/** Replaces every stored image with these, all at once (a restored backup); checked beforehand. */
export async function replaceAllImages(entries: readonly ImageWithBytes[]): Promise<void> {
  await inTransaction("readwrite", async (images, blobs, thumbs) => {
    images.clear();
    blobs.clear();
    thumbs.clear();
    for (const { image, blob } of entries) {
      images.put(image);
      blobs.put(blob, image.id);
    }
  });
  tell(null);
}
