// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { openTradeDetail } from "../../ui/journal/detail";
import { journalView } from "../../ui/journal/view";
import { openPlaybooks } from "../../ui/review/playbooks-dialog";
import { openDayPage } from "../../ui/review/day-page";
import { openAccountLimits } from "../../ui/review/limits-dialog";
import { reviewPanelsHtml } from "../../ui/review/results-panels";
import { formatMoney } from "../../ui/shell/helpers";
import { getState, markStorageReady } from "../../ui/store/state";
import { dayPageOf, mistakesOf, playbooksOf } from "../../ui/store/review-record";
import type { Account, Trade, Workspace } from "../../ui/store/workspace";
import { showInBody } from "./fixtures/show-view";
import { makeTrade, oneAccountWorkspace, setView } from "./fixtures/trades";

const dialog = () => document.getElementById("dialog") as HTMLDialogElement;
const toast = () => document.querySelector(".toast:not(.error)")?.textContent;
const click = (selector: string) => (dialog().querySelector(selector) as HTMLElement).click();
const submit = (selector: string) =>
  (dialog().querySelector(selector) as HTMLFormElement).dispatchEvent(
    new Event("submit", { cancelable: true }),
  );

function start(trades: Trade[], extra: Partial<Workspace> = {}): void {
  markStorageReady({ ...oneAccountWorkspace(trades), ...extra });
}

beforeEach(() => {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
});

describe("the detail's playbook and mistakes", () => {
  const playbooks = [
    { name: "Cassure", rules: ["Tendance H1", "Stop sous le creux"] },
    { name: "Range", rules: [] },
  ];

  test("choosing a playbook shows its rules; ticks, mistakes and a new mistake are saved with the note", async () => {
    start([makeTrade({ ticket: "7", net: -40 })], { playbooks });
    openTradeDetail("acc:position:7");
    expect(dialog().querySelector("#review-rules")?.textContent).toBe("");
    const select = dialog().querySelector("#review-playbook") as HTMLSelectElement;
    select.value = "Cassure";
    select.dispatchEvent(new Event("change"));
    const rules = [...dialog().querySelectorAll<HTMLInputElement>('input[name="rule"]')];
    expect(rules.map((r) => r.value)).toEqual(["Tendance H1", "Stop sous le creux"]);
    (rules[0] as HTMLInputElement).checked = true;
    const mistake = [...dialog().querySelectorAll<HTMLInputElement>('input[name="mistake"]')].find(
      (b) => b.value === "Stop déplacé",
    ) as HTMLInputElement;
    mistake.checked = true;
    // Typed and not yet added with Enter: saving adds it, ticked.
    (dialog().querySelector("#new-mistake") as HTMLInputElement).value = "  Trade sans stop ";
    (dialog().querySelector('textarea[name="note"]') as HTMLTextAreaElement).value = "Trop tôt";
    submit("#note-form");
    await vi.waitFor(() => expect(toast()).toBe("Note enregistrée sur cet appareil."));
    expect(getState().workspace.trades[0]).toMatchObject({
      note: "Trop tôt",
      playbook: "Cassure",
      rulesFollowed: ["Tendance H1"],
      mistakes: ["Stop déplacé", "Trade sans stop"],
    });
    expect(mistakesOf(getState().workspace).at(-1)).toBe("Trade sans stop");
  });

  test("an operation saved without any review gets no review field; clearing one keeps it empty", async () => {
    start(
      [
        makeTrade({ ticket: "1" }),
        { ...makeTrade({ ticket: "2" }), playbook: "Range", mistakes: ["Hors plan"] },
      ],
      {
        playbooks,
      },
    );
    openTradeDetail("acc:position:1");
    submit("#note-form");
    await vi.waitFor(() => expect(toast()).toBe("Note enregistrée sur cet appareil."));
    for (const key of ["playbook", "rulesFollowed", "mistakes"])
      expect(getState().workspace.trades[0]).not.toHaveProperty(key);
    openTradeDetail("acc:position:2");
    expect((dialog().querySelector("#review-playbook") as HTMLSelectElement).value).toBe("Range");
    (dialog().querySelector("#review-playbook") as HTMLSelectElement).value = "";
    for (const box of dialog().querySelectorAll<HTMLInputElement>('input[name="mistake"]'))
      box.checked = false;
    submit("#note-form");
    await vi.waitFor(() => expect(getState().workspace.trades[1]?.mistakes).toEqual([]));
    expect(getState().workspace.trades[1]?.playbook).toBe("");
  });

  test("a cash movement has no review section", () => {
    start([makeTrade({ ticket: "3", kind: "cash", net: 100 })]);
    openTradeDetail("acc:position:3");
    expect(dialog().querySelector("#review-section")).toBeNull();
  });
});

describe("the playbooks dialog", () => {
  test("create, edit the rules, rename, delete after a confirmation", async () => {
    start([{ ...makeTrade({ ticket: "1" }), playbook: "Cassure" }], {
      playbooks: [{ name: "Cassure", rules: [] }],
    });
    openPlaybooks();
    click("#new-playbook");
    const form = () => dialog().querySelector("#playbook-form") as HTMLFormElement;
    (form().elements.namedItem("name") as HTMLInputElement).value = "Retest";
    (form().elements.namedItem("rules") as HTMLTextAreaElement).value = "Niveau H4\n\n  Bougie de rejet  ";
    submit("#playbook-form");
    await vi.waitFor(() => expect(toast()).toBe("Playbook créé."));
    expect(playbooksOf(getState().workspace)).toEqual([
      { name: "Cassure", rules: [] },
      { name: "Retest", rules: ["Niveau H4", "Bougie de rejet"] },
    ]);
    click('[data-edit-playbook="Cassure"]');
    expect((form().elements.namedItem("rules") as HTMLTextAreaElement).value).toBe("");
    (form().elements.namedItem("name") as HTMLInputElement).value = "retest";
    submit("#playbook-form");
    await vi.waitFor(() =>
      expect(document.querySelector(".toast.error")?.textContent).toBe("Un playbook porte déjà ce nom."),
    );
    (form().elements.namedItem("name") as HTMLInputElement).value = "Cassure H1";
    submit("#playbook-form");
    await vi.waitFor(() => expect(getState().workspace.trades[0]?.playbook).toBe("Cassure H1"));
    click('[data-remove-playbook="Cassure H1"]');
    expect(dialog().querySelector("#review-confirm")?.textContent).toContain(
      "Supprimer le playbook « Cassure H1 » ? 1 opération perd ce lien et ses règles cochées ; leur stratégie reste.",
    );
    click("#keep");
    expect(dialog().querySelector("#review-confirm")).toBeNull();
    expect(playbooksOf(getState().workspace)).toHaveLength(2);
    click('[data-remove-playbook="Cassure H1"]');
    click("#confirm-remove");
    await vi.waitFor(() => expect(playbooksOf(getState().workspace).map((p) => p.name)).toEqual(["Retest"]));
    expect(getState().workspace.trades[0]).not.toHaveProperty("playbook");
  });

  test("turns the typed strategies into playbooks in one step and says how many", async () => {
    start([
      makeTrade({ ticket: "1", strategy: "Retest" }),
      makeTrade({ ticket: "2", strategy: "retest" }),
      makeTrade({ ticket: "3", strategy: "Cassure" }),
    ]);
    openPlaybooks();
    expect(dialog().textContent).toContain(
      "3 opérations portent une stratégie tapée sans playbook : 2 playbooks seraient créés (un par stratégie).",
    );
    click("#convert-strategies");
    await vi.waitFor(() => expect(toast()).toBe("2 playbooks créés, 3 opérations liées."));
    expect(dialog().querySelector("#convert-strategies")).toBeNull();
  });

  test("mistakes: add, rename on the operations, remove after a confirmation", async () => {
    start([{ ...makeTrade({ ticket: "1" }), mistakes: ["Hors plan"] }]);
    openPlaybooks();
    const add = dialog().querySelector("#mistake-form") as HTMLFormElement;
    (add.elements.namedItem("mistake") as HTMLInputElement).value = "Trade sans stop";
    submit("#mistake-form");
    await vi.waitFor(() => expect(mistakesOf(getState().workspace)).toContain("Trade sans stop"));
    (dialog().querySelector('input[data-mistake="Hors plan"]') as HTMLInputElement).value =
      "Hors de mon plan";
    click('[data-rename-mistake="Hors plan"]');
    await vi.waitFor(() => expect(getState().workspace.trades[0]?.mistakes).toEqual(["Hors de mon plan"]));
    click('[data-remove-mistake="Hors de mon plan"]');
    expect(dialog().querySelector("#review-confirm")?.textContent).toContain(
      "Elle sera retirée de 1 opération.",
    );
    click("#confirm-remove");
    await vi.waitFor(() => expect(getState().workspace.trades[0]).not.toHaveProperty("mistakes"));
  });
});

describe("the day page", () => {
  test("shows the day's operations beside the page, and saves the page", async () => {
    start([
      makeTrade({ ticket: "1", net: 40, closedAt: "2026-01-05T10:15:00", symbol: "XAUUSD" }),
      makeTrade({ ticket: "2", net: -15, closedAt: "2026-01-05T09:00:00", side: "sell" }),
      makeTrade({ ticket: "3", net: 99, closedAt: "2026-01-06T09:00:00" }),
    ]);
    openDayPage("2026-01-05", { accounts: getState().workspace.accounts });
    expect(dialog().querySelector("h2")?.textContent).toBe("lundi 5 janvier 2026");
    expect(
      [...dialog().querySelectorAll(".day-operations tbody td:nth-child(2)")].map((c) => c.textContent),
    ).toEqual(["EURUSD", "XAUUSD"]);
    expect(dialog().querySelector(".day-total")?.textContent).toContain("2 lignes");
    const form = dialog().querySelector("#day-form") as HTMLFormElement;
    (form.elements.namedItem("plan") as HTMLTextAreaElement).value = "Attendre l’ouverture US";
    (form.elements.namedItem("mood") as HTMLSelectElement).value = "Bonne";
    (dialog().querySelector('input[name="day-tag"][value="sommeil"]') as HTMLInputElement).checked = true;
    const input = dialog().querySelector("#new-day-tag") as HTMLInputElement;
    input.value = "café";
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", cancelable: true }));
    expect(input.value).toBe("");
    submit("#day-form");
    await vi.waitFor(() => expect(toast()).toBe("Journée enregistrée sur cet appareil."));
    expect(dayPageOf(getState().workspace, "2026-01-05")).toEqual({
      plan: "Attendre l’ouverture US",
      review: "",
      mood: "Bonne",
      tags: ["sommeil", "café"],
    });
  });

  test("names the limit the day reached", () => {
    start([makeTrade({ ticket: "1", net: -500, closedAt: "2026-01-05T10:00:00" })]);
    markStorageReady({
      ...getState().workspace,
      accounts: [
        {
          ...(getState().workspace.accounts[0] as Account),
          limits: {
            dailyLoss: 500,
            maxDrawdown: null,
            drawdownMode: "static",
            profitTarget: null,
            minTradingDays: null,
          },
        },
      ],
    });
    openDayPage("2026-01-05", { accounts: getState().workspace.accounts });
    expect(dialog().querySelector(".notice.warning")?.textContent).toBe(
      "A : Limite de perte journalière atteinte ce jour-là.",
    );
  });
});

test("the journal's search lists the day pages that hold the text, each opening its page", async () => {
  start(
    [
      makeTrade({ ticket: "1", note: "rien" }),
      { ...makeTrade({ ticket: "2" }), playbook: "Cassure", mistakes: ["Stop déplacé"] },
    ],
    {
      days: { "2026-01-05": { plan: "Surveiller le retest", review: "", mood: "", tags: [] } },
    },
  );
  setView({ journalSearch: "RETEST" });
  const body = showInBody(journalView);
  expect(body.querySelector("#day-hits")?.textContent).toContain(
    "Journal du jour : 1 page contient « RETEST »",
  );
  (body.querySelector('#day-hits button[data-day-page="2026-01-05"]') as HTMLButtonElement).click();
  expect((dialog().querySelector('textarea[name="plan"]') as HTMLTextAreaElement).value).toBe(
    "Surveiller le retest",
  );
  expect(body.querySelectorAll(".journal-list tbody tr")).toHaveLength(0);
  // An operation is found by its playbook and by its mistakes.
  for (const search of ["cassure", "stop déplacé"]) {
    setView({ journalSearch: search });
    expect(
      [...body.querySelectorAll("button[data-trade]")].map((b) => (b as HTMLElement).dataset.trade),
    ).toEqual(["acc:position:2"]);
  }
  setView({ journalSearch: "absent" });
  expect(body.querySelector("#day-hits")?.hasAttribute("hidden")).toBe(true);
  setView({ journalSearch: "" });
});

test("the limits dialog refuses an unreadable amount and stores the limits", async () => {
  start([]);
  openAccountLimits("acc");
  const form = dialog().querySelector("#limits-form") as HTMLFormElement;
  const field = (name: string) => form.elements.namedItem(name) as HTMLInputElement;
  field("dailyLoss").value = "-5";
  submit("#limits-form");
  expect(document.querySelector(".toast.error")?.textContent).toBe(
    "« Perte journalière maximale » doit être un montant supérieur à 0, ou rester vide.",
  );
  field("dailyLoss").value = "500";
  field("maxDrawdown").value = "1 000";
  (form.elements.namedItem("drawdownMode") as HTMLSelectElement).value = "trailing";
  field("minTradingDays").value = "4";
  submit("#limits-form");
  await vi.waitFor(() => expect(toast()).toBe("Limites du compte enregistrées."));
  expect(getState().workspace.accounts[0]?.limits).toEqual({
    dailyLoss: 500,
    maxDrawdown: 1000,
    drawdownMode: "trailing",
    profitTarget: null,
    minTradingDays: 4,
  });
});

test("the results' limits panel: each limit against where the account stands, the days that reached one", () => {
  start(
    [
      makeTrade({ ticket: "1", net: 320, closedAt: "2026-01-05T10:00:00" }),
      makeTrade({ ticket: "2", net: -300, closedAt: "2026-01-06T09:30:00" }),
      makeTrade({ ticket: "3", net: -200, closedAt: "2026-01-06T14:00:00" }),
    ],
    {},
  );
  const account: Account = {
    ...(getState().workspace.accounts[0] as Account),
    limits: {
      dailyLoss: 500,
      maxDrawdown: 1000,
      drawdownMode: "static",
      profitTarget: 300,
      minTradingDays: 4,
    },
  };
  markStorageReady({ ...getState().workspace, accounts: [account] });
  const box = document.createElement("div");
  box.innerHTML = reviewPanelsHtml({ currency: "EUR", accounts: [account] }, getState());
  const rows = [...box.querySelectorAll("#limits-panel tbody tr")].map((r) =>
    [...r.querySelectorAll("td")].map((c) => c.textContent?.replace(/\s+/g, " ")),
  );
  const m = (v: number) => formatMoney(v, "EUR").replace(/\s+/g, " ");
  expect(rows).toEqual([
    ["Perte journalière maximale", m(500), `Pire journée : ${m(-500)}`, "Atteinte 1 fois"],
    ["Repli maximal (depuis le départ)", m(1000), `Plancher ${m(-1000)} · marge ${m(820)}`, "Respecté"],
    ["Objectif de profit", m(300), `Réalisé ${m(-180)}`, "Atteint le 05/01/2026"],
    ["Jours de trading minimum", "4", "2 jours tradés", "Encore 2 jours"],
  ]);
  expect(box.querySelector(".broken-days")?.textContent).toContain(
    "mardi 6 janvier 2026 · Limite de perte journalière atteinte",
  );
});
