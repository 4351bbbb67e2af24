// @vitest-environment happy-dom
// Failures that happen after a promise settled still reach the trader as an error toast.
import "fake-indexeddb/auto";
import { beforeEach, expect, test, vi } from "vitest";

const readReportFile = vi.hoisted(() => vi.fn());
vi.mock("../../ui/import/report", async (original) => ({ ...(await original<object>()), readReportFile }));

import { journalView } from "../../ui/journal/view";
import { showView } from "../../ui/shell/view";
import { markStorageReady } from "../../ui/store/state";
import { emptyWorkspace, loadWorkspace } from "../../ui/store/workspace";
import { commitWorkspace, makeTrade } from "./fixtures/trades";

const account = {
  id: "acc",
  name: "Compte",
  broker: "",
  currency: "EUR" as const,
  type: "real" as const,
  initialBalance: null,
};

beforeEach(async () => {
  document.body.innerHTML = '<div id="page-actions"></div><div id="page-body"></div><div id="toasts"></div>';
  markStorageReady(await loadWorkspace());
  await commitWorkspace({ ...emptyWorkspace(), accounts: [account], selectedAccount: "acc" });
});

test("a review that cannot open (no dialog on the page) shows its failure", async () => {
  readReportFile.mockResolvedValueOnce({
    trades: [makeTrade({ ticket: "1" })],
    rejected: [],
    warnings: [],
    format: "CSV",
  });
  showView(journalView, document.getElementById("page-body") as HTMLElement);
  const input = document.getElementById("report-file") as HTMLInputElement;
  Object.defineProperty(input, "files", { value: [new File(["x"], "r.csv")] });
  input.dispatchEvent(new Event("change"));
  await vi.waitFor(() =>
    expect(document.querySelector(".toast.error")?.textContent).toBe("Fenêtre de dialogue absente."),
  );
});

test("a view whose redraw after a commit fails shows the failure; the commit stands", async () => {
  showView(
    {
      mount: () => undefined,
      update: () => {
        throw new Error("Dessin impossible.");
      },
    },
    document.getElementById("page-body") as HTMLElement,
  );
  const next = { ...emptyWorkspace(), accounts: [account], selectedAccount: "" };
  await commitWorkspace(next);
  expect(document.querySelector(".toast.error")?.textContent).toBe("Dessin impossible.");
  expect((await loadWorkspace()).selectedAccount).toBe("");
});
