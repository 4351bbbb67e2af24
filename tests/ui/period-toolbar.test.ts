// @vitest-environment happy-dom
import { beforeEach, describe, expect, test } from "vitest";
import type { DateField } from "../../ui/shell/date-field";
import { displayValue } from "../../ui/shell/date-text";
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
    // An open bound is an empty field whose calendar opens on the month of the first or last
    // operation and whose hint names that day.
    [
      "all history",
      "",
      "",
      ["", ""],
      ["2025-11", "2026-02"],
      ["Première opération : 20/11/2025", "Dernière opération : 03/02/2026"],
      "true",
    ],
    [
      "from a date",
      "2026-01-01",
      "",
      ["2026-01-01", ""],
      [null, "2026-02"],
      ["", "Dernière opération : 03/02/2026"],
      "false",
    ],
    [
      "up to a date",
      "",
      "2026-01-31",
      ["", "2026-01-31"],
      ["2025-11", null],
      ["Première opération : 20/11/2025", ""],
      "false",
    ],
    ["both dates", "2026-01-01", "2026-01-31", ["2026-01-01", "2026-01-31"], [null, null], ["", ""], "false"],
    // A chosen bound beyond the operations: the open one takes its date rather than read before it.
    [
      "from after the last operation",
      "2026-03-01",
      "",
      ["2026-03-01", ""],
      [null, "2026-03"],
      ["", "Dernière opération : 01/03/2026"],
      "false",
    ],
    [
      "up to before the first operation",
      "",
      "2025-10-01",
      ["", "2025-10-01"],
      ["2025-10", null],
      ["Première opération : 01/10/2025", ""],
      "false",
    ],
  ])("%s", (_name, from, to, values, months, hints, pressed) => {
    const body = toolbar(trades, from, to);
    const fields = [body.querySelector("#date-from"), body.querySelector("#date-to")] as DateField[];
    expect(fields.map((f) => f.value)).toEqual(values);
    expect(fields.map((f) => f.input?.value)).toEqual(values.map((v) => displayValue(v, "date")));
    expect(fields.map((f) => f.getAttribute("open-month"))).toEqual(months);
    expect(fields.map((f) => f.input?.title)).toEqual(hints);
    expect(body.querySelector("#reset-dates")?.getAttribute("aria-pressed")).toBe(pressed);
  });

  test("an account without operations has no period to choose", () => {
    const body = toolbar([makeTrade({ ticket: "1", accountId: "other" })]);
    expect(body.querySelector("#account-switch")).not.toBeNull();
    expect(body.querySelector("#date-from, #date-to, #reset-dates")).toBeNull();
  });

  test("bounds skip times without a readable date", () => {
    expect(dateBounds(["05/01/2026 10:00", "2026-01-05T10:00:00", "", "2025-12-31T23:59:59"])).toEqual({
      first: "2025-12-31",
      last: "2026-01-05",
    });
    expect(dateBounds(["bad"])).toEqual({ first: "", last: "" });
  });
});
