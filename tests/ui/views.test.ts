// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { renderShell } from "../../ui/app/skeleton";
import { workspaceOf } from "../../bench/store/workspace-of";
import { BACKUP_MAX_BYTES, backupText } from "../../ui/store/backup";
import { getState, markStorageReady } from "../../ui/store/state";
import {
  emptyWorkspace,
  loadWorkspace,
  MAX_ACCOUNTS,
  MAX_TRADES,
  type Trade,
  type Workspace,
} from "../../ui/store/workspace";
import { commitWorkspace } from "./fixtures/trades";
import { accountsView } from "../../ui/views/accounts";
import { showInBody } from "./fixtures/show-view";
import { renderHelp } from "../../ui/views/help";
import { MSG_BACKUP_TOO_LARGE, readBackupFile } from "../../ui/views/settings";

function trade(id: string, accountId: string, kind: Trade["kind"]): Trade {
  return {
    id,
    accountId,
    ticket: id,
    symbol: "EURUSD",
    side: kind === "cash" ? "" : "buy",
    kind,
    closedAt: "2026-01-05T09:30:00",
    openedAt: null,
    lots: kind === "cash" ? 0 : 1,
    entry: null,
    exit: null,
    profit: 1,
    commission: 0,
    swap: 0,
    fee: 0,
    net: 1,
    source: "r.html",
    importedAt: "2026-01-05T10:00:00.000Z",
    note: "",
    strategy: "",
    emotion: "",
    risk: null,
  };
}

const base: Workspace = {
  ...emptyWorkspace(),
  accounts: [
    { id: "a1", name: "Réel", broker: "Broker", currency: "EUR", type: "real", initialBalance: null },
    { id: "a2", name: "Démo", broker: "", currency: "USD", type: "demo", initialBalance: null },
  ],
  trades: [
    trade("1", "a1", "close"),
    trade("2", "a1", "entry"),
    trade("3", "a1", "cash"),
    trade("4", "a1", "close"),
    trade("5", "a2", "entry"),
  ],
  imports: [
    {
      id: "i1",
      accountId: "a1",
      file: "premier.html",
      at: "2026-01-05T09:30:12.345Z",
      added: 4,
      duplicates: 1,
      conflicts: 2,
      rejected: 3,
      warnings: [],
    },
    {
      id: "i2",
      accountId: "effacé",
      file: "second.csv",
      at: "2026-02-01T23:59:59.999Z",
      added: 1,
      duplicates: 0,
      conflicts: 0,
      rejected: 0,
      warnings: [],
    },
  ],
  selectedAccount: "a2",
};

beforeAll(async () => {
  markStorageReady(await loadWorkspace());
});

beforeEach(async () => {
  renderShell();
  await commitWorkspace(base);
});

describe("accounts view", () => {
  test("cards in workspace order with badge, broker line, count of closes only, selection", () => {
    showInBody(accountsView);
    const cards = Array.from(document.querySelectorAll(".account-card"));
    expect(
      cards.map((card) => [
        card.classList.contains("selected"),
        card.querySelector(".badge")?.className,
        card.querySelector(".badge")?.textContent,
        card.querySelector("p")?.textContent,
        card.querySelector(".account-count")?.textContent,
        card.querySelector("button")?.textContent,
      ]),
    ).toEqual([
      [false, "badge gold", "Compte réel", "Broker · EUR", "2", "Utiliser ce compte"],
      [true, "badge neutral", "Démo", "Courtier non renseigné · USD", "0", "Compte sélectionné"],
    ]);
    expect(document.querySelector("#page-actions #add-account")?.textContent).toBe("Ajouter un compte");
  });

  test("import history: latest first, UTC to the minute, empty name for an unknown account", () => {
    showInBody(accountsView);
    const rows = Array.from(document.querySelectorAll("tbody tr")).map((row) =>
      Array.from(row.children).map((c) => c.textContent),
    );
    expect(rows).toEqual([
      ["second.csv", "", "2026-02-01 23:59 UTC", "1", "0 / 0", "0", "Annuler l’import"],
      ["premier.html", "Réel", "2026-01-05 09:30 UTC", "4", "1 / 2", "3", "Annuler l’import"],
    ]);
    expect(Array.from(document.querySelectorAll("th")).map((th) => th.textContent)).toEqual([
      "Rapport",
      "Compte",
      "Date",
      "Ajoutées",
      "Doublons / conflits",
      "Exclues",
      "Action",
    ]);
  });

  test("choosing a card commits the selection and says so", async () => {
    showInBody(accountsView);
    (document.querySelector('button[data-account="a1"]') as HTMLButtonElement).click();
    await vi.waitFor(() => expect(document.querySelector(".toast")?.textContent).toBe("Compte sélectionné."));
    expect(document.querySelector(".account-card.selected h3")?.textContent).toBe("Réel");
  });

  test("undoing an import: counts in the dialog, noted operations kept unless ticked, history redrawn", async () => {
    const noted = { ...trade("n", "a1", "close"), note: "mon plan" };
    const record = { ...base.imports[0]!, id: "i9", tradeIds: ["1", "2", "n"], alsoBrought: [] };
    await commitWorkspace({ ...base, trades: [...base.trades, noted], imports: [record] });
    showInBody(accountsView);
    (document.querySelector('button[data-undo="i9"]') as HTMLButtonElement).click();
    const dialog = document.getElementById("dialog") as HTMLDialogElement;
    expect(dialog.querySelector("h2")?.textContent).toBe("Annuler l’import « premier.html » ?");
    expect(dialog.textContent).toContain("2 opérations ajoutées par cet import seront retirées du journal.");
    expect(dialog.textContent).toContain("1 opération porte tes notes");
    (dialog.querySelector("#confirm-undo") as HTMLButtonElement).click();
    await vi.waitFor(() =>
      expect(document.querySelector(".toast")?.textContent).toBe("Import annulé : 2 opérations retirées."),
    );
    expect(getState().workspace.trades.map((t) => t.id)).toEqual(["3", "4", "5", "n"]);
    expect(getState().workspace.imports).toEqual([]);
    expect(document.querySelector(".panel .empty-state h3")?.textContent).toBe("Aucun rapport importé");
  });

  test("undoing an import that swapped deal rows for a position says they come back, and puts them back", async () => {
    const rows = [
      { ...trade("d1", "a1", "entry"), note: "vu" },
      { ...trade("d2", "a1", "close"), note: "sortie" },
    ];
    const position = { ...trade("d2", "a1", "close"), ticket: "100", note: "vu\n\nsortie" };
    const record = {
      ...base.imports[0]!,
      id: "i8",
      tradeIds: ["d2"],
      alsoBrought: [],
      swapped: [{ id: "d2", rows, places: [0, 1] }],
    };
    await commitWorkspace({ ...base, trades: [position, ...base.trades], imports: [record] });
    showInBody(accountsView);
    (document.querySelector('button[data-undo="i8"]') as HTMLButtonElement).click();
    const dialog = document.getElementById("dialog") as HTMLDialogElement;
    expect(dialog.textContent).toContain("1 opération ajoutée par cet import sera retirée du journal.");
    expect(dialog.textContent).toContain(
      "Les 2 transactions que ses positions avaient remplacées reviennent telles qu’elles étaient.",
    );
    // The position carries the rows' notes, which come back with them: nothing to tick.
    expect(dialog.querySelector("#undo-annotated")).toBeNull();
    (dialog.querySelector("#confirm-undo") as HTMLButtonElement).click();
    await vi.waitFor(() => expect(getState().workspace.imports).toEqual([]));
    expect(getState().workspace.trades).toEqual([...rows, ...base.trades]);
  });

  test("deleting an account shows its counts, offers a backup first, and removes it", async () => {
    showInBody(accountsView);
    (document.querySelector('button[data-delete-account="a1"]') as HTMLButtonElement).click();
    const dialog = document.getElementById("dialog") as HTMLDialogElement;
    expect(dialog.querySelector("p")?.textContent).toBe(
      "Ce compte, 4 opérations et 1 import de son historique seront effacés de cet appareil.",
    );
    expect(dialog.querySelector("#backup-before-delete")?.textContent).toBe(
      "Exporter une sauvegarde d’abord",
    );
    (dialog.querySelector("#confirm-delete-account") as HTMLButtonElement).click();
    await vi.waitFor(() => expect(document.querySelector(".toast")?.textContent).toBe("Compte supprimé."));
    expect(Array.from(document.querySelectorAll(".account-card h3")).map((h) => h.textContent)).toEqual([
      "Démo",
    ]);
  });

  test("renaming an account: an empty name is refused, a new one is shown", async () => {
    showInBody(accountsView);
    (document.querySelector('button[data-rename="a2"]') as HTMLButtonElement).click();
    const form = document.getElementById("rename-form") as HTMLFormElement;
    const input = form.querySelector("input") as HTMLInputElement;
    expect(input.value).toBe("Démo");
    input.value = "  ";
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    await vi.waitFor(() =>
      expect(document.querySelector(".toast.error")?.textContent).toBe("Donne un nom à ce compte."),
    );
    input.value = " Défi <b>50k</b> ";
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    await vi.waitFor(() =>
      expect(document.querySelector(".account-card.selected h3")?.textContent).toBe("Défi <b>50k</b>"),
    );
  });

  test("without imports the history offers the journal", async () => {
    await commitWorkspace({ ...base, imports: [] });
    showInBody(accountsView);
    expect(document.querySelector(".panel .empty-state h3")?.textContent).toBe("Aucun rapport importé");
    expect(document.querySelector('.panel .empty-state a[href="#journal"]')?.textContent?.trim()).toBe(
      "Importer un rapport",
    );
  });
});

describe("restore file", () => {
  test.each([
    [BACKUP_MAX_BYTES + 1, MSG_BACKUP_TOO_LARGE],
    [BACKUP_MAX_BYTES, /JSON/],
  ])("a file of %i bytes", async (size, message) => {
    // Only the size and the text are read, so a stand-in spares allocating the bytes.
    const text = vi.fn(async () => "{");
    const file = { size, text, slice: () => new Blob(["{"]) } as unknown as Blob;
    await expect(readBackupFile(file)).rejects.toThrow(message);
    // The size is checked before anything is read.
    expect(text).toHaveBeenCalledTimes(size > BACKUP_MAX_BYTES ? 0 : 1);
  });

  test("the backup of a full journal fits under the restore cap", () => {
    const workspace = workspaceOf(MAX_ACCOUNTS, MAX_TRADES);
    expect(backupText(workspace).length).toBeLessThan(BACKUP_MAX_BYTES / 2);
  }, 60_000);
});

test("help: three steps with their links, six questions, two documentation links", () => {
  renderHelp();
  const steps = Array.from(document.querySelectorAll(".guide-steps .panel"));
  expect(
    steps.map((s) => [
      s.querySelector(".step-number")?.textContent,
      s.querySelector("a")?.getAttribute("href"),
    ]),
  ).toEqual([
    ["01", "#accounts"],
    ["02", "#journal"],
    ["03", "#calculator"],
  ]);
  expect(document.querySelectorAll(".faq details summary")).toHaveLength(6);
  const links = Array.from(document.querySelectorAll(".footnote a"));
  expect(links.map((a) => [a.textContent, a.getAttribute("target"), a.getAttribute("rel")])).toEqual([
    ["Historique MT4", "_blank", "noopener noreferrer"],
    ["Rapport MT5", "_blank", "noopener noreferrer"],
  ]);
});
