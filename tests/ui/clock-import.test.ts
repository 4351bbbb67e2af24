// The server clock of an import: what a report tells, and the refusal of a second clock.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { headText } from "../../ui/journal/report-currency";
import { msgOtherClock } from "../../ui/journal/review-clock";
import { importInClock, setServerClock } from "../../ui/store/server-clock";
import { type Edit, type State, initialView } from "../../ui/store/state";
import type { Workspace } from "../../ui/store/workspace";
import { NEW_YORK_SERVER } from "../../ui/trades/clock";
import { lastTimeOf, reportClockHint } from "../../ui/trades/clock-hint";
import { makeAccount, makeTrade } from "./fixtures/trades";
import { HAVE_REPORTS, REPORTS_DIR } from "./genuine-reports";

const mt5Head = (date: string) =>
  `<tr><td>Company:</td><td><b>MetaQuotes Ltd.</b></td></tr><tr><td>Date:</td><td><b>${date}</b></td></tr>`;

describe("the server clock a report tells", () => {
  test.each<[string, string, string, string, string | null]>([
    ["a header in UTC+0", "<th>Heure (UTC+0)</th>", "2026-01-15T10:00:00", "Europe/Paris", "UTC"],
    ["a header in GMT+3", "Times in GMT+3", "2026-01-15T10:00:00", "Europe/Paris", "Etc/GMT-3"],
    ["a half-hour offset is no whole-hour clock", "UTC+05:30", "2026-01-15T10:00:00", "UTC", null],
    // Made in Paris (UTC+1) at 09:07, last deal 10:05 on the server: UTC+2 in January.
    [
      "MT5 made just after the last deal, winter",
      mt5Head("2026.01.15 09:07"),
      "2026-01-15T10:05:00",
      "Europe/Paris",
      NEW_YORK_SERVER,
    ],
    // Same in July: UTC+3, which New York's summer time gives too.
    [
      "MT5 made just after the last deal, summer",
      mt5Head("2026.07.15 09:07"),
      "2026-07-15T10:05:00",
      "Europe/Paris",
      NEW_YORK_SERVER,
    ],
    // UTC+3 in January is not New York's clock: the all-year one.
    [
      "MT5 on UTC+3 in winter",
      mt5Head("2026.01.15 09:07"),
      "2026-01-15T11:05:00",
      "Europe/Paris",
      "Etc/GMT-3",
    ],
    [
      "MT5 on Paris's own clock",
      mt5Head("2026.07.15 09:07"),
      "2026-07-15T09:06:30",
      "Europe/Paris",
      "Europe/Paris",
    ],
    [
      "MT5 on an unusual offset",
      mt5Head("2026.01.15 09:07"),
      "2026-01-15T13:05:00",
      "Europe/Paris",
      "Etc/GMT-5",
    ],
    [
      "MT5 made hours after its last deal",
      mt5Head("2026.01.15 16:52"),
      "2026-01-15T10:05:00",
      "Europe/Paris",
      null,
    ],
    ["no date line", "<td>Name:</td><td>Bob</td>", "2026-01-15T10:05:00", "Europe/Paris", null],
    ["no readable last time", mt5Head("2026.01.15 09:07"), "", "Europe/Paris", null],
  ])("%s", (_name, head, last, desktop, clock) => {
    expect(reportClockHint(head, last, desktop)).toBe(clock);
  });

  test("the latest readable time of a report's rows", () => {
    const trades = [
      makeTrade({ ticket: "1", closedAt: "2026-01-15T10:05:00" }),
      makeTrade({ ticket: "2", closedAt: "2026.01.16 10:05" }),
      makeTrade({ ticket: "3", closedAt: "2026-01-14T23:00:00" }),
    ];
    expect(lastTimeOf(trades)).toBe("2026-01-15T10:05:00");
  });

  test.skipIf(!HAVE_REPORTS).each([
    // Made in China (UTC+8) a minute after its last deal on MetaQuotes' demo server (UTC+3, August).
    ["mihawk2016__RMQAnalystic__MT5Trade5.html", "2016-08-09T06:22:04", "Asia/Shanghai", NEW_YORK_SERVER],
    // Made in Bulgaria a minute after its last deal: the same clock as the desktop's, UTC+3.
    [
      "PopovMP__mt-report-parser__ReportHistory-5014131788.html",
      "2023-08-21T09:06:00",
      "Europe/Sofia",
      NEW_YORK_SERVER,
    ],
    // Made hours after its last deal: it does not tell.
    [
      "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html",
      "2025-06-06T01:10:33",
      "UTC",
      null,
    ],
  ])("genuine report %s", async (file, last, desktop, clock) => {
    const head = await headText(new Blob([readFileSync(resolve(REPORTS_DIR, file))]));
    expect(reportClockHint(head, last, desktop)).toBe(clock);
  });
});

describe("an import in a server clock", () => {
  const state = (workspace: Partial<Workspace>): State => ({
    workspace: {
      version: 1,
      accounts: [makeAccount("acc")],
      trades: [],
      imports: [],
      selectedAccount: "acc",
      checklist: {},
      ...workspace,
    },
    view: initialView(),
  });
  const importing: Edit = {
    name: "applyImport",
    apply: (s) => ({
      ...s,
      workspace: { ...s.workspace, trades: [...s.workspace.trades, makeTrade({ ticket: "new" })] },
    }),
  };
  const message = (known: string) => msgOtherClock("acc", known, "UTC");

  test("gives an account without a clock the import's", () => {
    const after = importInClock(importing, "acc", "UTC", message).apply(state({}));
    expect(after.workspace.accounts[0]?.serverClock).toBe("UTC");
    expect(after.workspace.trades.map((t) => t.ticket)).toEqual(["new"]);
  });

  test("refuses a second clock on an account that holds imported operations", () => {
    const held = setServerClock("acc", NEW_YORK_SERVER).apply(
      state({ trades: [makeTrade({ ticket: "old" })] }),
    );
    expect(() => importInClock(importing, "acc", "UTC", message).apply(held)).toThrow(
      "Le compte « acc » contient déjà des opérations à l’heure du serveur « GMT+2 / GMT+3 (heure d’été de New York) » : un rapport à l’heure « GMT (UTC) » ne peut pas s’y ajouter.",
    );
    // The same clock, or none chosen, imports as usual.
    expect(
      importInClock(importing, "acc", NEW_YORK_SERVER, message).apply(held).workspace.trades,
    ).toHaveLength(2);
    expect(importInClock(importing, "acc", "", message).apply(held).workspace.accounts[0]?.serverClock).toBe(
      NEW_YORK_SERVER,
    );
  });

  test("lets an account without operations change its clock with its first import", () => {
    const empty = setServerClock("acc", NEW_YORK_SERVER).apply(state({}));
    expect(
      importInClock(importing, "acc", "UTC", message).apply(empty).workspace.accounts[0]?.serverClock,
    ).toBe("UTC");
  });

  test("setting a clock rewrites no time, and an unknown zone is refused", () => {
    const before = state({ trades: [makeTrade({ ticket: "old" })] });
    const after = setServerClock("acc", "Asia/Tokyo").apply(before);
    expect(after.workspace.trades).toBe(before.workspace.trades);
    expect(setServerClock("acc", "").apply(after).workspace.accounts[0]).not.toHaveProperty("serverClock");
    expect(() => setServerClock("acc", "Asia/Tokio").apply(before)).toThrow("Ce fuseau horaire est inconnu.");
  });
});
