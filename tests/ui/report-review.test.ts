// @vitest-environment happy-dom
// The reconciliation in the import review: its sentence in the account's money, and its outcome
// kept on the import record, which old backups without it still restore around.
import "fake-indexeddb/auto";
import { beforeEach, expect, test, vi } from "vitest";
import { parseReport } from "../../ui/import/report";
import { openImportReview } from "../../ui/journal/review";
import { countLabel, formatMoney } from "../../ui/shell/helpers";
import { getState, markStorageReady } from "../../ui/store/state";
import { type Workspace, validateWorkspace } from "../../ui/store/workspace";
import { makeTrade } from "./fixtures/trades";

const ACCOUNT = {
  id: "acc",
  name: "Réel",
  broker: "",
  currency: "EUR",
  type: "real",
  initialBalance: null,
} as const;

function workspace(): Workspace {
  return {
    version: 1,
    accounts: [{ ...ACCOUNT }],
    trades: [],
    imports: [],
    selectedAccount: "acc",
    checklist: {},
  };
}

// A closed-positions statement whose totals row prints 100.00 while its rows give 97.50.
const STATEMENT =
  "<html><table><tr><td>Ticket</td><td>Open Time</td><td>Type</td><td>Size</td><td>Item</td><td>Price</td><td>S / L</td>" +
  "<td>T / P</td><td>Close Time</td><td>Price</td><td>Commission</td><td>Taxes</td><td>Swap</td><td>Profit</td></tr>" +
  "<tr><td>1</td><td>2026.01.05 09:00</td><td>buy</td><td>1.00</td><td>eurusd</td><td>1.1</td><td>0</td><td>0</td>" +
  "<td>2026.01.05 10:00</td><td>1.2</td><td>-2.50</td><td>0.00</td><td>0.00</td><td>100.00</td></tr>" +
  '<tr><td colspan="10"></td><td>0.00</td><td>0.00</td><td>0.00</td><td>100.00</td></tr></table></html>';

const dialog = () => document.getElementById("dialog") as HTMLDialogElement;

beforeEach(() => {
  document.body.innerHTML =
    '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div><dialog id="dialog"></dialog>';
});

test("a report that differs from its totals is said so, and the outcome is kept on the import", async () => {
  markStorageReady(workspace());
  const result = parseReport(STATEMENT, "acc", "Statement.htm");
  expect(result.reconciliation).toEqual({ outcome: "differ", printed: 100, read: 97.5 });
  openImportReview(result, "Statement.htm", "acc");
  const notice = dialog().querySelector("#import-reconciliation");
  expect(notice?.classList.contains("warning")).toBe(true);
  expect(notice?.textContent).toBe(
    `Le rapport annonce ${formatMoney(100, "EUR")}, l'import lit ${formatMoney(97.5, "EUR")} (écart ${formatMoney(-2.5, "EUR")}). Le fichier est peut-être tronqué ou modifié.`,
  );
  (dialog().querySelector("#confirm-import") as HTMLButtonElement).click();
  await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(1));
  expect(getState().workspace.imports[0]?.reconciliation).toEqual({
    outcome: "differ",
    printed: 100,
    read: 97.5,
  });
  // The record goes through a backup and back.
  const restored = validateWorkspace(JSON.parse(JSON.stringify(getState().workspace)));
  expect(restored.imports[0]?.reconciliation).toEqual({ outcome: "differ", printed: 100, read: 97.5 });
});

test("an agreeing report is said to be found to the cent; an older record without the outcome restores", () => {
  markStorageReady(workspace());
  const agreeing = STATEMENT.replace("<td>-2.50</td>", "<td>0.00</td>");
  openImportReview(parseReport(agreeing, "acc", "Statement.htm"), "Statement.htm", "acc");
  const notice = dialog().querySelector("#import-reconciliation");
  expect(notice?.classList.contains("warning")).toBe(false);
  expect(notice?.textContent).toBe(
    `Rapprochement : le total du rapport (${formatMoney(100, "EUR")}) est retrouvé au centime.`,
  );
  const old = {
    ...workspace(),
    imports: [
      {
        id: "i",
        accountId: "acc",
        file: "a.htm",
        at: "2026-01-05T10:00:00.000Z",
        added: 1,
        duplicates: 0,
        conflicts: 0,
        rejected: 0,
        warnings: [],
      },
    ],
  };
  expect(validateWorkspace(old).imports[0]).toEqual(old.imports[0]);
});

test("a report without any printed total is a warning, kept on the record; other agreeing figures are named", async () => {
  markStorageReady(workspace());
  const bare = STATEMENT.replace(/<tr><td colspan="10">.*<\/tr>/, "");
  openImportReview(parseReport(bare, "acc", "Statement.htm"), "Statement.htm", "acc");
  expect(dialog().querySelector("#import-reconciliation")?.classList.contains("warning")).toBe(true);
  (dialog().querySelector("#confirm-import") as HTMLButtonElement).click();
  await vi.waitFor(() => expect(getState().workspace.imports).toHaveLength(1));
  expect(getState().workspace.imports[0]?.reconciliation?.outcome).toBe("missing");

  const summary =
    '<tr><td colspan="3">Deposit/Withdrawal:</td><td>0.00</td><td>Credit Facility:</td><td>0.00</td></tr>' +
    '<tr><td colspan="3">Closed Trade P/L:</td><td>97.50</td></tr><tr><td>Total Trades:</td><td>1</td></tr>';
  // The totals row's swap cell made to carry the commission, so that its total agrees (97,50).
  const agreeing = STATEMENT.replace(
    "<td>0.00</td><td>100.00</td></tr></table>",
    `<td>-2.50</td><td>100.00</td></tr>${summary}</table>`,
  );
  openImportReview(parseReport(agreeing, "acc", "Statement.htm"), "Statement.htm", "acc");
  expect(dialog().querySelector("#import-reconciliation-also")?.textContent).toBe(
    "Concordent aussi : les dépôts et retraits et le nombre de transactions clôturées.",
  );
});

test("a large import's review opens once its preview is counted, over several tasks, with the merge's counts", async () => {
  const stored = Array.from({ length: 15_000 }, (_, i) => makeTrade({ ticket: String(i), net: 1 }));
  markStorageReady({ ...workspace(), trades: stored });
  // 10 000 already stored (one of them with another net), 15 000 new.
  const trades = Array.from({ length: 25_000 }, (_, i) =>
    makeTrade({ ticket: String(i + 5_000), net: i === 0 ? 2 : 1 }),
  );
  let tasks = 0;
  const counter = setInterval(() => tasks++, 0);
  const opened = openImportReview({ trades, rejected: [], warnings: [], format: "MT5" }, "big.htm", "acc");
  expect(dialog().querySelector("#confirm-import")).toBeNull();
  await opened;
  clearInterval(counter);
  expect(tasks).toBeGreaterThan(0);
  expect(dialog().querySelector("#confirm-import")?.textContent).toBe(
    `Importer ${countLabel(15_000, "nouvelle ligne", "nouvelles lignes")}`,
  );
  expect(dialog().textContent).toContain(countLabel(1, "ligne diffère", "lignes diffèrent"));
});
