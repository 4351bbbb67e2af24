import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { beforeEach, describe, expect, test, vi } from "vitest";
import {
  type ArchivedImage,
  type BackupLimits,
  STORE_LIMITS,
  readBackupArchive,
  writeBackupArchive,
} from "../../ui/media/backup-archive";
import type { StoredImage } from "../../ui/media/image-store";
import { backupText } from "../../ui/store/backup";
import type { Workspace } from "../../ui/store/workspace";
import { makeAccount, makeTrade, oneAccountWorkspace } from "./fixtures/trades";
import { JPEG_HEAD, PNG_BYTES, WEBP_HEAD } from "./media-images";

const DAMAGED = "Cette sauvegarde est endommagée : elle ne peut pas être lue.";
const IMAGES_CAPACITY = "Les captures de la sauvegarde dépassent la capacité de cet espace";

function workspace(): Workspace {
  const ws = oneAccountWorkspace([
    makeTrade({ ticket: "1", net: 12.5, note: "Entrée « propre »\nsortie trop tôt" }),
    makeTrade({ ticket: "2", net: -3 }),
  ]);
  // Keys this program does not know pass through.
  return { ...ws, checklist: { futur: [1, "deux"] } } as Workspace;
}

function image(id: string, owner: string, bytes: Uint8Array, type: StoredImage["type"]): ArchivedImage {
  return {
    image: {
      id,
      owner,
      name: `${id}.img`,
      type,
      size: bytes.length,
      caption: `Légende ${id}`,
      addedAt: `2026-01-05T10:00:0${id.length}.000Z`,
    },
    bytes,
  };
}

const IMAGES = [
  image("a1", "trade:acc:position:1", PNG_BYTES, "image/png"),
  image("b22", "trade:acc:position:1", JPEG_HEAD, "image/jpeg"),
  image("c333", "day:2026-01-05", WEBP_HEAD, "image/webp"),
];

/** The archive's bytes as the backup writes them, the images handed over as Blobs. */
async function zipOf(ws: Workspace, images: readonly ArchivedImage[]): Promise<Uint8Array<ArrayBuffer>> {
  const sources = images.map(({ image, bytes }) => ({
    image,
    blob: new Blob([bytes as Uint8Array<ArrayBuffer>]),
  }));
  return new Uint8Array(await (await writeBackupArchive(ws, sources)).arrayBuffer());
}

/** An archive rewritten entry by entry. */
function rewrite(archive: Uint8Array, change: (entries: Record<string, Uint8Array>) => void): Uint8Array {
  const entries = unzipSync(archive);
  change(entries);
  return zipSync(entries);
}

function editList(
  archive: Uint8Array,
  change: (list: { images: Record<string, unknown>[] }) => void,
): Uint8Array {
  return rewrite(archive, (entries) => {
    const list = JSON.parse(strFromU8(entries["images.json"]!));
    change(list);
    entries["images.json"] = strToU8(JSON.stringify(list));
  });
}

describe("the zip backup", () => {
  test("holds the journal exactly as a JSON backup wrote it, and every image with its description", async () => {
    const ws = workspace();
    const archive = await zipOf(ws, IMAGES);
    expect(strFromU8(unzipSync(archive)["workspace.json"]!)).toBe(backupText(ws));
    const read = await readBackupArchive(archive);
    expect(backupText(read.workspace)).toBe(backupText(ws));
    expect(read.images).toEqual(IMAGES);
  });

  test("of a journal without images reads back with none", async () => {
    const read = await readBackupArchive(await zipOf(workspace(), []));
    expect(read.images).toEqual([]);
  });

  const damaged: [string, (archive: Uint8Array) => Uint8Array][] = [
    ["cut short", (a) => a.subarray(0, a.length - 30)],
    [
      "an image's bytes changed",
      (a) => {
        const out = a.slice();
        const at = out.findIndex((b, i) => b === 0x89 && out[i + 1] === 0x50 && out[i + 2] === 0x4e);
        out[at + 20] = out[at + 20]! ^ 0xff;
        return out;
      },
    ],
    ["no list of images", (a) => rewrite(a, (e) => delete e["images.json"])],
    ["no journal", (a) => rewrite(a, (e) => delete e["workspace.json"])],
    [
      "a journal that is not JSON",
      (a) => rewrite(a, (e) => (e["workspace.json"] = strToU8("{ pas du json"))),
    ],
    ["a listed image missing", (a) => rewrite(a, (e) => delete e["images/b22.jpg"])],
    ["an image not listed", (a) => rewrite(a, (e) => (e["images/zz.png"] = PNG_BYTES))],
    ["an image listed twice", (a) => editList(a, (l) => l.images.push(l.images[0]!))],
    ["an image of another kind than listed", (a) => editList(a, (l) => (l.images[0]!.type = "image/webp"))],
    ["an id that could name another path", (a) => editList(a, (l) => (l.images[0]!.id = "../a1"))],
    ["a list of another form", (a) => rewrite(a, (e) => (e["images.json"] = strToU8('{"images":[]}')))],
  ];
  test.each(damaged)("refuses a backup with %s", async (_name, damage) => {
    const archive = damage(await zipOf(workspace(), IMAGES));
    await expect(readBackupArchive(archive)).rejects.toThrow(DAMAGED);
  });

  test("refuses a journal that fails its checks with its own message", async () => {
    const ws = workspace();
    const bad = { ...ws, trades: [{ ...ws.trades[0]!, accountId: "personne" }] } as Workspace;
    await expect(readBackupArchive(await zipOf(bad, []))).rejects.toThrow(
      "Une opération de la sauvegarde est invalide.",
    );
    const crowded = {
      ...ws,
      accounts: Array.from({ length: 201 }, (_, i) => makeAccount(`a${i}`)),
      trades: [],
    };
    await expect(readBackupArchive(await zipOf(crowded as Workspace, []))).rejects.toThrow(
      "La sauvegarde dépasse la capacité de cet espace.",
    );
  });

  test.each<[string, Partial<BackupLimits>]>([
    ["an image past the cap", { imageBytes: PNG_BYTES.length - 1 }],
    ["more images on one operation than it may hold", { imagesPerOwner: 1 }],
    ["images past the store's total", { mediaBytes: PNG_BYTES.length + JPEG_HEAD.length }],
  ])("refuses %s", async (_name, limits) => {
    const archive = await zipOf(workspace(), IMAGES);
    await expect(readBackupArchive(archive, { ...STORE_LIMITS, ...limits })).rejects.toThrow(IMAGES_CAPACITY);
  });

  test("refuses a journal entry past the backup cap before unpacking it", async () => {
    const archive = await zipOf(workspace(), []);
    await expect(readBackupArchive(archive, { ...STORE_LIMITS, workspaceBytes: 100 })).rejects.toThrow(
      "Sauvegarde trop volumineuse (250 Mo maximum).",
    );
  });
});

describe("restoring a backup file", () => {
  type Flow = typeof import("../../ui/media/backup-flow");
  type Store = typeof import("../../ui/media/image-store");
  let flow: Flow;
  let media: Store;
  let state: typeof import("../../ui/store/state");

  beforeEach(async () => {
    globalThis.indexedDB = new IDBFactory();
    vi.resetModules();
    flow = await import("../../ui/media/backup-flow");
    media = await import("../../ui/media/image-store");
    state = await import("../../ui/store/state");
    state.markStorageReady(oneAccountWorkspace([makeTrade({ ticket: "9" })]));
  });
  const noLimit = async () => null;

  test("an old JSON backup restores as it always did and keeps the images already stored", async () => {
    const kept = await media.addImage("day:2026-01-02", new Blob([PNG_BYTES]), "", async () => true);
    const ws = workspace();
    const content = await flow.readBackupFile(
      new File([backupText(ws)], "qel-desk-2026-01-05.json"),
      noLimit,
    );
    expect(content.images).toBeNull();
    expect(flow.restoreSummary(content)).toBe("1 compte et 2 opérations sont présents dans la sauvegarde.");
    await flow.applyRestore(content);
    expect(backupText(state.getState().workspace)).toBe(backupText(ws));
    expect((await media.allImages()).map((i) => i.id)).toEqual([kept.id]);
  });

  test.each<[string, Partial<Workspace>, ArchivedImage[] | null, string]>([
    ["journal only", {}, null, "1 compte et 2 opérations sont présents dans la sauvegarde."],
    [
      "journal with a day page",
      { days: { "2026-01-06": { plan: "Attendre l’ouverture", review: "", mood: "", tags: [] } } },
      null,
      "1 compte, 2 opérations et 1 journée sont présents dans la sauvegarde.",
    ],
    [
      "a day with both a page and screenshots counted once",
      { days: { "2026-01-05": { plan: "", review: "Calme", mood: "", tags: [] } } },
      IMAGES,
      "1 compte, 2 opérations, 1 journée et 3 captures d’écran sont présents dans la sauvegarde.",
    ],
    [
      "no image at all",
      {},
      [],
      "1 compte, 2 opérations et 0 capture d’écran sont présents dans la sauvegarde.",
    ],
  ])("says what it brings: %s", (_name, extra, images, text) => {
    expect(flow.restoreSummary({ workspace: { ...workspace(), ...extra }, images })).toBe(text);
  });

  test("a zip backup replaces the journal and every image", async () => {
    await media.addImage("trade:acc:position:9", new Blob([PNG_BYTES]), "", async () => true);
    const ws = workspace();
    const file = new File([await zipOf(ws, IMAGES)], "qel-desk-2026-01-05.zip");
    const content = await flow.readBackupFile(file, noLimit);
    expect(flow.restoreSummary(content)).toBe(
      "1 compte, 2 opérations, 1 journée et 3 captures d’écran sont présents dans la sauvegarde.",
    );
    await flow.applyRestore(content);
    expect(backupText(state.getState().workspace)).toBe(backupText(ws));
    const stored = await media.allImages();
    expect(stored).toEqual(IMAGES.map((i) => i.image));
    const bytes = new Uint8Array(await (await media.imageBlob("c333"))!.arrayBuffer());
    expect(bytes).toEqual(WEBP_HEAD);
  });

  test("a backup larger than the room left on the device is refused before anything changes", async () => {
    const file = new File([await zipOf(workspace(), IMAGES)], "b.zip");
    await expect(flow.readBackupFile(file, async () => 200)).rejects.toThrow(
      "Cette sauvegarde ne tient pas dans l’espace libre de cet appareil.",
    );
  });

  test.each([
    ["a JSON file past 250 Mo", 250_000_001, "{", "Sauvegarde trop volumineuse (250 Mo maximum)."],
    ["a file past 1,3 Go", 1_300_000_001, "PK\u0003\u0004", "Sauvegarde trop volumineuse (1,3 Go maximum)."],
    ["a text that is not JSON", 20, "{ pas", /JSON/],
  ])("refuses %s", async (_name, size, start, message) => {
    // Only the size and the first bytes are read before the refusal: a stand-in spares the bytes.
    const head = new Blob([start]);
    const text = vi.fn(async () => start);
    const file = { size, slice: () => head, text } as unknown as Blob;
    await expect(flow.readBackupFile(file, noLimit)).rejects.toThrow(message);
    expect(text).toHaveBeenCalledTimes(size > 250_000_000 ? 0 : 1);
  });
});
