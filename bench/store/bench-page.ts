// Store benchmark page: validateWorkspace, commitWorkspace and loadWorkspace of a large
// workspace against Chromium's IndexedDB, timed inside the page.
import {
  commitWorkspace,
  loadWorkspace,
  markStorageReady,
  validateWorkspace,
  workspaceProblem,
} from "../../ui/store/workspace";
import { recordOf, valueOfRecord } from "../../ui/store/record";
import { workspaceOf } from "./workspace-of";

interface StoreBenchResult {
  trades: number;
  validate: number[];
  check: number[];
  clone: number[];
  pack: number[];
  recordClone: number[];
  unpack: number[];
  commit: number[];
  load: number[];
}

declare global {
  interface Window {
    storeBench(accounts: number, trades: number, runs: number): Promise<StoreBenchResult>;
  }
}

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
    commit: [],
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

    t0 = performance.now();
    const copy = validateWorkspace(workspace);
    result.validate.push(performance.now() - t0);

    // Each commit writes a new value, as views do.
    const next = { ...copy, selectedAccount: copy.accounts[i % copy.accounts.length]?.id ?? "" };
    t0 = performance.now();
    await commitWorkspace(next);
    result.commit.push(performance.now() - t0);

    t0 = performance.now();
    const loaded = await loadWorkspace();
    result.load.push(performance.now() - t0);
    result.trades = loaded.trades.length;
  }
  return result;
};
