// Store benchmark page: validateWorkspace, a dispatched workspace change and loadWorkspace of a
// large workspace against Chromium's IndexedDB, timed inside the page.
import {
  type Workspace,
  loadWorkspace,
  openWorkspaceDatabase,
  RECORD_KEY,
  STORE_NAME,
  validateWorkspace,
  workspaceProblem,
} from "../../ui/store/workspace";
import { recordOf, valueOfRecord } from "../../ui/store/record";
import { dispatch, markStorageReady } from "../../ui/store/state";
import { workspaceOf } from "./workspace-of";

interface StoreBenchResult {
  trades: number;
  validate: number[];
  check: number[];
  clone: number[];
  pack: number[];
  recordClone: number[];
  unpack: number[];
  put: number[];
  write: number[];
  commit: number[];
  commitEdit: number[];
  load: number[];
}

declare global {
  interface Window {
    storeBench(accounts: number, trades: number, runs: number): Promise<StoreBenchResult>;
  }
}

/** Dispatches the given workspace as the next one (the write every named edit goes through). */
const commitWorkspace = (workspace: Workspace) =>
  dispatch({ name: "bench", apply: (state) => ({ ...state, workspace }) });

window.storeBench = async (accountCount, tradeCount, runs) => {
  markStorageReady(await loadWorkspace());
  const workspace = workspaceOf(accountCount, tradeCount);
  const result: StoreBenchResult = {
    trades: 0,
    validate: [],
    check: [],
    clone: [],
    pack: [],
    recordClone: [],
    unpack: [],
    put: [],
    write: [],
    commit: [],
    commitEdit: [],
    load: [],
  };
  for (let i = 0; i < runs; i++) {
    let t0 = performance.now();
    if (workspaceProblem(workspace) !== null) throw new Error("generated workspace is invalid");
    result.check.push(performance.now() - t0);
    t0 = performance.now();
    structuredClone(workspace);
    result.clone.push(performance.now() - t0);
    // The stored form: trades in columns, its structured clone, and back to objects.
    t0 = performance.now();
    const record = recordOf(workspace);
    result.pack.push(performance.now() - t0);
    t0 = performance.now();
    const cloned = structuredClone(record);
    result.recordClone.push(performance.now() - t0);
    t0 = performance.now();
    valueOfRecord(cloned);
    result.unpack.push(performance.now() - t0);

    // The IndexedDB write of that record: the put (which serialises it) and the rest, until the
    // transaction completes.
    const db = await openWorkspaceDatabase();
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction(STORE_NAME, "readwrite", { durability: "strict" });
      const start = performance.now();
      tx.objectStore(STORE_NAME).put(record, RECORD_KEY);
      const put = performance.now();
      result.put.push(put - start);
      tx.oncomplete = () => {
        result.write.push(performance.now() - put);
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    });

    t0 = performance.now();
    const copy = validateWorkspace(workspace);
    result.validate.push(performance.now() - t0);

    // Each commit writes a new value, as views do. Every trade is a new object here (as after a
    // restore): all of them are packed again.
    const next = { ...copy, selectedAccount: copy.accounts[i % copy.accounts.length]?.id ?? "" };
    t0 = performance.now();
    await commitWorkspace(next);
    result.commit.push(performance.now() - t0);

    // The usual edit: a note on one operation, every other trade shared with the last commit.
    const edited = Math.floor(next.trades.length / 2) + i;
    const annotated = {
      ...next,
      trades: next.trades.map((t, j) =>
        j === edited ? { ...t, note: `Revu ${i}`, strategy: "Cassure" } : t,
      ),
    };
    t0 = performance.now();
    await commitWorkspace(annotated);
    result.commitEdit.push(performance.now() - t0);

    t0 = performance.now();
    const loaded = await loadWorkspace();
    result.load.push(performance.now() - t0);
    result.trades = loaded.trades.length;
  }
  return result;
};
