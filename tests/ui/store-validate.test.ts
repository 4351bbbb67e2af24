import { describe, expect, test } from "vitest";
import { backupFileName, backupText } from "../../ui/store/backup";
import {
  MSG_BAD_ACCOUNT,
  MSG_BAD_SELECTION,
  MSG_BAD_TRADE,
  MSG_CAPACITY,
  MSG_NOT_A_BACKUP,
  type Workspace,
  validateWorkspace,
} from "../../ui/store/workspace";

const A = "acc-a";
const B = "acc-b";

function account(id: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, name: "Compte", broker: "", currency: "EUR", type: "real", initialBalance: null, ...extra };
}

function trade(id: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id,
    accountId: A,
    ticket: "1",
    symbol: "EURUSD",
    side: "buy",
    kind: "close",
    closedAt: "2026-01-05T09:30:00",
    openedAt: null,
    lots: 0.1,
    entry: null,
    exit: null,
    profit: 10,
    commission: -0.5,
    swap: -0.25,
    fee: 0,
    net: 9.25,
    source: "r.html",
    importedAt: "2026-01-05T10:00:00.000Z",
    note: "",
    strategy: "",
    emotion: "",
    risk: null,
    ...extra,
  };
}

function workspace(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    version: 1,
    accounts: [account(A), account(B, { currency: "JPY", type: "prop", initialBalance: 0 })],
    trades: [
      trade("t1"),
      trade("t2", {
        accountId: B,
        side: "",
        kind: "cash",
        lots: 0,
        profit: 5,
        commission: 0,
        swap: 0,
        net: 5,
      }),
    ],
    imports: [],
    selectedAccount: A,
    checklist: {},
    ...extra,
  };
}

const withAccount = (extra: Record<string, unknown>) =>
  workspace({ accounts: [account(A, extra)], trades: [], selectedAccount: "" });
const withTrade = (extra: Record<string, unknown>) => workspace({ trades: [trade("t1", extra)] });
const { initialBalance: _dropped, ...accountWithoutBalance } = account(A);

describe("validateWorkspace", () => {
  test.each<[string, unknown, string | null]>([
    ["a sound workspace", workspace(), null],
    ["null", null, MSG_NOT_A_BACKUP],
    ["an array", [], MSG_NOT_A_BACKUP],
    ["version 2", workspace({ version: 2 }), MSG_NOT_A_BACKUP],
    ["version as text", workspace({ version: "1" }), MSG_NOT_A_BACKUP],
    ["accounts not an array", workspace({ accounts: {} }), MSG_NOT_A_BACKUP],
    ["trades missing", workspace({ trades: undefined }), MSG_NOT_A_BACKUP],
    ["imports not an array", workspace({ imports: "x" }), MSG_NOT_A_BACKUP],
    ["selectedAccount null", workspace({ selectedAccount: null }), MSG_NOT_A_BACKUP],
    ["checklist null", workspace({ checklist: null }), MSG_NOT_A_BACKUP],
    // The first failing check decides, even when a later one would fail too.
    ["checklist null and a bad account", workspace({ checklist: null, accounts: [null] }), MSG_NOT_A_BACKUP],
    [
      "an account that is null",
      workspace({ accounts: [null], trades: [], selectedAccount: "" }),
      MSG_BAD_ACCOUNT,
    ],
    [
      "two accounts with one id",
      workspace({ accounts: [account(A), account(A)], trades: [] }),
      MSG_BAD_ACCOUNT,
    ],
    ["account id a number", withAccount({ id: 7 }), MSG_BAD_ACCOUNT],
    ["account name missing", withAccount({ name: undefined }), MSG_BAD_ACCOUNT],
    ["broker null", withAccount({ broker: null }), MSG_BAD_ACCOUNT],
    ["currency in lower case", withAccount({ currency: "eur" }), MSG_BAD_ACCOUNT],
    ["unknown type", withAccount({ type: "live" }), MSG_BAD_ACCOUNT],
    ["negative initial balance", withAccount({ initialBalance: -1 }), MSG_BAD_ACCOUNT],
    ["infinite initial balance", withAccount({ initialBalance: Infinity }), MSG_BAD_ACCOUNT],
    ["initial balance as text", withAccount({ initialBalance: "100" }), MSG_BAD_ACCOUNT],
    ["server clock on MetaTrader's convention", withAccount({ serverClock: "mt-new-york" }), null],
    ["server clock a time zone", withAccount({ serverClock: "Asia/Dubai" }), null],
    // Written on a system whose zones this one lacks: kept, and read as unknown.
    ["server clock a zone unknown here", withAccount({ serverClock: "Mars/Olympus" }), null],
    ["server clock empty", withAccount({ serverClock: "" }), MSG_BAD_ACCOUNT],
    ["server clock a number", withAccount({ serverClock: 2 }), MSG_BAD_ACCOUNT],
    [
      "initial balance missing",
      workspace({ accounts: [accountWithoutBalance], trades: [], selectedAccount: "" }),
      MSG_BAD_ACCOUNT,
    ],
    ["a trade that is null", workspace({ trades: [null] }), MSG_BAD_TRADE],
    ["trade of no account", withTrade({ accountId: "nobody" }), MSG_BAD_TRADE],
    [
      "two trades with one id",
      workspace({ trades: [trade("t1"), trade("t1", { ticket: "2" })] }),
      MSG_BAD_TRADE,
    ],
    ["unknown kind", withTrade({ kind: "open" }), MSG_BAD_TRADE],
    ["side in upper case", withTrade({ side: "BUY" }), MSG_BAD_TRADE],
    ["ticket as a number", withTrade({ ticket: 1 }), MSG_BAD_TRADE],
    ["note null", withTrade({ note: null }), MSG_BAD_TRADE],
    ["emotion missing", withTrade({ emotion: undefined }), MSG_BAD_TRADE],
    ["lots as text", withTrade({ lots: "0.1" }), MSG_BAD_TRADE],
    ["profit not a number", withTrade({ profit: NaN }), MSG_BAD_TRADE],
    ["net off by 0.000002", withTrade({ net: 9.25 + 0.000002 }), MSG_BAD_TRADE],
    ["net off by 0.0000005", withTrade({ net: 9.25 + 0.0000005 }), null],
    ["side empty on a close", withTrade({ side: "" }), null],
    [
      "openedAt, entry, exit and risk of any shape",
      withTrade({ openedAt: 5, entry: "x", exit: {}, risk: 3 }),
      null,
    ],
    ["imports of any shape", workspace({ imports: [null, 3, "x", { any: true }] }), null],
    ["selection of no account", workspace({ selectedAccount: "nobody" }), MSG_BAD_SELECTION],
    ["selection empty without accounts", workspace({ accounts: [], trades: [], selectedAccount: "" }), null],
    ["selection empty with accounts", workspace({ selectedAccount: "" }), null],
  ])("%s", (_name, value, message) => {
    if (message === null) expect(() => validateWorkspace(value)).not.toThrow();
    else expect(() => validateWorkspace(value)).toThrow(new Error(message));
  });

  test("capacity: 200 accounts and 100000 trades pass, one more of either fails", () => {
    const accounts = Array.from({ length: 201 }, (_, i) => account(`a${i}`));
    const trades = Array.from({ length: 100001 }, (_, i) => trade(`t${i}`, { accountId: "a0" }));
    const full = {
      ...workspace(),
      accounts: accounts.slice(0, 200),
      trades: trades.slice(0, 100000),
      selectedAccount: "",
    };
    expect(validateWorkspace(full).trades).toHaveLength(100000);
    expect(() => validateWorkspace({ ...full, accounts })).toThrow(MSG_CAPACITY);
    expect(() => validateWorkspace({ ...full, trades })).toThrow(MSG_CAPACITY);
  }, 60_000); // large values on a shared machine

  test("gives a deep copy that keeps unknown keys and key order", () => {
    const value = workspace({ checklist: { done: [1, 2] }, later: { x: 1 } });
    (value.trades as Record<string, unknown>[])[0]!.extra = "kept";
    const copy = validateWorkspace(value);
    expect(copy).toEqual(value);
    expect(copy).not.toBe(value);
    expect(copy.trades[0]).not.toBe((value.trades as unknown[])[0]);
    expect(copy.checklist).not.toBe(value.checklist);
    expect(Object.keys(copy)).toEqual(Object.keys(value));
  });

  test("a trade of the usual keys is copied whole: key order kept, an object value copied too", () => {
    const value = workspace();
    const usual = (value.trades as Record<string, unknown>[])[1]!;
    usual.exit = { odd: [1] };
    const copy = validateWorkspace(value).trades[1] as unknown as Record<string, unknown>;
    expect(copy).toEqual(usual);
    expect(Object.keys(copy)).toEqual(Object.keys(usual));
    expect(copy).not.toBe(usual);
    expect(copy.exit).not.toBe(usual.exit);
  });

  test("copies odd keys as own keys and keeps values a backup cannot hold", () => {
    const checklist = JSON.parse('{"__proto__": {"polluted": true}, "quand": null}') as Record<
      string,
      unknown
    >;
    checklist.date = new Date(0);
    const copy = validateWorkspace(workspace({ checklist }));
    expect(Object.keys(copy.checklist)).toEqual(["__proto__", "quand", "date"]);
    expect(Object.getPrototypeOf(copy.checklist)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(copy.checklist.date).toEqual(new Date(0));
    expect(copy.checklist.date).not.toBe(checklist.date);

    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    const copied = validateWorkspace(workspace({ checklist: cyclic })).checklist;
    expect(copied.self).toBe(copied);
  });
});

describe("backup format", () => {
  test("restoring a written backup and writing it again gives the same bytes", () => {
    const original = workspace({
      checklist: { préparé: true, nested: { b: 1, a: 2 } },
      trades: [
        trade("t1", {
          note: 'Entrée « propre » — stop <serré> & "ok"',
          profit: 1e-7,
          commission: 0,
          swap: 0,
          fee: 0,
          net: 1e-7,
        }),
      ],
      extraKey: [1.5, 1e21, -0, "ünïcode"],
    });
    const text = backupText(original as unknown as Workspace);
    const again = backupText(validateWorkspace(JSON.parse(text)));
    expect(again).toBe(text);
    expect(Object.keys(JSON.parse(again))).toEqual(Object.keys(original));
  });

  test("two-space indentation, characters as themselves, shortest numbers, no final line break", () => {
    const text = backupText({
      ...(workspace() as unknown as Workspace),
      checklist: { note: "é", small: 1e-7, whole: 2, big: 1e21 },
    });
    expect(text.startsWith('{\n  "version": 1,\n  "accounts": [\n    {\n      "id": "acc-a"')).toBe(true);
    expect(text).toContain('"note": "é"');
    expect(text).toContain('"small": 1e-7');
    expect(text).toContain('"whole": 2,');
    expect(text).toContain('"big": 1e+21');
    expect(text.endsWith("}")).toBe(true);
  });

  test("file name carries the UTC date", () => {
    expect(backupFileName(new Date("2026-01-05T23:30:00-05:00"))).toBe("qel-desk-2026-01-06.zip");
  });
});
