// Screenshot benchmark page: images added to the store (checks, the engine's decoding and the
// write), the gallery's listing and the space used, and the zip backup written and read back with
// them, against Chromium's IndexedDB; timed inside the page.
import { readBackupArchive, writeBackupArchive } from "../../ui/media/backup-archive";
import { buildBackupArchive } from "../../ui/media/backup-job";
import {
  addImage,
  allImages,
  imageBlob,
  listImages,
  mediaUsage,
  tradeOwner,
} from "../../ui/media/image-store";
import { backupText } from "../../ui/store/backup";
import { workspaceOf } from "../store/workspace-of";

interface MediaBenchResult {
  imageBytes: number;
  add: number[];
  list: number[];
  usage: number[];
  backupBytes: number;
  write: number[];
  /** The page's longest wait between two 5 ms timer ticks while the backup is written. */
  writeStall: number[];
  read: number[];
  journalOnlyWrite: number[];
  journalText: number[];
}

declare global {
  interface Window {
    mediaBench(images: number, trades: number, runs: number): Promise<MediaBenchResult>;
  }
}

/** A 1920×1080 PNG of a chart-like picture with fine noise, as large as a real screenshot. */
async function screenshot(seed: number): Promise<Blob> {
  const canvas = new OffscreenCanvas(1920, 1080);
  const g = canvas.getContext("2d")!;
  g.fillStyle = "#0e1216";
  g.fillRect(0, 0, 1920, 1080);
  let x = seed;
  const random = () => (x = (x * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
  for (let i = 0; i < 400; i++) {
    g.fillStyle = random() > 0.5 ? "#72c8ac" : "#ee9292";
    g.fillRect(i * 4.8, 300 + random() * 400, 3, 20 + random() * 120);
  }
  const noise = g.getImageData(0, 900, 1920, 180);
  for (let i = 0; i < noise.data.length; i += 4) noise.data[i] = (random() * 255) | 0;
  g.putImageData(noise, 0, 900);
  return canvas.convertToBlob({ type: "image/png" });
}

window.mediaBench = async (imageCount, tradeCount, runs) => {
  const workspace = workspaceOf(1, tradeCount);
  const picture = await screenshot(7);
  const owners = workspace.trades.slice(0, imageCount).map((t) => tradeOwner(t.id));
  const result: MediaBenchResult = {
    imageBytes: picture.size,
    add: [],
    list: [],
    usage: [],
    backupBytes: 0,
    write: [],
    writeStall: [],
    read: [],
    journalOnlyWrite: [],
    journalText: [],
  };
  // Each addition judges the bytes, asks the engine to decode them and writes them.
  for (const owner of owners) {
    const t0 = performance.now();
    await addImage(owner, picture, "capture.png");
    result.add.push(performance.now() - t0);
  }
  for (let i = 0; i < runs; i++) {
    let t0 = performance.now();
    await listImages(owners[0]!);
    result.list.push(performance.now() - t0);
    t0 = performance.now();
    await mediaUsage();
    result.usage.push(performance.now() - t0);

    // The backup as the settings view writes it: the images listed from the store, then the zip
    // built in its worker; a timer on the page measures how long the page is kept waiting.
    let last = performance.now();
    let stall = 0;
    const ticker = setInterval(() => {
      const now = performance.now();
      stall = Math.max(stall, now - last);
      last = now;
    }, 5);
    t0 = performance.now();
    const images = [];
    for (const image of await allImages()) images.push({ image, blob: (await imageBlob(image.id))! });
    const archive = await buildBackupArchive({ workspace, images });
    result.write.push(performance.now() - t0);
    clearInterval(ticker);
    result.writeStall.push(Math.max(stall, performance.now() - last));
    result.backupBytes = archive.size;
    const bytes = new Uint8Array(await archive.arrayBuffer());
    t0 = performance.now();
    const read = await readBackupArchive(bytes);
    result.read.push(performance.now() - t0);
    if (read.images?.length !== imageCount) throw new Error("backup lost images");

    // Peers: the same journal zipped without images, and the JSON text alone (the old backup).
    t0 = performance.now();
    await writeBackupArchive(workspace, []);
    result.journalOnlyWrite.push(performance.now() - t0);
    t0 = performance.now();
    backupText(workspace);
    result.journalText.push(performance.now() - t0);
  }
  return result;
};
