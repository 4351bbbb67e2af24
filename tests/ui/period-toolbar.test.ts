// @vitest-environment happy-dom
import { beforeEach, describe, expect, test } from "vitest";
import { accountBounds, dateBounds } from "../../ui/trades/period";
import { periodToolbarHtml } from "../../ui/shell/period-toolbar";
import { markStorageReady } from "../../ui/store/state";
import type { Trade } from "../../ui/store/workspace";
import { makeTrade, oneAccountWorkspace, setView } from "./fixtures/trades";

function toolbar(trades: Trade[], from = "", to = ""): HTMLElement {
  markStorageReady(oneAccountWorkspace(trades));
  setView({ periodFrom: from, periodTo: to });
  document.body.innerHTML = periodToolbarHtml(accountBounds());
  return document.body;
}

const trades = [
  makeTrade({ ticket: "2", closedAt: "2026-02-03T10:00:00" }),
  makeTrade({ ticket: "1", kind: "cash", closedAt: "2025-11-20T08:00:00" }),
  makeTrade({ ticket: "3", closedAt: "2026-01-10T10:00:00" }),
  makeTrade({ ticket: "4", accountId: "other", closedAt: "2027-01-01T10:00:00" }),
];

describe("period toolbar", () => {
  beforeEach(() => setView({ periodFrom: "", periodTo: "" }));

  test.each([
    // An open bound reads the first or last date of the account's operations, never an empty field.
    ["all history", "", "", ["2025-11-20", "2026-02-03"], [true, true], "true"],
    ["from a date", "2026-01-01", "", ["2026-01-01", "2026-02-03"], [false, true], "false"],
    ["up to a date", "", "2026-01-31", ["2025-11-20", "2026-01-31"], [true, false], "false"],
    ["both dates", "2026-01-01", "2026-01-31", ["2026-01-01", "2026-01-31"], [false, false], "false"],
    // A chosen bound beyond the operations: the open one takes its date rather than read before it.
    ["from after the last operation", "2026-03-01", "", ["2026-03-01", "2026-03-01"], [false, true], "false"],
    ["up to before the first operation", "", "2025-10-01", ["2025-10-01", "2025-10-01"], [true, false], "false"],
  ])("%s", (_name, from, to, values, open, pressed) => {
    const body = toolbar(trades, from, to);
    const fields = [body.querySelector("#date-from"), body.querySelector("#date-to")] as HTMLInputElement[];
    expect(fields.map((f) => f.value)).toEqual(values);
    expect(fields.map((f) => f.title !== "")).toEqual(open);
    expect(body.querySelector("#reset-dates")?.getAttribute("aria-pressed")).toBe(pressed);
  });

  test("an account without operations has no period to choose", () => {
    const body = toolbar([makeTrade({ ticket: "1", accountId: "other" })]);
    expect(body.querySelector("#account-switch")).not.toBeNull();
    expect(body.querySelector("#date-from, #date-to, #reset-dates")).toBeNull();
  });

  test("bounds skip times without a readable date", () => {
    expect(dateBounds(["05/01/2026 10:00", "2026-01-05T10:00:00", "", "2025-12-31T23:59:59"])).toEqual({ first: "2025-12-31", last: "2026-01-05" });
    expect(dateBounds(["bad"])).toEqual({ first: "", last: "" });
  });
});
