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
