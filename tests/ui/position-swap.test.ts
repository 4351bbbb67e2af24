// A journal that stored an MT5 report's deals one row each (the way reports were read before
// positions) keeps loading, from its stored record and from its backup; the same report imported
// again swaps the rows for positions, carrying the trader's fields, and undoing that import puts
// the rows back as they were.
import { describe, expect, test } from "vitest";
import { parseReport } from "../../ui/import/report";
import { backupText } from "../../ui/store/backup";
import { planImportUndo, undoImport } from "../../ui/store/edits";
import { recordOf, valueOfRecord } from "../../ui/store/record";
import type { State } from "../../ui/store/state";
import { type Trade, type Workspace, validateWorkspace, workspaceProblem } from "../../ui/store/workspace";
import { applyImport, applyImportAsPositions, type ImportOutcome } from "../../ui/store/workspace-edits";
import { SwapPlanning, plannedSwaps } from "../../ui/store/position-swap";
import { deal, position, report } from "./fixtures/mt5-report";
import { makeTrade, oneAccountWorkspace } from "./fixtures/trades";

// Hedging: #100 bought 2 lots, closed in two exits (deals 4 and 6); #101 sold 1 lot, closed by deal 5.
const DEALS = [
  ["2026.01.05 09:00", "1", "", "balance", "", "", "", "", "0", "0", "0", "10 000.00", "10 000.00", ""],
  deal("10:00", "2", "EURUSD", "buy", "in", "2", "1.1000", "100", "-4", "0"),
  deal("10:30", "3", "EURUSD", "sell", "in", "1", "1.1050", "101", "0", "0"),
  deal("11:00", "4", "EURUSD", "sell", "out", "1", "1.1100", "105", "-2", "100"),
  deal("11:30", "5", "EURUSD", "buy", "out", "1", "1.1000", "106", "0", "50"),
  deal("12:00", "6", "EURUSD", "sell", "out", "1", "1.1200", "107", "-2", "200"),
];
const TEXT = report(DEALS, [
  position("10:00:00", "100", "EURUSD", "buy", "2", "1.1000", "12:00:00", "1.1150", "300"),
  position("10:30:00", "101", "EURUSD", "sell", "1", "1.1050", "11:30:00", "1.1000", "50"),
]);

const TIMES = ["", "09:00", "10:00", "10:30", "11:00", "11:30", "12:00"];

/** A deal row as journals stored them before positions: the deal's own type, no opening. */
const oldRow = (
  ticket: string,
  kind: Trade["kind"],
  side: Trade["side"],
  net: number,
  over: Partial<Trade> = {},
): Trade => {
  const row = makeTrade({
    id: `acc:deal:${ticket}`,
    ticket,
    kind,
    side,
    net,
    lots: kind === "cash" ? 0 : 1,
    symbol: kind === "cash" ? "Mouvement de fonds" : "EURUSD",
    closedAt: `2026-01-05T${TIMES[Number(ticket)]}:00`,
    source: "ReportHistory.html",
    ...over,
  });
  // The optional fields the builder leaves out.
  const extra = Object.entries({
    tags: over.tags,
    playbook: over.playbook,
    rulesFollowed: over.rulesFollowed,
    mistakes: over.mistakes,
  }).filter(([, value]) => value !== undefined);
  return { ...row, ...Object.fromEntries(extra) };
};

const STORED: Trade[] = [
  oldRow("1", "cash", "", 10000),
  oldRow("2", "entry", "buy", -4, { lots: 2, note: "entrée sur cassure" }),
  oldRow("3", "entry", "sell", 0),
  oldRow("4", "close", "sell", 98, { note: "partie 1", emotion: "Serein", risk: 50, tags: ["A+"] }),
  oldRow("5", "close", "buy", 50, {
    strategy: "Retest",
    playbook: "Range",
    rulesFollowed: ["Bas du range"],
    mistakes: ["Hors plan"],
  }),
  oldRow("6", "close", "sell", 198, {
    note: "partie 2",
    strategy: "Breakout",
    risk: 80,
    tags: ["a+", "news"],
  }),
  // Another report's row: never touched.
  makeTrade({ ticket: "9", closedAt: "2026-01-04T10:00:00", note: "MT4" }),
];

const outcome = (): ImportOutcome => {
  const result = parseReport(TEXT, "acc", "ReportHistory.html");
  return {
    accountId: "acc",
    file: "ReportHistory.html",
    trades: result.trades,
    rejected: 0,
    warnings: result.warnings,
    ...(result.positions ? { positions: result.positions } : {}),
  };
};

const apply = (edit: { apply(state: State): State }, workspace: Workspace) =>
  edit.apply({ workspace, view: {} as State["view"] }).workspace;

describe("stored deal rows", () => {
  test("a record and a backup holding them load as they are", () => {
    const stored = oneAccountWorkspace(STORED);
    expect(workspaceProblem(valueOfRecord(structuredClone(recordOf(stored))))).toBeNull();
    expect(valueOfRecord(structuredClone(recordOf(stored)))).toEqual(stored);
    expect(validateWorkspace(JSON.parse(backupText(stored)))).toEqual(stored);
  });

  test("the same report again swaps them for its positions, carrying the trader's fields", () => {
    const before = oneAccountWorkspace(STORED);
    const after = apply(applyImportAsPositions(outcome(), "imp", "2026-02-01T00:00:00.000Z"), before);
    expect(after.trades.map((t) => [t.id, t.ticket, t.kind, t.side])).toEqual([
      ["acc:deal:1", "1", "cash", ""],
      ["acc:deal:5", "101", "close", "sell"],
      ["acc:deal:6", "100", "close", "buy"],
      ["acc:position:9", "9", "close", "buy"],
    ]);
    // Notes joined (entry first, in the journal's order), tags together once, the first strategy,
    // mood and risk of the exits.
    expect(after.trades[2]).toMatchObject({
      note: "entrée sur cassure\n\npartie 1\n\npartie 2",
      tags: ["A+", "news"],
      strategy: "Breakout",
      emotion: "Serein",
      risk: 50,
      openedAt: "2026-01-05T10:00:00",
      partialCloses: 2,
      net: 292,
    });
    expect(after.trades[1]).toMatchObject({
      strategy: "Retest",
      note: "",
      risk: null,
      playbook: "Range",
      rulesFollowed: ["Bas du range"],
      mistakes: ["Hors plan"],
    });
    expect(after.trades[1]?.tags).toBeUndefined();
    expect(after.trades[3]).toBe(STORED[6]);
    const record = after.imports[0];
    expect(record).toMatchObject({ added: 2, duplicates: 1, conflicts: 0 });
    expect(record?.swapped?.map((s) => [s.id, s.rows.map((r) => r.id)])).toEqual([
      ["acc:deal:6", ["acc:deal:2", "acc:deal:4", "acc:deal:6"]],
      ["acc:deal:5", ["acc:deal:3", "acc:deal:5"]],
    ]);
    expect(workspaceProblem(after)).toBeNull();
    expect(validateWorkspace(JSON.parse(backupText(after)))).toEqual(after);
  });

  test("undoing the swapping import puts the rows back exactly, notes and all, without asking", () => {
    const before = oneAccountWorkspace(STORED);
    const after = apply(applyImportAsPositions(outcome(), "imp", "2026-02-01T00:00:00.000Z"), before);
    const plan = planImportUndo(after, "imp");
    expect(plan?.annotated).toEqual([]);
    const undone = undoImport(after, plan!, false);
    expect(undone.trades).toEqual(before.trades);
    expect(undone.imports).toEqual([]);
  });

  test("without the swap the rows stay and nothing is added twice; the import undoes as before", () => {
    const before = oneAccountWorkspace(STORED);
    const after = apply(applyImport(outcome(), "imp", "2026-02-01T00:00:00.000Z"), before);
    expect(after.trades).toEqual(before.trades);
    expect(after.imports[0]).toMatchObject({ added: 0 });
    expect(after.imports[0]?.swapped).toBeUndefined();
    expect(undoImport(after, planImportUndo(after, "imp")!, false).trades).toEqual(before.trades);
  });

  test("positions imported the new way offer no swap, and a second swapping import adds nothing", () => {
    const fresh = apply(
      applyImportAsPositions(outcome(), "one", "2026-02-01T00:00:00.000Z"),
      oneAccountWorkspace([]),
    );
    expect(fresh.imports[0]?.swapped).toBeUndefined();
    const again = apply(applyImportAsPositions(outcome(), "two", "2026-02-02T00:00:00.000Z"), fresh);
    expect(again.trades).toEqual(fresh.trades);
    expect(again.imports[1]).toMatchObject({ added: 0, duplicates: 3 });
    // Undoing the first one, whose rows the second also brought, keeps them.
    expect(undoImport(again, planImportUndo(again, "one")!, false).trades).toEqual(fresh.trades);
  });

  // Budgets below, at and beyond one position's deals, and one that plans everything at once.
  test.each([1, 2, 3, 5, 1000])("planned %i rows at a time, gives the swaps planned in one go", (budget) => {
    const { trades, positions = [] } = outcome();
    const planning = new SwapPlanning(STORED, "acc", trades, positions);
    let tasks = 1;
    while (!planning.step(budget)) tasks++;
    const whole = plannedSwaps(STORED, "acc", trades, positions);
    expect(whole.map((swap) => swap.position.ticket)).toEqual(["100", "101"]);
    expect(planning.swaps).toEqual(whole);
    // Each step stops at its budget: 7 rows, 3 trades and 2 positions of 3 and 2 deals.
    const work = STORED.length + trades.length + positions.reduce((sum, p) => sum + 1 + p.deals.length, 0);
    expect(tasks).toBeGreaterThanOrEqual(Math.ceil(work / (budget + 3)));
  });

  test("swaps planned on an older list of trades are planned again on the workspace's", () => {
    const before = oneAccountWorkspace(STORED);
    // One reading: its trades carry the moment they were read.
    const read = outcome();
    const plan = {
      stored: before.trades,
      swaps: plannedSwaps(before.trades, "acc", read.trades, read.positions ?? []),
    };
    const at = "2026-02-01T00:00:00.000Z";
    // Taken as planned on the same list; on a list without the first exit, planned without it.
    const same = apply(applyImportAsPositions(read, "imp", at, plan), before);
    expect(same).toEqual(apply(applyImportAsPositions(read, "imp", at), before));
    const changed = { ...before, trades: before.trades.filter((t) => t.id !== "acc:deal:4") };
    const after = apply(applyImportAsPositions(read, "imp", at, plan), changed);
    expect(after.imports[0]?.swapped?.[0]?.rows.map((r) => r.id)).toEqual(["acc:deal:2", "acc:deal:6"]);
  });
});
