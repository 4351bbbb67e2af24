// @vitest-environment happy-dom
// Results grouped by the normalised instrument, and the trader's corrections of the grouping:
// stored on the workspace, carried by backups, absent from older records.
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { correctionsOf } from "../../ui/analytics/instrument-groups";
import { analyticsView } from "../../ui/analytics/view";
import { backupText } from "../../ui/store/backup";
import { getState, markStorageReady } from "../../ui/store/state";
import { MSG_NOT_A_BACKUP, type Trade, validateWorkspace, workspaceProblem } from "../../ui/store/workspace";
import { figuresTimeline, periodFigures, updatedTimeline } from "../../ui/trades/figures";
import { computeStats } from "../../ui/trades/stats";
import { showInBody } from "./fixtures/show-view";
import { makeTrade, oneAccountWorkspace, setView } from "./fixtures/trades";

const trades: Trade[] = [
  makeTrade({ ticket: "1", symbol: "eurusd", net: 10, closedAt: "2026-01-05T10:00:00" }),
  makeTrade({ ticket: "2", symbol: "EURUSD.", net: 20, closedAt: "2026-01-05T11:00:00" }),
  makeTrade({ ticket: "3", symbol: "xauusdm", net: -5, closedAt: "2026-01-05T12:00:00" }),
  makeTrade({ ticket: "4", symbol: "GER40.cash", net: 7, closedAt: "2026-01-05T13:00:00" }),
  makeTrade({ ticket: "5", symbol: "DE40", net: 3, closedAt: "2026-01-05T14:00:00" }),
];
const account = [{ id: "acc", initialBalance: null }];
const bySymbol = (corrections?: Record<string, string>) =>
  [
    ...periodFigures(figuresTimeline(trades, account, undefined, corrections), 0, 5, "", "").stats.bySymbol,
  ].map(([key, s]) => [key, s.count, s.net]);

describe("grouping by instrument", () => {
  test("one instrument for the ways a symbol is written; a correction joins two others", () => {
    expect(bySymbol()).toEqual([
      ["EURUSD", 2, 30],
      ["XAUUSD", 1, -5],
      ["GER40.CASH", 1, 7],
      ["DE40", 1, 3],
    ]);
    expect(bySymbol({ "GER40.CASH": "DE40" })).toEqual([
      ["EURUSD", 2, 30],
      ["XAUUSD", 1, -5],
      ["DE40", 2, 10],
    ]);
    // The review's statistics of a file group the same way.
    expect([...computeStats(trades).bySymbol.keys()]).toEqual(["EURUSD", "XAUUSD", "GER40.CASH", "DE40"]);
  });

  test("a kept ordering is built again when the corrections change, kept when they do not", () => {
    const corrections = { "GER40.CASH": "DE40" };
    const timeline = figuresTimeline(trades, account, undefined, corrections);
    const noted = trades.map((t) => (t.ticket === "1" ? { ...t, note: "vu" } : t));
    expect(updatedTimeline(timeline, noted, account, corrections)).not.toBeNull();
    expect(updatedTimeline(timeline, noted, account, { "GER40.CASH": "GER40" })).toBeNull();
    expect(updatedTimeline(timeline, noted, account, undefined)).toBeNull();
  });

  test.each([
    ["absent", undefined, null],
    ["texts by symbol", { EURUSD: "EUR/USD" }, null],
    ["a number", { EURUSD: 5 }, MSG_NOT_A_BACKUP],
    ["a list", ["EURUSD"], MSG_NOT_A_BACKUP],
    ["a text", "EURUSD", MSG_NOT_A_BACKUP],
  ])("corrections %s: %s", (_name, corrections, problem) => {
    const workspace = { ...oneAccountWorkspace(trades), instrumentCorrections: corrections };
    if (corrections === undefined) delete workspace.instrumentCorrections;
    expect(workspaceProblem(workspace)).toBe(problem);
  });

  test("a backup carries the corrections back", () => {
    const workspace = { ...oneAccountWorkspace(trades), instrumentCorrections: { "GER40.CASH": "DE40" } };
    expect(validateWorkspace(JSON.parse(backupText(workspace))).instrumentCorrections).toEqual({
      "GER40.CASH": "DE40",
    });
  });
});

describe("the grouping dialog", () => {
  beforeEach(() => {
    setView({ periodFrom: "", periodTo: "", allOf: "" });
    document.body.innerHTML =
      '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
  });

  const contribution = (body: HTMLElement) =>
    [...body.querySelectorAll(".two-columns .panel:first-child tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].slice(0, 2).map((td) => td.textContent),
    );

  test("lists each report symbol with its instrument; a correction saved regroups the results; an empty field undoes it", async () => {
    markStorageReady(oneAccountWorkspace(trades));
    const body = showInBody(analyticsView);
    expect(contribution(body).map(([market]) => market)).toEqual(["EURUSD", "GER40.CASH", "DE40", "XAUUSD"]);
    (body.querySelector("#instrument-groups") as HTMLButtonElement).click();
    const dialog = document.querySelector("#dialog") as HTMLDialogElement;
    const fields = [...dialog.querySelectorAll<HTMLInputElement>("input[data-symbol]")];
    expect(fields.map((f) => [f.closest("tr")?.querySelector("td")?.textContent, f.value])).toEqual([
      ["DE40", "DE40"],
      ["eurusd", "EURUSD"],
      ["EURUSD.", "EURUSD"],
      ["GER40.cash", "GER40.CASH"],
      ["xauusdm", "XAUUSD"],
    ]);
    (fields[3] as HTMLInputElement).value = " de40 ";
    (dialog.querySelector("#save-instrument-groups") as HTMLButtonElement).click();
    await vi.waitFor(() =>
      expect(getState().workspace.instrumentCorrections).toEqual({ "GER40.CASH": "DE40" }),
    );
    await vi.waitFor(() => expect(contribution(body)).toContainEqual(["DE40", "2"]));
    // The journal keeps the report's own symbol.
    expect(getState().workspace.trades.find((t) => t.ticket === "4")?.symbol).toBe("GER40.cash");

    (body.querySelector("#instrument-groups") as HTMLButtonElement).click();
    const again = [...dialog.querySelectorAll<HTMLInputElement>("input[data-symbol]")];
    expect((again[3] as HTMLInputElement).value).toBe("DE40");
    (again[3] as HTMLInputElement).value = "";
    (dialog.querySelector("#save-instrument-groups") as HTMLButtonElement).click();
    await vi.waitFor(() => expect("instrumentCorrections" in getState().workspace).toBe(false));
  });

  test("only fields that differ from the automatic instrument become corrections", () => {
    const field = (symbol: string, automatic: string, value: string) => {
      const input = document.createElement("input");
      Object.assign(input.dataset, { symbol, automatic });
      input.value = value;
      return input;
    };
    expect(
      correctionsOf([
        field("EURUSD.", "EURUSD", "eurusd"),
        field("US30.CASH", "US30.CASH", "dj30"),
        field("X", "X", " "),
      ]),
    ).toEqual({ "US30.CASH": "DJ30" });
  });
});
