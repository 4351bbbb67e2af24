import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { valueOfRecord } from "../../ui/store/record";

type Store = typeof import("../../ui/store/workspace") &
  typeof import("../../ui/store/state") &
  typeof import("../../ui/store/select") & { commitWorkspace(next: unknown): Promise<void> };

// Each test gets a fresh database and fresh store modules (the store keeps page-lifetime state).
// A commit here is a whole workspace dispatched as the next one, as a restore does.
async function freshStore(): Promise<Store> {
  vi.resetModules();
  const workspace = await import("../../ui/store/workspace");
  const state = await import("../../ui/store/state");
  const select = await import("../../ui/store/select");
  const { restoreBackup } = await import("../../ui/store/workspace-edits");
  const commitWorkspace = (next: unknown) => state.dispatch(restoreBackup(next as never));
  return { ...workspace, ...state, ...select, commitWorkspace };
}

/** The workspace held by the stored record (undefined when there is none). */
async function rawRecord(): Promise<unknown> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open("qel-desk-private", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("workspace");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  try {
    return await new Promise((resolve, reject) => {
      const request = db.transaction("workspace").objectStore("workspace").get("data");
      request.onsuccess = () =>
        resolve(request.result === undefined ? undefined : valueOfRecord(request.result));
      request.onerror = () => reject(request.error);
    });
  } finally {
    db.close();
  }
}

function oneAccount(store: Store, name = "Compte principal") {
  const ws = store.emptyWorkspace();
  return {
    ...ws,
    accounts: [
      { id: "a1", name, broker: "", currency: "EUR" as const, type: "real" as const, initialBalance: null },
    ],
    selectedAccount: "a1",
  };
}

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("loading", () => {
  test("a first start gives the empty workspace and writes nothing", async () => {
    const store = await freshStore();
    expect(await store.loadWorkspace()).toEqual(store.emptyWorkspace());
    expect(await rawRecord()).toBeUndefined();
  });

  test("a committed workspace is what the next page loads, keys in the same order", async () => {
    let store = await freshStore();
    store.markStorageReady(await store.loadWorkspace());
    const next = { ...oneAccount(store), later: { kept: true } };
    await store.commitWorkspace(next);
    expect(store.getState().workspace).toBe(next);

    store = await freshStore();
    const loaded = await store.loadWorkspace();
    expect(loaded).toEqual(next);
    expect(Object.keys(loaded)).toEqual(Object.keys(next));
  });

  test("a stored record that fails its checks fails the load and stays as it was", async () => {
    let store = await freshStore();
    store.markStorageReady(await store.loadWorkspace());
    const bad = { ...oneAccount(store), selectedAccount: "a1" };
    await store.saveWorkspace({ ...bad, accounts: [{ ...bad.accounts[0]!, currency: "XXX" as "EUR" }] });
    const before = await rawRecord();

    store = await freshStore();
    await expect(store.loadWorkspace()).rejects.toThrow(store.MSG_BAD_ACCOUNT);
    expect(store.isStorageReady()).toBe(false);
    await expect(store.commitWorkspace(store.emptyWorkspace())).rejects.toThrow(store.MSG_NOT_READY);
    expect(await rawRecord()).toEqual(before);
  });

  test("a database that cannot be opened fails with the storage message, every time", async () => {
    const store = await freshStore();
    vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    await expect(store.loadWorkspace()).rejects.toThrow(store.MSG_DB_UNAVAILABLE);
    const first = store.openWorkspaceDatabase();
    expect(store.openWorkspaceDatabase()).toBe(first);
    await expect(first).rejects.toThrow(store.MSG_DB_UNAVAILABLE);
  });
});

describe("committing", () => {
  test("is refused before the start-up load and writes nothing", async () => {
    const store = await freshStore();
    await expect(store.commitWorkspace(oneAccount(store))).rejects.toThrow(
      "Le stockage local n’est pas prêt. Recharge l’application avant de modifier les données.",
    );
    expect(store.getState().workspace).toEqual(store.emptyWorkspace());
    expect(await rawRecord()).toBeUndefined();
  });

  test.each([
    {
      name: "a value the database cannot clone",
      message: "Enregistrement impossible. Exporte une sauvegarde avant de fermer l’application.",
      next: (store: Store) => ({ ...oneAccount(store, "Nouveau"), checklist: { f: () => 1 } }),
      patch: (): void => undefined,
    },
    {
      name: "a transaction aborted after its write",
      message: "Enregistrement interrompu.",
      next: (store: Store) => oneAccount(store, "Nouveau"),
      patch: (): void => {
        const put = IDBObjectStore.prototype.put;
        vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (
          this: IDBObjectStore,
          ...args
        ) {
          const request = put.apply(this, args);
          request.addEventListener("success", () => request.transaction?.abort());
          return request;
        });
      },
    },
  ])(
    "a failed save ($name) leaves the current and stored workspace as they were",
    async ({ message, next, patch }) => {
      const store = await freshStore();
      store.markStorageReady(await store.loadWorkspace());
      const first = oneAccount(store, "Ancien");
      await store.commitWorkspace(first);
      patch();
      await expect(store.commitWorkspace(next(store) as never)).rejects.toThrow(message);
      expect(store.getState().workspace).toBe(first);
      expect(await rawRecord()).toEqual(first);
    },
  );

  test("a value the next start would refuse is not written", async () => {
    const store = await freshStore();
    store.markStorageReady(await store.loadWorkspace());
    const base = oneAccount(store);
    const tooMany = {
      ...base,
      accounts: Array.from({ length: 201 }, (_, i) => ({ ...base.accounts[0]!, id: `a${i}` })),
      selectedAccount: "",
    };
    await expect(store.commitWorkspace(tooMany)).rejects.toThrow(store.MSG_COMMIT_CAPACITY);
    await expect(store.commitWorkspace({ ...base, selectedAccount: "nobody" })).rejects.toThrow(
      store.MSG_COMMIT_INVALID,
    );
    expect(store.getState().workspace).toEqual(store.emptyWorkspace());
    expect(await rawRecord()).toBeUndefined();
  });

  test("a commit asked for while another is being written is refused; the first one stands", async () => {
    const store = await freshStore();
    store.markStorageReady(await store.loadWorkspace());
    const one = oneAccount(store, "Un");
    const two = oneAccount(store, "Deux");
    const first = store.commitWorkspace(one);
    await expect(store.commitWorkspace(two)).rejects.toThrow(store.MSG_COMMIT_BUSY);
    await first;
    expect(store.getState().workspace).toBe(one);
    expect(await rawRecord()).toEqual(one);
    // Once the write is done, the next commit goes through.
    await store.commitWorkspace(two);
    expect(store.getState().workspace).toBe(two);
  });

  test("listeners hear each stored commit once it is current, never a refused one; a throwing one spoils nothing", async () => {
    const store = await freshStore();
    store.markStorageReady(await store.loadWorkspace());
    const heard: unknown[] = [];
    const seenCurrent: unknown[] = [];
    store.subscribe(() => {
      throw new Error("vue cassée");
    });
    const stop = store.subscribe(({ after }) => {
      heard.push(after.workspace);
      seenCurrent.push(store.getState().workspace);
    });
    // The listener's error is raised again in a task of its own: catch it there.
    const reported: unknown[] = [];
    const realTimeout = globalThis.setTimeout;
    vi.spyOn(globalThis, "setTimeout").mockImplementation(((fn: () => void, ms?: number) =>
      realTimeout(() => {
        try {
          fn();
        } catch (error) {
          reported.push(error);
        }
      }, ms)) as typeof setTimeout);
    const one = oneAccount(store, "Un");
    await store.commitWorkspace(one);
    await expect(store.commitWorkspace({ ...one, selectedAccount: "nobody" })).rejects.toThrow(
      store.MSG_COMMIT_INVALID,
    );
    expect(heard).toEqual([one]);
    expect(seenCurrent[0]).toBe(one);
    expect(await rawRecord()).toEqual(one);
    await vi.waitFor(() => expect(reported).toEqual([new Error("vue cassée")]));
    stop();
    await store.commitWorkspace(oneAccount(store, "Deux"));
    expect(heard).toHaveLength(1);
  });

  test("accountCurrency follows the selected account, USD without one", async () => {
    const store = await freshStore();
    store.markStorageReady(await store.loadWorkspace());
    expect(store.accountCurrency()).toBe("USD");
    await store.commitWorkspace({
      ...oneAccount(store),
      accounts: [{ ...oneAccount(store).accounts[0]!, currency: "JPY" }],
    });
    expect(store.accountCurrency()).toBe("JPY");
  });
});
