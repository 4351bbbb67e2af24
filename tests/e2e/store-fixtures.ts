// Workspace values and page-side IndexedDB access shared by the shell and store browser tests.
import type { Page } from "playwright-core";
import { valueOfRecord } from "../../ui/store/record";

export const ACCOUNT_A = "2f0c6c39-8d3f-4c1e-9a55-0a1f2b3c4d5e";
export const ACCOUNT_B = "7b1d2e3f-4a5b-4c6d-8e9f-a0b1c2d3e4f5";

function trade(accountId: string, ticket: number, kind: string, net: number): Record<string, unknown> {
  return {
    id: `${accountId}:position:${ticket}`,
    accountId,
    ticket: String(ticket),
    symbol: kind === "cash" ? "Mouvement de fonds" : "EURUSD",
    side: kind === "cash" ? "" : "buy",
    kind,
    closedAt: "2026-01-05T09:30:00",
    openedAt: null,
    lots: kind === "cash" ? 0 : 0.1,
    entry: null,
    exit: 1.0832,
    profit: net,
    commission: 0,
    swap: 0,
    fee: 0,
    net,
    source: "rapport.html",
    importedAt: "2026-01-05T10:00:00.000Z",
    note: "",
    strategy: "",
    emotion: "",
    risk: null,
  };
}

/** Two accounts, a few trades of every kind, two imports (one naming a removed account). */
export function sampleWorkspace(): Record<string, unknown> {
  return {
    version: 1,
    accounts: [
      {
        id: ACCOUNT_A,
        name: "Compte principal",
        broker: "IC Markets",
        currency: "EUR",
        type: "real",
        initialBalance: null,
      },
      {
        id: ACCOUNT_B,
        name: "Challenge FTMO",
        broker: "",
        currency: "USD",
        type: "prop",
        initialBalance: 10000,
      },
    ],
    trades: [
      trade(ACCOUNT_A, 1001, "close", 12.5),
      trade(ACCOUNT_A, 1002, "close", -4.25),
      trade(ACCOUNT_A, 1003, "entry", -0.7),
      trade(ACCOUNT_A, 1004, "cash", 1000),
      trade(ACCOUNT_B, 2001, "close", 30),
    ],
    imports: [
      {
        id: "i1",
        accountId: ACCOUNT_A,
        file: "ReportHistory-1.html",
        at: "2026-01-05T09:30:12.345Z",
        added: 4,
        duplicates: 0,
        conflicts: 0,
        rejected: 1,
        warnings: [],
      },
      {
        id: "i2",
        accountId: "gone",
        file: "ancien.csv",
        at: "2026-01-06T18:02:59.000Z",
        added: 1,
        duplicates: 2,
        conflicts: 1,
        rejected: 0,
        warnings: ["x"],
      },
    ],
    selectedAccount: ACCOUNT_A,
    checklist: { préparation: true, extra: [1, 2] },
    futureKey: { kept: "yes" },
  };
}

/** Writes a raw record under "data" in the page's origin (the page must be loaded). */
export async function writeStoredRecord(page: Page, record: unknown): Promise<void> {
  await page.evaluate(async (value) => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open("qel-desk-private", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("workspace");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction("workspace", "readwrite");
      tx.objectStore("workspace").put(value, "data");
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, record);
}

/** Reads the workspace that the record under "data" holds (undefined when there is none). */
export async function readStoredRecord(page: Page): Promise<unknown> {
  // The record comes over as it is stored (typed arrays included) and is read back here.
  const record = await page.evaluate(async () => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open("qel-desk-private", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("workspace");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const value = await new Promise<unknown>((resolve, reject) => {
      const request = db.transaction("workspace", "readonly").objectStore("workspace").get("data");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    db.close();
    return value;
  });
  return record === undefined ? undefined : valueOfRecord(record);
}
