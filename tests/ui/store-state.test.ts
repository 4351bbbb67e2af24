// The state's one channel: what dispatch writes, when it tells its listeners, and what a change
// made on screen during a write becomes; and the memoised selectors read from it.
import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { makeAccount } from "./fixtures/trades";

type Modules = {
  state: typeof import("../../ui/store/state");
  select: typeof import("../../ui/store/select");
  views: typeof import("../../ui/store/view-edits");
  edits: typeof import("../../ui/store/workspace-edits");
  workspace: typeof import("../../ui/store/workspace");
};

async function fresh(ready = true): Promise<Modules> {
  vi.resetModules();
  globalThis.indexedDB = new IDBFactory();
  const m: Modules = {
    state: await import("../../ui/store/state"),
    select: await import("../../ui/store/select"),
    views: await import("../../ui/store/view-edits"),
    edits: await import("../../ui/store/workspace-edits"),
    workspace: await import("../../ui/store/workspace"),
  };
  if (ready) m.state.markStorageReady(twoAccounts(m));
  return m;
}

function twoAccounts(m: Modules) {
  return {
    ...m.workspace.emptyWorkspace(),
    accounts: [makeAccount("a"), makeAccount("b")],
    selectedAccount: "a",
  };
}

let m: Modules;
beforeEach(async () => {
  m = await fresh();
});

describe("dispatch", () => {
  test("a view edit is told before dispatch returns and writes nothing, even before the load", async () => {
    m = await fresh(false);
    const heard: [string, string][] = [];
    m.state.subscribe(({ before, after }) => heard.push([before.view.periodFrom, after.view.periodFrom]));
    const saving = vi.spyOn(m.workspace, "saveWorkspace");
    void m.state.dispatch(m.views.setPeriod("2026-01-01", ""));
    expect(heard).toEqual([["", "2026-01-01"]]);
    expect(m.state.getState().view.periodFrom).toBe("2026-01-01");
    expect(saving).not.toHaveBeenCalled();
  });

  test("an edit that changes nothing tells nobody and writes nothing", async () => {
    const before = m.state.getState();
    const heard = vi.fn();
    m.state.subscribe(heard);
    const saving = vi.spyOn(m.workspace, "saveWorkspace");
    await m.state.dispatch(m.views.setPeriod("", ""));
    await m.state.dispatch(m.views.setResultsChoices({ breakdown: "symbol" }));
    await m.state.dispatch(m.edits.updateTrade("no-such-trade", { note: "x" }));
    expect(heard).not.toHaveBeenCalled();
    expect(saving).not.toHaveBeenCalled();
    expect(m.state.getState()).toBe(before);
  });

  test("a workspace edit becomes current once stored; listeners get the value before and after", async () => {
    const changes: { before: string; after: string; stored: string }[] = [];
    m.state.subscribe(({ before, after }) =>
      changes.push({
        before: before.workspace.selectedAccount,
        after: after.workspace.selectedAccount,
        stored: m.state.getState().workspace.selectedAccount,
      }),
    );
    const done = m.state.dispatch(m.edits.selectAccount("b"));
    expect(m.state.getState().workspace.selectedAccount).toBe("a");
    await done;
    expect(changes).toEqual([{ before: "a", after: "b", stored: "b" }]);
    expect((await m.workspace.loadWorkspace()).selectedAccount).toBe("b");
  });

  test("what was chosen on screen during a write stays; the fields the edit set win", async () => {
    void m.state.dispatch(m.views.showAccount("b"));
    const writing = m.state.dispatch(m.edits.selectAccount("b"));
    void m.state.dispatch(m.views.setPeriod("2026-02-01", "2026-02-28"));
    await writing;
    const { view, workspace } = m.state.getState();
    expect([workspace.selectedAccount, view.pendingAccount, view.periodFrom, view.periodTo]).toEqual([
      "b",
      "",
      "2026-02-01",
      "2026-02-28",
    ]);
  });

  test.each([
    ["an edit that throws", (e: Modules["edits"]) => e.nameAccount("a", "   "), "Donne un nom à ce compte."],
    [
      "an undo of an import no longer there",
      (e: Modules["edits"]) => e.revertImport("gone", false),
      "Cet import n’est plus dans l’historique.",
    ],
    [
      "a workspace the next start would refuse",
      (e: Modules["edits"]) => e.selectAccount("nobody"),
      "Enregistrement refusé : ces données ne pourraient pas être relues au prochain démarrage.",
    ],
  ])("%s is refused with its message; nothing changes, nobody is told", async (_name, edit, message) => {
    const before = m.state.getState();
    const heard = vi.fn();
    m.state.subscribe(heard);
    await expect(m.state.dispatch(edit(m.edits))).rejects.toThrow(message);
    expect(m.state.getState()).toBe(before);
    expect(heard).not.toHaveBeenCalled();
  });
});

describe("selectors", () => {
  test("built again only when an input changes, with what was built before", async () => {
    const build = vi.fn(
      (inputs: readonly [string], last: { value: number } | null) => (last?.value ?? 0) + inputs[0].length,
    );
    const periodLength = m.select.selector((s) => [s.view.periodFrom] as const, build);
    expect(periodLength()).toBe(0);
    await m.state.dispatch(m.views.setJournalFilter({ journalSearch: "eur" }));
    expect(periodLength()).toBe(0);
    expect(build).toHaveBeenCalledTimes(1);
    await m.state.dispatch(m.views.setPeriod("2026-01-01", ""));
    expect(periodLength()).toBe(10);
    expect(build).toHaveBeenCalledTimes(2);
  });

  test("the shown account is the one being stored, then the selected one", async () => {
    void m.state.dispatch(m.views.showAccount("b"));
    expect([m.select.shownAccount(), m.select.selectedAccountRecord()?.id]).toEqual(["b", "a"]);
    await m.state.dispatch(m.edits.selectAccount("b"));
    expect([m.select.shownAccount(), m.select.selectedAccountRecord()?.id]).toEqual(["b", "b"]);
  });
});
