import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeEach, expect, test, vi } from "vitest";
import type { Trade, Workspace } from "../../ui/store/workspace";
import { makeTrade, oneAccountWorkspace } from "./fixtures/trades";
import { PNG_BYTES } from "./media-images";

// Fresh database and modules per test: the store, the state and the follower keep page-long state.
async function fresh() {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  return {
    media: await import("../../ui/media/image-store"),
    orphans: await import("../../ui/media/orphans"),
    state: await import("../../ui/store/state"),
    edits: await import("../../ui/store/workspace-edits"),
  };
}

type Env = Awaited<ReturnType<typeof fresh>>;
let env: Env;
beforeEach(async () => {
  env = await fresh();
});

const trades: Trade[] = ["1", "2", "3"].map((ticket) => makeTrade({ ticket }));
const withImport = (): Workspace => ({
  ...oneAccountWorkspace(trades),
  imports: [
    {
      id: "imp",
      accountId: "acc",
      file: "r.htm",
      at: "2026-01-07T08:00:00.000Z",
      added: 2,
      duplicates: 0,
      conflicts: 0,
      rejected: 0,
      warnings: [],
      tradeIds: [trades[1]!.id, trades[2]!.id],
      alsoBrought: [],
    },
  ],
});

async function seed(owners: string[]): Promise<void> {
  for (const owner of owners) await env.media.addImage(owner, new Blob([PNG_BYTES]), "", async () => true);
}

async function ownersLeft(): Promise<string[]> {
  return [...new Set((await env.media.allImages()).map((i) => i.owner))].sort();
}

const owner = (i: number) => env.media.tradeOwner(trades[i]!.id);
const DAY = "day:2026-01-05";

test("at start, images of operations that are gone are removed and the day's are kept", async () => {
  env.state.markStorageReady(oneAccountWorkspace([trades[0]!]));
  await seed([owner(0), owner(1), DAY]);
  expect(await env.orphans.sweepOrphanImages()).toBe(1);
  expect(await ownersLeft()).toEqual([DAY, owner(0)].sort());
});

test.each<[string, (e: Env) => import("../../ui/store/state").Edit, number[]]>([
  ["an operation removed", (e) => e.edits.removeTrade(trades[0]!.id), [1, 2]],
  ["its account removed", (e) => e.edits.removeAccount("acc"), []],
  ["its import undone", (e) => e.edits.revertImport("imp", true), [0]],
  ["a note saved (nothing removed)", (e) => e.edits.updateTrade(trades[0]!.id, { note: "vu" }), [0, 1, 2]],
])("follows the journal: %s", async (_name, edit, kept) => {
  env.state.markStorageReady(withImport());
  await seed([owner(0), owner(1), owner(2), DAY]);
  env.orphans.keepImagesWithTheirOperations();
  // The follower learns the owners from the store first.
  await vi.waitFor(async () => expect(await env.orphans.sweepOrphanImages()).toBe(0));
  await env.state.dispatch(edit(env));
  const expected = [DAY, ...kept.map(owner)].sort();
  await vi.waitFor(async () => expect(await ownersLeft()).toEqual(expected));
});
