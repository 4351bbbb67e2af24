// The stored record with its trades in columns: every value and key order comes back, old
// records load as they are, and columns that do not hold together fail the workspace checks.
import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, test, vi } from "vitest";
import {
  packTrades,
  RECORD_FORMAT,
  RECORD_FORMAT_SINGLE,
  recordOf,
  valueOfRecord,
} from "../../ui/store/record";
import { MSG_NOT_A_BACKUP, type Trade, type Workspace } from "../../ui/store/workspace";
import { workspaceOf } from "../../bench/store/workspace-of";

const account = "00000000-0000-4000-8000-000000000000";

/** Trades of several shapes: the usual keys, optional ones, other key orders, unknown keys. */
function mixedWorkspace(): Workspace {
  const base = workspaceOf(1, 3);
  const [a, b, c] = base.trades as unknown as Record<string, unknown>[];
  const reordered: Record<string, unknown> = { net: c!.net };
  for (const [k, v] of Object.entries(c!)) if (k !== "net") reordered[k] = v;
  const odd: Record<string, unknown> = {
    ...a,
    id: `${account}:position:9`,
    tags: ["a", "b"],
    manual: true,
    risk: 12.5,
  };
  Object.defineProperty(odd, "__proto__", {
    value: { x: 1 },
    enumerable: true,
    writable: true,
    configurable: true,
  });
  const numbers = {
    ...b,
    id: `${account}:position:10`,
    profit: -0,
    commission: 0,
    swap: 0,
    fee: 0,
    net: 0,
    entry: null,
    exit: 1e-7,
    openedAt: null,
  };
  const extra = {
    ...a,
    id: `${account}:position:11`,
    extra: { nested: [1, "deux", null] },
    note: "clôture « été »",
  };
  // A position closed in parts with its stop and target: the newer optional keys, at the end.
  const position = { ...b, id: `${account}:deal:12`, partialCloses: 3, stopLoss: 1.095, takeProfit: null };
  return {
    ...base,
    trades: [a, b, reordered, odd, numbers, extra, position] as never,
    checklist: { gardé: true },
    futureKey: [1, 2],
  } as Workspace;
}

/** The value after a trip through the structured clone, as the database stores it. */
const stored = (ws: Workspace): unknown => valueOfRecord(structuredClone(recordOf(ws)));

describe("record in columns", () => {
  test("gives back every trade, value and key order, unknown keys included", () => {
    const ws = mixedWorkspace();
    const back = stored(ws) as Workspace;
    expect(back).toEqual(ws);
    expect(JSON.stringify(back, null, 2)).toBe(JSON.stringify(ws, null, 2));
    expect(Object.keys(back)).toEqual(Object.keys(ws));
    back.trades.forEach((t, i) => expect(Object.keys(t)).toEqual(Object.keys(ws.trades[i]!)));
    const numbers = back.trades[4]!;
    expect(Object.is(numbers.profit, -0)).toBe(true);
    expect(numbers.entry).toBeNull();
    const odd = back.trades[3] as unknown as Record<string, unknown>;
    expect(Object.getPrototypeOf(odd)).toBe(Object.prototype);
    expect(Object.getOwnPropertyDescriptor(odd, "__proto__")?.value).toEqual({ x: 1 });
  });

  test("keeps a large workspace and the empty one", () => {
    const big = workspaceOf(20, 5000);
    expect(stored(big)).toEqual(big);
    const empty: Workspace = {
      version: 1,
      accounts: [],
      trades: [],
      imports: [],
      selectedAccount: "",
      checklist: {},
    };
    expect(stored(empty)).toEqual(empty);
  });

  test("does not hold 22 keys per trade: repeated values go into a table, other texts end to end, numbers into bytes", () => {
    const record = recordOf(workspaceOf(20, 5000));
    expect(record.workspace.trades.length).toBeGreaterThan(1);
    const columns = new Map(record.workspace.trades[0]!.columns);
    expect(columns.get("profit")?.kind).toBe("numbers");
    expect(columns.get("entry")?.kind).toBe("table");
    expect(columns.get("commission")?.kind).toBe("table");
    expect(columns.get("accountId")?.kind).toBe("table");
    expect(columns.get("id")?.kind).toBe("text");
  });

  test("texts that start as the previous one are written from where they differ, and come back whole", () => {
    const ws = workspaceOf(2, 40);
    const notes = [
      "",
      "Cassure 😀 nette",
      "Cassure 😀 franche",
      "Cassure \ud83d",
      null,
      "Cassure 😀 nette",
      "Cassure",
      "Cassure",
    ];
    ws.trades.forEach((t, i) => {
      t.id = `${t.accountId}:position:${900000 + i}`;
      const note = notes[i % notes.length];
      t.openedAt = note === null || note === undefined ? null : `${note}${i}`;
    });
    const record = recordOf(ws);
    const columns = new Map(record.workspace.trades[0]!.columns);
    for (const key of ["id", "openedAt"]) {
      const column = columns.get(key) as { kind: string; text: string; shared: Uint8Array | null };
      expect(column.kind).toBe("text");
      expect(column.shared).toBeInstanceOf(Uint8Array);
    }
    const idChars = ws.trades.reduce((n, t) => n + t.id.length, 0);
    expect((columns.get("id") as { text: string }).text.length).toBeLessThan(idChars / 2);
    const back = valueOfRecord(structuredClone(record)) as Workspace;
    expect(back).toEqual(ws);
    expect(JSON.stringify(back)).toBe(JSON.stringify(ws));
  });

  test("a text column written whole (before shared starts) still loads", () => {
    const ws = workspaceOf(2, 30);
    const record = structuredClone(recordOf(ws));
    const columns = record.workspace.trades[0]!.columns;
    const at = columns.findIndex(([key]) => key === "id");
    const ids = ws.trades.map((t) => t.id);
    columns[at] = [
      "id",
      { kind: "text", text: ids.join(""), lengths: Uint32Array.from(ids, (id) => id.length), nulls: null },
    ];
    expect(valueOfRecord(record)).toEqual(ws);
  });

  test("a record stored before the columns is its own workspace", () => {
    const old = workspaceOf(2, 10);
    expect(valueOfRecord(old)).toBe(old);
    expect(valueOfRecord(undefined)).toBeUndefined();
  });

  test("a record of the first form in columns (all trades in one set) still loads", () => {
    const ws = mixedWorkspace();
    const old = { format: RECORD_FORMAT_SINGLE, workspace: { ...ws, trades: packTrades(ws.trades) } };
    expect(valueOfRecord(structuredClone(old))).toEqual(ws);
  });

  test.each([
    ["no workspace", (r: Record<string, unknown>) => ({ format: r.format })],
    [
      "a column shorter than the trades",
      (r: Record<string, unknown>) => {
        const trades = (r.workspace as { trades: { columns: [string, { values: unknown[] }][] }[] })
          .trades[0]!;
        const last = trades.columns.find(([key]) => key === "profit")!;
        last[1] = { ...last[1], values: last[1].values.slice(1) };
        return r;
      },
    ],
    [
      "a shape naming a missing column",
      (r: Record<string, unknown>) => {
        const trades = (r.workspace as { trades: { shapes: string[][] }[] }).trades[0]!;
        trades.shapes[0] = [...trades.shapes[0]!, "absent"];
        return r;
      },
    ],
    [
      "texts that do not add up to their lengths",
      (r: Record<string, unknown>) => {
        const trades = (
          r.workspace as { trades: { columns: [string, { kind: string; text?: string }][] }[] }
        ).trades.at(-1)!;
        const ids = trades.columns.find(([key]) => key === "id")![1];
        ids.text = ids.text!.slice(0, -1);
        return r;
      },
    ],
    [
      "a text sharing more characters than the previous one has",
      (r: Record<string, unknown>) => {
        const trades = (r.workspace as { trades: { columns: [string, { shared?: Uint8Array }][] }[] })
          .trades[0]!;
        const ids = trades.columns.find(([key]) => key === "id")![1];
        ids.shared![0] = 5;
        return r;
      },
    ],
    [
      "a column of a kind this version does not know",
      (r: Record<string, unknown>) => {
        const trades = (r.workspace as { trades: { count: number; columns: [string, { kind: string }][] }[] })
          .trades[0]!;
        trades.columns[0]![1] = { kind: "later", values: new Array(trades.count).fill("x") } as never;
        return r;
      },
    ],
    [
      "no trade columns",
      (r: Record<string, unknown>) => ({ ...r, workspace: { ...(r.workspace as object), trades: "x" } }),
    ],
    [
      "a chunk that is not columns",
      (r: Record<string, unknown>) => {
        (r.workspace as { trades: unknown[] }).trades.push("x");
        return r;
      },
    ],
  ])("a broken record (%s) fails the checks", async (_name, spoil) => {
    const record = spoil(
      structuredClone(recordOf(workspaceOf(2, 3000))) as unknown as Record<string, unknown>,
    );
    const { workspaceProblem } = await import("../../ui/store/workspace");
    expect(workspaceProblem(valueOfRecord(record))).toBe(MSG_NOT_A_BACKUP);
  });
});

describe("chunks kept from the last record", () => {
  type Edit = (trades: Trade[]) => Trade[];
  const middle = 9000;
  const edits: [string, Edit][] = [
    ["nothing", (t) => t],
    ["a note on one trade", (t) => t.map((x, i) => (i === middle ? { ...x, note: "Revu", risk: 25 } : x))],
    ["one trade removed", (t) => t.filter((_, i) => i !== middle)],
    [
      "one trade inserted",
      (t) => [...t.slice(0, middle), { ...t[middle]!, id: "inséré", tags: ["x"] }, ...t.slice(middle)],
    ],
    [
      "trades added at the end",
      (t) => [...t, ...workspaceOf(1, 300).trades.map((x) => ({ ...x, id: `ajout:${x.id}` }))],
    ],
    ["the first trade removed", (t) => t.slice(1)],
  ];

  test.each(edits)(
    "after %s, the record holds the new trades and packs again at most two chunks",
    (_name, edit) => {
      const ws = workspaceOf(20, 20000);
      // Chunks known from a load, as at start-up.
      const loaded = valueOfRecord(structuredClone(recordOf(ws))) as Workspace;
      const before = new Set(recordOf(loaded).workspace.trades);
      const next = { ...loaded, trades: edit(loaded.trades) };
      const record = recordOf(next);
      expect(record.workspace.trades.filter((chunk) => !before.has(chunk)).length).toBeLessThanOrEqual(2);
      expect(record.workspace.trades.length).toBeGreaterThan(4);
      const back = valueOfRecord(structuredClone(record)) as Workspace;
      expect(back).toEqual(next);
      expect(JSON.stringify(back)).toBe(JSON.stringify(next));
    },
  );

  test("trades equal in value but new objects are packed again, and give the same columns", () => {
    const ws = workspaceOf(3, 6000);
    const first = recordOf(ws);
    const copy = structuredClone(ws);
    const second = recordOf(copy);
    expect(second.workspace.trades.some((chunk) => first.workspace.trades.includes(chunk))).toBe(false);
    expect(second).toEqual(first);
  });
});

describe("store with records in columns", () => {
  afterEach(() => {
    globalThis.indexedDB = new IDBFactory();
  });

  test("a commit writes columns, the next start loads the same workspace; an old record loads too", async () => {
    vi.resetModules();
    let store = await import("../../ui/store/workspace");
    const state = await import("../../ui/store/state");
    const { restoreBackup } = await import("../../ui/store/workspace-edits");
    state.markStorageReady(await store.loadWorkspace());
    const ws = mixedWorkspace();
    await state.dispatch(restoreBackup(ws));
    const raw = await new Promise<Record<string, unknown>>((resolve) => {
      const open = indexedDB.open("qel-desk-private", 1);
      open.onsuccess = () => {
        const get = open.result.transaction("workspace").objectStore("workspace").get("data");
        get.onsuccess = () => {
          open.result.close();
          resolve(get.result as Record<string, unknown>);
        };
      };
    });
    expect(raw.format).toBe(RECORD_FORMAT);
    vi.resetModules();
    store = await import("../../ui/store/workspace");
    expect(await store.loadWorkspace()).toEqual(ws);

    // A workspace written as it is, by an earlier version.
    const old = workspaceOf(2, 10);
    await new Promise<void>((resolve) => {
      const open = indexedDB.open("qel-desk-private", 1);
      open.onsuccess = () => {
        const tx = open.result.transaction("workspace", "readwrite");
        tx.objectStore("workspace").put(old, "data");
        tx.oncomplete = () => {
          open.result.close();
          resolve();
        };
      };
    });
    vi.resetModules();
    store = await import("../../ui/store/workspace");
    expect(await store.loadWorkspace()).toEqual(old);
  });
});
