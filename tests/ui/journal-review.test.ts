// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, test, vi } from "vitest";
import type { ImportResult } from "../../ui/import/report";
import { openTradeDetail } from "../../ui/journal/detail";
import { formatMoney, openDialog } from "../../ui/shell/helpers";
import { MSG_IMPORT_ACCOUNT_GONE, openImportReview } from "../../ui/journal/review";
import * as store from "../../ui/store/workspace";
import { getState, markStorageReady } from "../../ui/store/state";
import type { Trade, Workspace } from "../../ui/store/workspace";
import { makeTrade, oneAccountWorkspace } from "./fixtures/trades";

/** The one-account workspace, its account named with markup that must show as text. */
function workspace(trades: Trade[]): Workspace {
  const base = oneAccountWorkspace(trades);
  return { ...base, accounts: base.accounts.map((account) => ({ ...account, name: "Compte <i>réel</i>" })) };
}

function result(trades: Trade[], rejected: string[] = []): ImportResult {
  return {
    trades,
    rejected,
    warnings: ["Avertissement <b>un</b>", "Deux"],
    format: "MT4 / positions clôturées",
  };
}

const dialog = () => document.getElementById("dialog") as HTMLDialogElement;
const tiles = () => [...dialog().querySelectorAll(".metric strong")].map((e) => e.textContent);

beforeEach(() => {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
  vi.restoreAllMocks();
});

describe("import review", () => {
  const noted = makeTrade({ ticket: "1", net: 10, note: "à garder", strategy: "plan" });

  test("counts, conflicts, refusals and the file's net, all as text", () => {
    markStorageReady(workspace([noted]));
    const refusals = Array.from({ length: 120 }, (_, i) => `Ligne ${i + 2} : symbole absent.`);
    openImportReview(
      result(
        [
          makeTrade({ ticket: "1", net: 11 }), // conflict
          makeTrade({ ticket: "2", net: 5 }),
          makeTrade({ ticket: "2", net: 5 }), // duplicate of its first occurrence
          makeTrade({ ticket: "3", kind: "cash", net: 1000 }),
        ],
        refusals,
      ),
      "<img src=x onerror=alert(1)>.htm",
      "acc",
    );
    expect(dialog().querySelector("h2")?.textContent).toBe("<img src=x onerror=alert(1)>.htm");
    expect(dialog().querySelector("img, i, b")).toBeNull();
    expect(dialog().textContent).toContain("Compte <i>réel</i> · MT4 / positions clôturées");
    // The file's net counts every row of the file (11 + 5 + 5), cash apart, before de-duplication.
    expect(tiles()).toEqual(["2", "1", formatMoney(21, "EUR")]);
    expect([...dialog().querySelectorAll(".notice:not(.warning) p")].map((p) => p.textContent)).toEqual([
      "Avertissement <b>un</b>",
      "Deux",
    ]);
    expect(dialog().querySelector("div.notice.warning")?.textContent).toBe(
      "1 ligne diffère de l’historique existant. Les versions enregistrées seront conservées.",
    );
    expect(dialog().querySelector("details summary")?.textContent).toBe(
      "120 lignes exclues — voir les raisons",
    );
    expect(dialog().querySelectorAll("details li")).toHaveLength(100);
    expect(dialog().querySelector("#confirm-import")?.textContent).toBe("Importer 2 nouvelles lignes");
  });

  test("confirming merges into the trades of that moment, records the import once, keeps notes", async () => {
    markStorageReady(workspace([noted]));
    openImportReview(
      result([makeTrade({ ticket: "1", net: 10 }), makeTrade({ ticket: "2", net: 5 })], ["x"]),
      "r.htm",
      "acc",
    );
    // A trade added elsewhere after the review opened is part of the second merge.
    markStorageReady({ ...getState().workspace, trades: [noted, makeTrade({ ticket: "2", net: 5 })] });
    const button = dialog().querySelector("#confirm-import") as HTMLButtonElement;
    button.click();
    button.click(); // disabled while the commit runs
    await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(1));
    const [record] = getState().workspace.imports;
    expect(record).toMatchObject({
      accountId: "acc",
      file: "r.htm",
      added: 0,
      duplicates: 2,
      conflicts: 0,
      rejected: 1,
    });
    // What undoing this import needs: it added nothing and met two stored operations.
    expect([record?.tradeIds, record?.alsoBrought]).toEqual([[], ["acc:position:1", "acc:position:2"]]);
    expect(record?.warnings).toEqual(["Avertissement <b>un</b>", "Deux"]);
    expect(record?.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(getState().workspace.trades).toHaveLength(2);
    expect(getState().workspace.trades[0]?.note).toBe("à garder");
    expect(dialog().open).toBe(false);
    expect(document.querySelector(".toast")?.textContent).toBe("0 ligne importée. 2 doublons ignorés.");
  });

  test.each([
    ["kept", true, ["acc:deal:3"], "1 ligne importée. 0 doublon ignoré. 1 position remplace 2 transactions."],
    ["declined", false, ["acc:deal:2", "acc:deal:3"], "0 ligne importée. 1 doublon ignoré."],
  ])(
    "deal rows stored one by one: the swap for their position is offered, %s",
    async (_name, keep, ids, toast) => {
      // The deals of position #100 as stored before positions: its entry and its exit.
      const entry = makeTrade({ id: "acc:deal:2", ticket: "2", kind: "entry", note: "vu" });
      const exit = makeTrade({ id: "acc:deal:3", ticket: "3", side: "sell", net: 30 });
      const position = makeTrade({
        id: "acc:deal:3",
        ticket: "100",
        net: 30,
        openedAt: "2026-01-05T09:00:00",
      });
      markStorageReady(workspace([entry, exit]));
      openImportReview(
        { ...result([position]), positions: [{ id: "acc:deal:3", deals: ["acc:deal:2", "acc:deal:3"] }] },
        "r.htm",
        "acc",
      );
      expect(dialog().querySelector("#import-swap label")?.textContent?.trim()).toBe(
        "Remplacer 2 transactions enregistrées par 1 position",
      );
      const button = () => dialog().querySelector("#confirm-import")?.textContent;
      expect(button()).toBe("Importer 0 nouvelle ligne et remplacer 2 transactions par 1 position");
      const box = dialog().querySelector("#swap-deals") as HTMLInputElement;
      box.checked = keep;
      box.dispatchEvent(new Event("change"));
      expect(button()).toBe(
        keep
          ? "Importer 0 nouvelle ligne et remplacer 2 transactions par 1 position"
          : "Importer 0 nouvelle ligne",
      );
      (dialog().querySelector("#confirm-import") as HTMLButtonElement).click();
      await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(1));
      expect(getState().workspace.trades.map((t) => t.id)).toEqual(ids);
      expect(getState().workspace.trades.at(-1)?.ticket).toBe(keep ? "100" : "3");
      expect(document.querySelector(".toast")?.textContent).toBe(toast);
    },
  );

  test("no offer where the account holds none of the positions' deals", () => {
    markStorageReady(workspace([noted]));
    openImportReview(
      {
        ...result([makeTrade({ id: "acc:deal:3", ticket: "100" })]),
        positions: [{ id: "acc:deal:3", deals: ["acc:deal:2", "acc:deal:3"] }],
      },
      "r.htm",
      "acc",
    );
    expect(dialog().querySelector("#import-swap")).toBeNull();
  });

  test("a failed commit re-enables the button, shows the message and changes nothing", async () => {
    markStorageReady(workspace([]));
    vi.spyOn(store, "saveWorkspace").mockRejectedValueOnce(new Error("Enregistrement interrompu."));
    openImportReview(result([makeTrade({ ticket: "9" })]), "r.htm", "acc");
    const button = dialog().querySelector("#confirm-import") as HTMLButtonElement;
    button.click();
    expect(button.disabled).toBe(true);
    await vi.waitFor(() =>
      expect(document.querySelector(".toast.error")?.textContent).toBe("Enregistrement interrompu."),
    );
    expect(button.disabled).toBe(false);
    expect(getState().workspace.trades).toEqual([]);
  });

  test("the import goes to the account the file was read for, even if another is selected since", async () => {
    const other = {
      id: "b",
      name: "Autre",
      broker: "",
      currency: "USD" as const,
      type: "demo" as const,
      initialBalance: null,
    };
    const base = workspace([]);
    markStorageReady({ ...base, accounts: [...base.accounts, other], selectedAccount: "b" });
    openImportReview(result([makeTrade({ ticket: "4" })]), "r.htm", "acc");
    expect(dialog().textContent).toContain("Compte <i>réel</i> ·");
    (dialog().querySelector("#confirm-import") as HTMLButtonElement).click();
    await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(1));
    expect(getState().workspace.imports[0]?.accountId).toBe("acc");
    expect(getState().workspace.trades.map((t) => t.accountId)).toEqual(["acc"]);
  });

  test("closed without importing, the review leaves the dialog; a dialog opened over it keeps its own content", () => {
    markStorageReady(workspace([]));
    openImportReview(result([makeTrade({ ticket: "1", net: 10 })]), "r.htm", "acc");
    dialog().close();
    expect(dialog().childElementCount).toBe(0);

    openImportReview(result([makeTrade({ ticket: "2", net: 5 })]), "r.htm", "acc");
    openDialog("<p>Autre fenêtre</p>");
    expect(dialog().querySelector(".import-review")).toBeNull();
    expect(dialog().querySelector("p")?.textContent).toBe("Autre fenêtre");
    dialog().close();
    expect(dialog().childElementCount).toBe(0);
  });

  test("an account deleted while the review is open refuses the import", async () => {
    markStorageReady(workspace([]));
    openImportReview(result([makeTrade({ ticket: "4" })]), "r.htm", "acc");
    markStorageReady({ ...getState().workspace, accounts: [], selectedAccount: "" });
    (dialog().querySelector("#confirm-import") as HTMLButtonElement).click();
    expect(document.querySelector(".toast.error")?.textContent).toBe(MSG_IMPORT_ACCOUNT_GONE);
    expect(getState().workspace.imports).toEqual([]);
  });
});

describe("trade detail", () => {
  test("shows the figures and saves the three fields exactly as typed", async () => {
    markStorageReady(
      workspace([makeTrade({ ticket: "7", profit: 20, commission: -0.7, note: "<b>avant</b>" })]),
    );
    openTradeDetail("acc:position:7");
    expect(dialog().querySelector("h2")?.textContent).toBe("EURUSD #7");
    expect(dialog().querySelector(".result-lines")?.textContent).toMatch(/-0,70\s€ \/ 0,00\s€ \/ 0,00\s€/u);
    const form = dialog().querySelector("#note-form") as HTMLFormElement;
    expect((form.elements.namedItem("note") as HTMLTextAreaElement).value).toBe("<b>avant</b>");
    (form.elements.namedItem("strategy") as HTMLInputElement).value = "  Retest ";
    (form.elements.namedItem("emotion") as HTMLSelectElement).value = "Hésitant";
    (form.elements.namedItem("note") as HTMLTextAreaElement).value = "ligne 1\nligne 2 ";
    form.dispatchEvent(new Event("submit", { cancelable: true }));
    await vi.waitFor(() => expect(getState().workspace.trades[0]?.strategy).toBe("  Retest "));
    expect(getState().workspace.trades[0]).toMatchObject({
      emotion: "Hésitant",
      note: "ligne 1\nligne 2 ",
      net: 19.3,
    });
    expect(document.querySelector(".toast")?.textContent).toBe("Note enregistrée sur cet appareil.");
  });
});

describe("trade detail: what the trader wrote stays as it was", () => {
  const open = (trade: Trade) => {
    markStorageReady(workspace([trade, { ...makeTrade({ ticket: "8" }), tags: ["Asie", "breakout"] }]));
    openTradeDetail(trade.id);
    return dialog().querySelector("#note-form") as HTMLFormElement;
  };
  const submit = (form: HTMLFormElement) => form.dispatchEvent(new Event("submit", { cancelable: true }));

  test("saving unchanged keeps a note's leading line break and CR LF, and a mood outside the list", async () => {
    const note = "\nligne 1\r\nligne 2\r";
    const form = open({ ...makeTrade({ ticket: "7" }), note, emotion: "Euphorique" });
    const area = form.elements.namedItem("note") as HTMLTextAreaElement;
    // A browser's text area gives every line break back as LF.
    area.value = area.value.replace(/\r\n?/g, "\n");
    expect(area.value).toBe("\nligne 1\nligne 2\n");
    expect((form.elements.namedItem("emotion") as HTMLSelectElement).value).toBe("Euphorique");
    submit(form);
    await vi.waitFor(() =>
      expect(document.querySelector(".toast")?.textContent).toBe("Note enregistrée sur cet appareil."),
    );
    expect(getState().workspace.trades[0]).toMatchObject({ note, emotion: "Euphorique" });
    expect(getState().workspace.trades[0]).not.toHaveProperty("tags");
  });

  test("tags: typed with Enter or commas, suggested from the account's tags, removable, saved cleaned", async () => {
    const form = open(makeTrade({ ticket: "7" }));
    expect(
      [...dialog().querySelectorAll("#tag-suggestions option")].map((o) => (o as HTMLOptionElement).value),
    ).toEqual(["Asie", "breakout"]);
    const input = dialog().querySelector("#tag-input") as HTMLInputElement;
    input.value = " breakout ";
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }));
    input.value = "<b>zone</b>, asie";
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "," }));
    expect([...dialog().querySelectorAll("#tag-list .tag")].map((t) => t.firstChild?.textContent)).toEqual([
      "breakout",
      "<b>zone</b>",
      "asie",
    ]);
    (dialog().querySelector('[data-remove-tag="0"]') as HTMLButtonElement).click();
    input.value = "news";
    submit(form);
    await vi.waitFor(() =>
      expect(getState().workspace.trades[0]?.tags).toEqual(["<b>zone</b>", "asie", "news"]),
    );
  });

  test("deleting the operation asks first, then removes it", async () => {
    open(makeTrade({ ticket: "7" }));
    (dialog().querySelector("#delete-trade") as HTMLButtonElement).click();
    expect(getState().workspace.trades).toHaveLength(2);
    (dialog().querySelector("#confirm-delete-trade") as HTMLButtonElement).click();
    await vi.waitFor(() =>
      expect(document.querySelector(".toast")?.textContent).toBe("Opération supprimée."),
    );
    expect(getState().workspace.trades.map((t) => t.ticket)).toEqual(["8"]);
  });
});
