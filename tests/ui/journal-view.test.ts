// @vitest-environment happy-dom
import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { journalTimeline, periodRange, selectRows } from "../../ui/journal/listing";
import { type JournalKind, accountPeriodTrades } from "../../ui/trades/period";
import { FIRST_SCREEN_ROWS, journalView, shownTrades } from "../../ui/journal/view";
import { leaveShownView, showInBody } from "./fixtures/show-view";
import { getState, markStorageReady } from "../../ui/store/state";
import type { Trade, Workspace } from "../../ui/store/workspace";
import { commitWorkspace, makeTrade, setView } from "./fixtures/trades";

const ACC = "acc";

function workspace(trades: Trade[], accounts = [{ id: ACC }]): Workspace {
  return {
    version: 1,
    accounts: accounts.map((a) => ({
      id: a.id,
      name: "Compte <b>",
      broker: "",
      currency: "EUR",
      type: "demo",
      initialBalance: null,
    })),
    trades,
    imports: [],
    selectedAccount: accounts[0]?.id ?? "",
    checklist: {},
  };
}

function mount(ws: Workspace): HTMLElement {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
  markStorageReady(ws);
  return showInBody(journalView);
}

const rowCount = () => document.querySelectorAll("#page-body tbody tr").length;
const countText = () => document.querySelector(".journal-toolbar .muted")?.textContent;

beforeEach(() => {
  setView({ periodFrom: "", periodTo: "", journalSearch: "", journalKind: "all" });
});
afterEach(() => vi.useRealTimers());

describe("journal list", () => {
  test("301 shown trades: 300 rows, the full count, the cap line", () => {
    const trades = Array.from({ length: 301 }, (_, i) =>
      makeTrade({ ticket: String(i), closedAt: `2026-01-05T10:${String(i % 60).padStart(2, "0")}:00` }),
    );
    vi.useFakeTimers();
    mount(workspace(trades));
    // The first screen at once, the other rows after that frame, in order.
    expect(rowCount()).toBe(FIRST_SCREEN_ROWS);
    vi.runAllTimers();
    expect(rowCount()).toBe(300);
    const shownTickets = [...document.querySelectorAll("#page-body tbody td:nth-child(2) small")].map((e) =>
      e.textContent?.slice(1),
    );
    expect(shownTickets).toEqual(
      shownTrades(trades, "all", "")
        .slice(0, 300)
        .map((t) => t.ticket),
    );
    expect(countText()).toBe("301 lignes");
    expect(document.getElementById("page-body")?.textContent).toContain(
      "300 lignes affichées. Utilise la recherche ou une période plus courte ; l’export comprend toutes les lignes filtrées.",
    );
    expect(shownTrades(trades, "all", "")).toHaveLength(301);
  });

  test("a list replaced before its later rows are added is left alone", () => {
    vi.useFakeTimers();
    const trades = Array.from({ length: 40 }, (_, i) =>
      makeTrade({
        ticket: String(i),
        kind: i % 2 ? "entry" : "close",
        closedAt: `2026-01-05T10:${String(i).padStart(2, "0")}:00`,
      }),
    );
    mount(workspace(trades));
    const first = document.querySelector("#page-body tbody") as Element;
    const kind = document.getElementById("journal-kind") as HTMLSelectElement;
    kind.value = "entry";
    kind.dispatchEvent(new Event("change"));
    vi.runAllTimers();
    expect(first.querySelectorAll("tr")).toHaveLength(FIRST_SCREEN_ROWS);
    expect(rowCount()).toBe(20);
    // The list the trader just used stays in place.
    expect(document.getElementById("journal-kind")).toBe(kind);
  });

  test("latest first, equal times in workspace order; badges, lots and net classes", () => {
    const body = mount(
      workspace([
        makeTrade({ ticket: "1", closedAt: "2026-01-05T10:00:00", net: 5 }),
        makeTrade({ ticket: "2", closedAt: "2026-01-06T10:00:00", side: "sell", net: -3 }),
        makeTrade({ ticket: "3", closedAt: "2026-01-05T10:00:00", kind: "entry", net: 0 }),
        makeTrade({ ticket: "4", closedAt: "2026-01-04T10:00:00", kind: "cash", net: 100 }),
      ]),
    );
    const rows = [...body.querySelectorAll("tbody tr")];
    expect(rows.map((r) => r.querySelector("small")?.textContent)).toEqual(["#2", "#1", "#3", "#4"]);
    expect(rows.map((r) => r.querySelector(".badge")?.textContent)).toEqual([
      "Vente clôturée",
      "Achat clôturé",
      "Entrée",
      "Fonds",
    ]);
    expect(rows.map((r) => r.querySelector(".badge")?.className)).toEqual([
      "badge neutral",
      "badge positive",
      "badge positive",
      "badge neutral",
    ]);
    expect(rows.map((r) => r.querySelectorAll("td")[4]?.className)).toEqual([
      "numeric negative",
      "numeric positive",
      "numeric",
      "numeric",
    ]);
    expect(rows[3]?.querySelectorAll("td")[3]?.textContent).toBe("—");
    expect(rows[0]?.querySelector(".mono")?.textContent).toBe("2026-01-06 10:00:00");
  });

  test("a close's stop and target show under its badge, as text; none where the report gives none", () => {
    const body = mount(
      workspace([
        { ...makeTrade({ ticket: "1", stopLoss: 1.095 }), takeProfit: 1.12 },
        { ...makeTrade({ ticket: "2", closedAt: "2026-01-04T10:00:00" }), takeProfit: 1.2 },
        makeTrade({ ticket: "3", closedAt: "2026-01-03T10:00:00" }),
      ]),
    );
    expect(
      [...body.querySelectorAll("tbody tr")].map((r) => r.querySelectorAll("td")[2]?.textContent),
    ).toEqual(["Achat clôturéS/L 1,095 · T/P 1,12", "Achat clôturéT/P 1,2", "Achat clôturé"]);
  });

  test("search matches symbol, ticket, strategy and note in any case; kind filters", () => {
    const trades = [
      makeTrade({ ticket: "1001", symbol: "EURUSD" }),
      makeTrade({ ticket: "1002", symbol: "GBPUSD", note: "pensé à eur" }),
      makeTrade({ ticket: "1003", symbol: "XAUUSD", strategy: "Breakout" }),
      makeTrade({ ticket: "1004", symbol: "XAUUSD", kind: "cash" }),
    ];
    const tickets = (kind: "all" | "cash", search: string) =>
      shownTrades(trades, kind, search).map((t) => t.ticket);
    expect(tickets("all", "EUR")).toEqual(["1001", "1002"]);
    expect(tickets("all", "003")).toEqual(["1003"]);
    expect(tickets("all", "breakOUT")).toEqual(["1003"]);
    expect(tickets("cash", "xau")).toEqual(["1004"]);
  });

  test("typed search redraws the list after 300 ms, the field left as typed; leaving first keeps the text", () => {
    vi.useFakeTimers();
    mount(
      workspace([makeTrade({ ticket: "1", symbol: "EURUSD" }), makeTrade({ ticket: "2", symbol: "GBPUSD" })]),
    );
    const input = document.getElementById("journal-search") as HTMLInputElement;
    input.focus();
    input.value = "gbp";
    input.setSelectionRange(2, 2);
    input.dispatchEvent(new Event("input"));
    vi.advanceTimersByTime(299);
    expect(countText()).toBe("2 lignes");
    vi.advanceTimersByTime(1);
    expect(countText()).toBe("1 ligne");
    expect(document.getElementById("journal-search")).toBe(input);
    expect([document.activeElement, input.selectionStart]).toEqual([input, 2]);

    input.value = "";
    input.dispatchEvent(new Event("input"));
    leaveShownView();
    vi.advanceTimersByTime(500);
    expect(countText()).toBe("1 ligne");
    expect(getState().view.journalSearch).toBe("");
  });

  test("empty states and the no-account state", () => {
    mount(workspace([], []));
    expect(document.querySelector(".empty-state h3")?.textContent).toBe("Commence par ajouter ton compte");
    mount(workspace([]));
    expect(document.querySelector(".empty-state h3")?.textContent).toBe("Ton journal commence ici");
    setView({ journalSearch: "zzz" });
    mount(workspace([makeTrade({ ticket: "1" })]));
    expect(document.querySelector(".empty-state h3")?.textContent).toBe("Aucun résultat pour ces filtres");
  });
});

describe("period", () => {
  test("a trade at 23:59:59 on the last day is inside; other accounts are not", () => {
    markStorageReady(
      workspace(
        [
          makeTrade({ ticket: "1", closedAt: "2026-01-05T23:59:59" }),
          makeTrade({ ticket: "2", closedAt: "2026-01-06T00:00:00" }),
          makeTrade({ ticket: "3", closedAt: "2026-01-04T23:59:59" }),
          makeTrade({ ticket: "4", closedAt: "2026-01-05T12:00:00", accountId: "other" }),
        ],
        [{ id: ACC }, { id: "other" }],
      ),
    );
    setView({ periodFrom: "2026-01-05", periodTo: "2026-01-05" });
    expect(accountPeriodTrades().map((t) => t.ticket)).toEqual(["1"]);
  });

  test("an end before the start shows the toast and keeps the list as it was", () => {
    mount(workspace([makeTrade({ ticket: "1", closedAt: "2026-01-05T10:00:00" })]));
    const from = document.getElementById("date-from") as HTMLInputElement;
    from.value = "2026-01-06";
    from.dispatchEvent(new Event("change"));
    const to = document.getElementById("date-to") as HTMLInputElement;
    to.value = "2026-01-05";
    to.dispatchEvent(new Event("change"));
    expect(document.querySelector(".toast.error")?.textContent).toBe(
      "La fin de période doit suivre son début.",
    );
    expect(getState().view.periodTo).toBe("2026-01-05");
    expect(rowCount()).toBe(0); // drawn once, for the start alone (2026-01-06 onwards), then left as it was
    expect(document.getElementById("date-to")).toBe(to);
  });

  test("with no account selected, the list shows a placeholder and choosing the first account commits it", async () => {
    mount({ ...workspace([makeTrade({ ticket: "1" })], [{ id: ACC }, { id: "b" }]), selectedAccount: "" });
    const select = document.getElementById("account-switch") as HTMLSelectElement;
    expect(select.selectedOptions[0]?.textContent).toBe("Choisis un compte");
    select.value = ACC;
    select.dispatchEvent(new Event("change"));
    await vi.waitFor(() => expect(getState().workspace.selectedAccount).toBe(ACC));
    await vi.waitFor(() => expect(rowCount()).toBe(1));
    expect((document.getElementById("account-switch") as HTMLSelectElement).value).toBe(ACC);
  });

  test("the account list reads name, currency and type; choosing one commits it", async () => {
    const ws = workspace([makeTrade({ ticket: "1" })], [{ id: ACC }, { id: "b" }]);
    ws.accounts[1] = { ...ws.accounts[1]!, type: "prop", name: "Défi", currency: "USD" };
    ws.accounts[0] = { ...ws.accounts[0]!, type: "real" };
    mount(ws);
    const select = document.getElementById("account-switch") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual([
      "Compte <b> · EUR",
      "Défi · USD · Prop firm",
    ]);
    select.value = "b";
    select.dispatchEvent(new Event("change"));
    await vi.waitFor(() => expect(getState().workspace.selectedAccount).toBe("b"));
    await vi.waitFor(() =>
      expect(document.querySelector(".empty-state h3")?.textContent).toBe("Ton journal commence ici"),
    );
  });
});

describe("redraws", () => {
  test("a committed workspace redraws the rows with its data; an unchanged redraw keeps one detail handler", async () => {
    mount(workspace([makeTrade({ ticket: "1", note: "Avant" }), makeTrade({ ticket: "2" })]));
    const notes = () =>
      [...document.querySelectorAll("#page-body tbody .note-cell small")].map((e) => e.textContent);
    expect(notes()).toEqual(["Avant", "Ajoute ton retour sur cette opération."]);
    (document.getElementById("reset-dates") as HTMLButtonElement).click();
    expect(notes()).toEqual(["Avant", "Ajoute ton retour sur cette opération."]);
    expect(countText()).toBe("2 lignes");
    const opened = vi.spyOn(HTMLDialogElement.prototype, "showModal").mockImplementation(() => {});
    (document.querySelector('#page-body button[data-trade="acc:position:1"]') as HTMLButtonElement).click();
    expect(opened).toHaveBeenCalledTimes(1);
    opened.mockRestore();

    const next = {
      ...getState().workspace,
      trades: [makeTrade({ ticket: "1", note: "Après" }), makeTrade({ ticket: "3", net: -4 })],
    };
    await commitWorkspace(next);
    (document.getElementById("reset-dates") as HTMLButtonElement).click();
    expect(notes()).toEqual(["Après", "Ajoute ton retour sur cette opération."]);
    expect([...document.querySelectorAll("#page-body tbody small")].map((e) => e.textContent)).toContain(
      "#3",
    );
  });
});

describe("listing order and filters", () => {
  // Shuffled times with ties, kinds and notes; the second list also holds a time in a form that
  // is not normalised, which the ordering handles on another path.
  const list = (oddTime: boolean) =>
    Array.from({ length: 60 }, (_, i) =>
      makeTrade({
        ticket: String(i),
        kind: i % 5 === 0 ? "entry" : i % 7 === 0 ? "cash" : "close",
        note: i % 4 === 0 ? "Retest EUR" : "",
        closedAt:
          oddTime && i === 13
            ? "2026-01-04 08:00:00"
            : `2026-01-${String(1 + ((i * 7) % 9)).padStart(2, "0")}T1${i % 3}:00:00`,
      }),
    );
  // The rule itself: filter, then a stable sort, latest first.
  const reference = (trades: Trade[], from: string, to: string, kind: JournalKind, search: string) =>
    trades
      .filter(
        (t) =>
          (from === "" || t.closedAt.slice(0, 10) >= from) && (to === "" || t.closedAt.slice(0, 10) <= to),
      )
      .filter((t) => kind === "all" || t.kind === kind)
      .filter((t) =>
        `${t.symbol} ${t.ticket} ${t.strategy} ${t.note}`.toLowerCase().includes(search.toLowerCase()),
      )
      .sort((a, b) => (a.closedAt === b.closedAt ? 0 : a.closedAt < b.closedAt ? 1 : -1));

  test("a copy with a new note reuses the order; a copy with another date or kind is ordered again", () => {
    const before = journalTimeline(list(false));
    const noted = structuredClone(list(false));
    (noted[3] as Trade).note = "Nouvelle note";
    const redated = structuredClone(list(false));
    (redated[3] as Trade).closedAt = "2026-01-20T10:00:00";
    const rekinded = structuredClone(list(false));
    (rekinded[3] as Trade).kind = "cash";
    for (const copy of [noted, redated, rekinded]) {
      const reused = journalTimeline(copy, before);
      const fresh = journalTimeline(copy);
      expect(reused.rows).toEqual(fresh.rows);
      expect(reused.rows.every((row) => copy.includes(row))).toBe(true);
      expect(selectRows(reused, 0, copy.length, "cash", "", 300).count).toBe(
        selectRows(fresh, 0, copy.length, "cash", "", 300).count,
      );
    }
    expect(
      selectRows(journalTimeline(noted, before), 0, noted.length, "all", "nouvelle", 300).rows.map(
        (t) => t.ticket,
      ),
    ).toEqual(["3"]);
  });

  test.each([
    ["whole history", "", "", "all", "", 300],
    ["cap below the list", "", "", "all", "", 7],
    ["kind and cap", "", "", "close", "", 5],
    ["bounded period", "2026-01-03", "2026-01-06", "all", "", 300],
    ["open start", "", "2026-01-04", "entry", "", 300],
    ["open end with search", "2026-01-05", "", "all", "eur", 300],
    ["search and kind, cap of one", "", "", "close", "RETEST", 1],
    ["period after the last trade", "2026-02-01", "", "all", "", 300],
    ["start after end", "2026-01-06", "2026-01-05", "all", "", 300],
  ] as const)("%s: the rows, their order and the count", (_name, from, to, kind, search, cap) => {
    for (const trades of [list(false), list(true)]) {
      const timeline = journalTimeline(trades);
      const [lo, hi] = periodRange(timeline, from, to);
      const shown = selectRows(timeline, lo, hi, kind, search, cap);
      const expected = reference(trades, from, to, kind, search);
      expect(shown.count).toBe(expected.length);
      expect(shown.rows.map((t) => t.ticket)).toEqual(expected.slice(0, cap).map((t) => t.ticket));
    }
  });
});
