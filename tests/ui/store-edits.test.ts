import { describe, expect, test } from "vitest";
import { backupText } from "../../ui/store/backup";
import {
  cleanTags,
  deleteAccount,
  deleteTrade,
  planImportUndo,
  renameAccount,
  undoImport,
  usedTags,
} from "../../ui/store/edits";
import {
  type ImportRecord,
  type Workspace,
  emptyWorkspace,
  validateWorkspace,
} from "../../ui/store/workspace";
import { makeAccount, makeTrade } from "./fixtures/trades";

function record(over: Partial<ImportRecord> & { id: string; at: string }): ImportRecord {
  return {
    accountId: "acc",
    file: "rapport.htm",
    added: 0,
    duplicates: 0,
    conflicts: 0,
    rejected: 0,
    warnings: [],
    ...over,
  };
}

function ws(over: Partial<Workspace>): Workspace {
  return {
    ...emptyWorkspace(),
    accounts: [makeAccount("acc"), makeAccount("b")],
    selectedAccount: "acc",
    ...over,
  };
}

const ids = (w: Workspace) => w.trades.map((t) => t.ticket);
const tagged = (ticket: string, tags: string[], accountId = "acc") => ({
  ...makeTrade({ ticket, accountId }),
  tags,
});

describe("undoing an import", () => {
  // Import 1 added tickets 1-4; import 2 brought 2 again and added 5.
  const trades = [
    makeTrade({ ticket: "1" }),
    makeTrade({ ticket: "2" }),
    makeTrade({ ticket: "3", note: "mon plan" }),
    tagged("4", ["breakout"]),
    makeTrade({ ticket: "5" }),
  ];
  const first = record({
    id: "i1",
    at: "2026-01-07T08:01:00.000Z",
    tradeIds: ["acc:position:1", "acc:position:2", "acc:position:3", "acc:position:4", "acc:position:9"],
    alsoBrought: [],
  });
  const second = record({
    id: "i2",
    at: "2026-01-08T08:01:00.000Z",
    tradeIds: ["acc:position:5"],
    alsoBrought: ["acc:position:2"],
  });
  const base = ws({ trades, imports: [first, second] });

  test("removes what no other import brought; notes are kept unless asked; the other import takes over the shared one", () => {
    const plan = planImportUndo(base, "i1")!;
    expect([plan.remove, plan.annotated, plan.shared, plan.inferred]).toEqual([
      ["acc:position:1"],
      ["acc:position:3", "acc:position:4"],
      ["acc:position:2"],
      false,
    ]);
    const kept = undoImport(base, plan, false);
    expect(ids(kept)).toEqual(["2", "3", "4", "5"]);
    expect(kept.imports).toEqual([
      { ...second, tradeIds: ["acc:position:5", "acc:position:2"], alsoBrought: [] },
    ]);
    expect(ids(undoImport(base, plan, true))).toEqual(["2", "5"]);
    // Undoing the second import now removes the operation it took over.
    const again = planImportUndo(kept, "i2")!;
    expect(ids(undoImport(kept, again, false))).toEqual(["3", "4"]);
  });

  test("an older record without ids finds its operations by account, file and reading time", () => {
    const old = [
      makeTrade({ ticket: "1", importedAt: "2026-01-01T10:00:00.000Z" }), // an earlier import
      makeTrade({ ticket: "2", importedAt: "2026-01-02T10:00:00.000Z" }),
      makeTrade({ ticket: "3", importedAt: "2026-01-02T10:00:00.000Z", source: "autre.htm" }), // another file,
      makeTrade({ ticket: "4", importedAt: "2026-01-02T10:00:00.000Z", accountId: "b" }),
      makeTrade({ ticket: "5", importedAt: "2026-01-03T10:00:00.000Z" }), // a later import
    ];
    const records = [
      record({ id: "o1", at: "2026-01-01T10:05:00.000Z" }),
      record({ id: "o2", at: "2026-01-02T10:05:00.000Z" }),
      record({ id: "o3", at: "2026-01-03T10:05:00.000Z" }),
    ];
    const plan = planImportUndo(ws({ trades: old, imports: records }), "o2")!;
    expect([plan.remove, plan.inferred]).toEqual([["acc:position:2"], true]);
    // A later older record of the same account that met known rows may have brought any of them.
    const overlapping = ws({
      trades: old,
      imports: [records[0]!, records[1]!, { ...records[2]!, duplicates: 1 }],
    });
    expect(planImportUndo(overlapping, "o2")!.shared).toEqual(["acc:position:2"]);
    expect(planImportUndo(overlapping, "nope")).toBeNull();
  });
});

test("a deleted operation brought back by a later import belongs to that import alone", () => {
  const first = record({
    id: "i1",
    at: "a",
    tradeIds: ["acc:position:1", "acc:position:2"],
    alsoBrought: [],
  });
  const older = record({ id: "i0", at: "0" });
  let w = ws({ trades: [makeTrade({ ticket: "1" }), makeTrade({ ticket: "2" })], imports: [older, first] });
  w = deleteTrade(w, "acc:position:1");
  expect(w.imports).toEqual([older, { ...first, tradeIds: ["acc:position:2"] }]);
  // Imported again by a second file, then the first import undone: it stays.
  const second = record({ id: "i2", at: "b", tradeIds: ["acc:position:1"], alsoBrought: ["acc:position:2"] });
  w = { ...w, trades: [...w.trades, makeTrade({ ticket: "1" })], imports: [...w.imports, second] };
  expect(ids(undoImport(w, planImportUndo(w, "i1")!, false))).toEqual(["2", "1"]);
});

test("deleting an account removes its operations and imports and selects another", () => {
  const w = ws({
    trades: [makeTrade({ ticket: "1" }), makeTrade({ ticket: "2", accountId: "b" })],
    imports: [record({ id: "i1", at: "x" }), record({ id: "i2", at: "y", accountId: "b" })],
  });
  const after = deleteAccount(w, "acc");
  expect([
    after.accounts.map((a) => a.id),
    ids(after),
    after.imports.map((r) => r.id),
    after.selectedAccount,
  ]).toEqual([["b"], ["2"], ["i2"], "b"]);
  expect(deleteAccount(after, "b").selectedAccount).toBe("");
  expect(validateWorkspace(after)).toEqual(after);
});

test("renaming trims the name and refuses an empty one", () => {
  expect(renameAccount(ws({}), "b", "  Défi 50k  ").accounts[1]?.name).toBe("Défi 50k");
  expect(() => renameAccount(ws({}), "b", "   ")).toThrow("Donne un nom à ce compte.");
});

test("tags: cleaned, repeats dropped ignoring case, suggestions per account", () => {
  expect(cleanTags(["  Breakout ", "breakout", "", "news  NFP", "x".repeat(50)])).toEqual([
    "Breakout",
    "news NFP",
    "x".repeat(40),
  ]);
  const w = ws({ trades: [tagged("1", ["Zone", "asie"]), tagged("2", ["Autre"], "b")] });
  expect(usedTags(w, "acc")).toEqual(["asie", "Zone"]);
  expect(usedTags(w)).toEqual(["asie", "Autre", "Zone"]);
});

test("a backup round-trips tags, manual operations and undo lists; bad tags are refused", () => {
  const w = ws({
    trades: [tagged("1", ["a", "b"]), { ...makeTrade({ ticket: "2", id: "acc:manual:2" }), manual: true }],
    imports: [record({ id: "i1", at: "z", tradeIds: ["acc:position:1"], alsoBrought: [] })],
  });
  const text = backupText(w);
  expect(backupText(validateWorkspace(JSON.parse(text)))).toBe(text);
  const bad = JSON.parse(text) as Workspace;
  (bad.trades[0] as unknown as { tags: unknown }).tags = "a";
  expect(() => validateWorkspace(bad)).toThrow("Une opération de la sauvegarde est invalide.");
});
