import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { imageTypeOf } from "../../ui/media/image-kind";
import { JPEG_HEAD, PNG_BYTES, WEBP_HEAD, pngFile } from "./media-images";

type Media = typeof import("../../ui/media/image-store");

// A fresh database and a fresh module (it keeps its connection for the page's life) per test.
async function freshMedia(): Promise<Media> {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  return import("../../ui/media/image-store");
}

const draws = async () => true;

describe("image kinds from their bytes", () => {
  test.each([
    ["PNG", PNG_BYTES, "image/png"],
    ["JPEG", JPEG_HEAD, "image/jpeg"],
    ["WebP", WEBP_HEAD, "image/webp"],
    ["GIF", new TextEncoder().encode("GIF89a\0\0\0\0\0\0"), null],
    ["RIFF that is not WebP", new TextEncoder().encode("RIFF\0\0\0\0WAVE"), null],
    ["a PNG cut short", PNG_BYTES.subarray(0, 7), null],
    ["nothing", new Uint8Array(0), null],
  ])("%s", (_name, bytes, type) => {
    expect(imageTypeOf(bytes)).toBe(type);
  });
});

describe("the image store", () => {
  let media: Media;
  beforeEach(async () => {
    media = await freshMedia();
  });

  test("keeps each owner's images apart, oldest first, with their bytes", async () => {
    const first = await media.addImage("trade:a", pngFile(), "avant.png", draws);
    const other = await media.addImage("day:2026-01-05", new Blob([WEBP_HEAD]), "", draws);
    const second = await media.addImage(
      "trade:a",
      new Blob([JPEG_HEAD], { type: "image/png" }),
      "après.jpg",
      draws,
    );
    const listed = await media.listImages("trade:a");
    expect(listed.map((i) => [i.id, i.name, i.type])).toEqual([
      [first.id, "avant.png", "image/png"],
      // The kind its bytes say, not the one it was given.
      [second.id, "après.jpg", "image/jpeg"],
    ]);
    expect((await media.listImages("day:2026-01-05")).map((i) => i.id)).toEqual([other.id]);
    const blob = await media.imageBlob(first.id);
    expect(blob?.type).toBe("image/png");
    expect(new Uint8Array(await blob!.arrayBuffer())).toEqual(PNG_BYTES);
    expect(await media.mediaUsage()).toEqual({
      count: 3,
      bytes: PNG_BYTES.length + WEBP_HEAD.length + JPEG_HEAD.length,
    });
  });

  test.each([
    ["too large", pngFile(10_000_001 - PNG_BYTES.length), draws, "Image trop volumineuse (10 Mo maximum)."],
    [
      "a text named .png",
      new File(["pas une image"], "faux.png", { type: "image/png" }),
      draws,
      "Ce fichier n’est pas une image PNG, JPEG ou WebP.",
    ],
    [
      "bytes the engine cannot draw",
      pngFile(),
      async () => false,
      "Cette image ne peut pas être affichée : le fichier est sans doute endommagé.",
    ],
  ])("refuses %s and stores nothing", async (_name, file, decodes, message) => {
    await expect(media.addImage("trade:a", file, "x", decodes)).rejects.toThrow(message);
    expect(await media.mediaUsage()).toEqual({ count: 0, bytes: 0 });
  });

  test("takes an image of exactly 10 Mo", async () => {
    const image = await media.addImage("trade:a", pngFile(10_000_000 - PNG_BYTES.length), "", draws);
    expect(image.size).toBe(10_000_000);
  });

  test("holds at most 50 images per owner", async () => {
    for (let i = 0; i < 50; i++) await media.addImage("trade:a", pngFile(), "", draws);
    await expect(media.addImage("trade:a", pngFile(), "", draws)).rejects.toThrow(
      "50 captures au maximum par opération ou par journée.",
    );
    await media.addImage("trade:b", pngFile(), "", draws);
    expect((await media.mediaUsage()).count).toBe(51);
  });

  test("refuses an image that would take the store past 1 Go", async () => {
    const big: import("../../ui/media/image-store").StoredImage = {
      id: "big",
      owner: "trade:x",
      name: "",
      type: "image/png",
      size: 1_000_000_000 - PNG_BYTES.length,
      caption: "",
      addedAt: "2026-01-01T00:00:00.000Z",
    };
    await media.replaceAllImages([{ image: big, blob: new Blob([PNG_BYTES]) }]);
    await media.addImage("trade:a", pngFile(), "", draws);
    await expect(media.addImage("trade:a", pngFile(), "", draws)).rejects.toThrow(
      "L’espace des captures est plein (1 Go au maximum).",
    );
    expect((await media.mediaUsage()).count).toBe(2);
  });

  test("captions, removals and what listeners are told", async () => {
    const told: (string[] | null)[] = [];
    media.onImagesChanged((owners) => told.push(owners ? [...owners].sort() : null));
    const a = await media.addImage("trade:a", pngFile(), "", draws);
    const b = await media.addImage("trade:b", pngFile(), "", draws);
    await media.addImage("day:2026-01-05", pngFile(), "", draws);
    await media.setCaption(a.id, `  ${"é".repeat(250)}  `);
    expect((await media.listImages("trade:a"))[0]?.caption).toBe("é".repeat(200));
    await media.setCaption("gone", "rien");
    await media.removeImage(b.id);
    expect(await media.imageBlob(b.id)).toBeNull();
    expect(await media.removeOwners((owner) => owner.startsWith("trade:"))).toBe(1);
    expect((await media.allImages()).map((i) => i.owner)).toEqual(["day:2026-01-05"]);
    expect(told).toEqual([
      ["trade:a"],
      ["trade:b"],
      ["day:2026-01-05"],
      ["trade:a"],
      ["trade:b"],
      ["trade:a"],
    ]);
  });

  test("never opens the journal's database", async () => {
    await media.addImage("trade:a", pngFile(), "", draws);
    const names = (await indexedDB.databases()).map((d) => d.name);
    expect(names).toEqual(["qel-desk-media"]);
  });
});

describe("thumbnails", () => {
  const SMALL = new Uint8Array([1, 2, 3]);
  // Stands for the engine's resize: the copy's bytes say which image they came from.
  const shrink = async (blob: Blob) =>
    new Blob([SMALL, new Uint8Array([blob.size % 256])], { type: "image/webp" });
  const bytes = async (blob: Blob | null) => Array.from(new Uint8Array(await blob!.arrayBuffer()));

  /**
   * Writes an image as version 1 did: its description and bytes, no copy. Into a new database at
   * version 1, or with `current` into the database as it is.
   */
  async function versionOne(id: string, blob: Blob, current = false): Promise<void> {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = current ? indexedDB.open("qel-desk-media") : indexedDB.open("qel-desk-media", 1);
      request.onupgradeneeded = () => {
        request.result.createObjectStore("images", { keyPath: "id" }).createIndex("owner", "owner");
        request.result.createObjectStore("blobs");
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const tx = db.transaction(["images", "blobs"], "readwrite");
    tx.objectStore("images").put({
      id,
      owner: "trade:a",
      name: "ancienne.png",
      type: "image/png",
      size: blob.size,
      caption: "avant",
      addedAt: "2026-01-05T09:00:00.000Z",
    });
    tx.objectStore("blobs").put(blob, id);
    await new Promise((resolve) => (tx.oncomplete = resolve));
    db.close();
  }

  test("an added image keeps its small copy beside the full one", async () => {
    const media = await freshMedia();
    const image = await media.addImage("trade:a", pngFile(), "", draws, shrink);
    expect(await bytes(await media.thumbnailBlob(image.id, shrink))).toEqual([1, 2, 3, PNG_BYTES.length]);
    expect(await bytes(await media.imageBlob(image.id))).toEqual(Array.from(PNG_BYTES));
  });

  test("an image stored by version 1 loads unchanged and gets its copy on first display", async () => {
    globalThis.indexedDB = new IDBFactory();
    await versionOne("old", new Blob([PNG_BYTES], { type: "image/png" }));
    vi.resetModules();
    const media = await import("../../ui/media/image-store");
    expect((await media.listImages("trade:a")).map((i) => [i.id, i.caption])).toEqual([["old", "avant"]]);
    expect(await bytes(await media.thumbnailBlob("old", shrink))).toEqual([1, 2, 3, PNG_BYTES.length]);
    // Kept: a later display reads it and resizes nothing.
    const refused = async (): Promise<Blob | null> => {
      throw new Error("resized again");
    };
    expect(await bytes(await media.thumbnailBlob("old", refused))).toEqual([1, 2, 3, PNG_BYTES.length]);
    expect(await bytes(await media.imageBlob("old"))).toEqual(Array.from(PNG_BYTES));
  });

  test("an engine that cannot resize shows the full image", async () => {
    const media = await freshMedia();
    const image = await media.addImage("trade:a", pngFile(), "", draws, async () => null);
    expect(await bytes(await media.thumbnailBlob(image.id, async () => null))).toEqual(Array.from(PNG_BYTES));
  });

  test("copies go with their image, and a restore makes them again", async () => {
    const media = await freshMedia();
    const image = await media.addImage("trade:a", pngFile(), "", draws, shrink);
    await media.removeImage(image.id);
    expect(await media.thumbnailBlob(image.id, shrink)).toBeNull();

    const kept = await media.addImage("trade:a", pngFile(), "", draws, shrink);
    const restored = { ...kept, id: "restored" };
    await media.replaceAllImages([{ image: restored, blob: new Blob([new Uint8Array(7)]) }]);
    expect(await media.thumbnailBlob(kept.id, shrink)).toBeNull();
    expect(await bytes(await media.thumbnailBlob("restored", shrink))).toEqual([1, 2, 3, 7]);
  });

  test("a copy made while its image is removed is not kept", async () => {
    globalThis.indexedDB = new IDBFactory();
    await versionOne("old", new Blob([PNG_BYTES], { type: "image/png" }));
    vi.resetModules();
    const media = await import("../../ui/media/image-store");
    const removing = async (blob: Blob) => {
      await media.removeImage("old");
      return shrink(blob);
    };
    await media.thumbnailBlob("old", removing);
    expect(await media.thumbnailBlob("old", shrink)).toBeNull();
    // The same id back without a copy: none was left behind by the removed one.
    await versionOne("old", new Blob([new Uint8Array(9)]), true);
    expect(await bytes(await media.thumbnailBlob("old", shrink))).toEqual([1, 2, 3, 9]);
  });
});
