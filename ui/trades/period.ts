// The account and period toolbar shared by the journal and the results view, and the trades the
// chosen account and period select.
import { emptyStateHtml, errorMessage, escapeHtml, linkButtonHtml, showToast } from "../shell/helpers";
import { showingWorkspaceView } from "../shell/shown-view";
import { perAccount, shownAccount } from "../store/select";
import { type State, dispatch, getState } from "../store/state";
import { setPeriod, setPeriodBound, showAccount } from "../store/view-edits";
import { selectAccount } from "../store/workspace-edits";
import type { Trade } from "../store/workspace";
import { dayOf } from "./time-order";

export type { JournalKind } from "../store/state";

export const MSG_PERIOD_ORDER = "La fin de période doit suivre son début.";

/** Trades of the selected account whose report date lies within the chosen period. */
export function accountPeriodTrades(state: State = getState()): Trade[] {
  const { trades, selectedAccount } = state.workspace;
  const { periodFrom: from, periodTo: to } = state.view;
  const out: Trade[] = [];
  for (const trade of trades) {
    if (trade.accountId === selectedAccount && inPeriod(trade.closedAt, from, to)) out.push(trade);
  }
  return out;
}

/** Whether the date part of `closedAt` lies within the bounds (an empty bound is no bound). */
export function inPeriod(closedAt: string, from: string, to: string): boolean {
  if (from === "" && to === "") return true;
  const day = dayOf(closedAt);
  return (from === "" || day >= from) && (to === "" || day <= to);
}

const TYPE_SUFFIX: Record<string, string> = { demo: " · Démo", prop: " · Prop firm" };

/** First and last report dates (YYYY-MM-DD) of the operations a view shows; "" without any. */
export interface DateBounds {
  first: string;
  last: string;
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;

/** The bounds of a list of report times, ignoring times without a readable date. */
export function dateBounds(times: Iterable<string>): DateBounds {
  let first = "";
  let last = "";
  for (const time of times) {
    const day = dayOf(time);
    if (!DAY.test(day)) continue;
    if (first === "" || day < first) first = day;
    if (day > last) last = day;
  }
  return { first, last };
}

/** Date bounds of the selected account's trades, kept while its trade list stays the same. */
const accountBounds = perAccount((own) => dateBounds(own.map((trade) => trade.closedAt)));

/**
 * The account list and the period. An open bound shows the first or last date of the view's
 * operations (`bounds`; by default the selected account's), so the fields always read the dates
 * shown: an empty date field would otherwise look like a filter on today in some engines. With
 * no operation there is no period to choose and the date fields are left out.
 */
export function periodToolbarHtml(bounds: DateBounds = accountBounds()): string {
  const { accounts } = getState().workspace;
  const selectedAccount = shownAccount();
  // With no account chosen, a placeholder is shown as chosen: otherwise the list would show the
  // first account while none is selected, and choosing that account would change nothing.
  const placeholder =
    selectedAccount === "" || !accounts.some((account) => account.id === selectedAccount)
      ? '<option value="" selected disabled>Choisis un compte</option>'
      : "";
  const options =
    accounts.length === 0
      ? "<option value=\"\">Aucun compte ajouté</option>"
      : placeholder +
        accounts
          .map((account) => {
            const label = `${account.name} · ${account.currency}${TYPE_SUFFIX[account.type] ?? ""}`;
            const selected = account.id === selectedAccount ? " selected" : "";
            return `<option value="${escapeHtml(account.id)}"${selected}>${escapeHtml(label)}</option>`;
          })
          .join("");
  return `<div class="toolbar">
  <div class="account-select"><span class="small-label">COMPTE</span>
    <select id="account-switch" aria-label="Compte actif">${options}</select></div>
  ${bounds.first === "" ? "" : periodFieldsHtml(bounds)}
</div>`;
}

function periodFieldsHtml(bounds: DateBounds): string {
  const { periodFrom: from, periodTo: to } = getState().view;
  const all = from === "" && to === "";
  const field = (id: string, label: string, value: string, open: string, openTitle: string) =>
    `<input type="date" id="${id}" aria-label="${label}" value="${escapeHtml(value || open)}"${
      value === "" ? ` title="${escapeHtml(openTitle)}"` : ""
    }>`;
  // An open bound never reads as before the chosen one: a period past the last operation reads
  // "from that day to that day".
  const first = to !== "" && bounds.first > to ? to : bounds.first;
  const last = from !== "" && bounds.last < from ? from : bounds.last;
  return `<label>Du ${field("date-from", "Début de période", from, first, "Première opération")}</label>
  <label>Au ${field("date-to", "Fin de période", to, last, "Dernière opération")}</label>
  <button type="button" class="button compact" id="reset-dates" aria-pressed="${all}">Tout l’historique</button>`;
}

/**
 * Wires the toolbar drawn by periodToolbarHtml; `redraw` draws the current view again, after a
 * change of period here and after every commit (the account switch among them). A view that
 * draws from shownAccount() says so with `drawsShownAccount`: a chosen account is then drawn at
 * once, while its selection is being stored, and drawn back if storing it fails.
 */
export function bindPeriodToolbar(redraw: () => void, drawsShownAccount = false): void {
  showingWorkspaceView(redraw);
  const accountSwitch = document.getElementById("account-switch") as HTMLSelectElement | null;
  accountSwitch?.addEventListener("change", () => {
    const id = accountSwitch.value;
    const { workspace, view } = getState();
    if (!workspace.accounts.some((account) => account.id === id)) return;
    if (id === workspace.selectedAccount && view.pendingAccount === "") {
      // Already the stored selection (the results view's list also offers other scopes).
      redraw();
      return;
    }
    if (drawsShownAccount) {
      void dispatch(showAccount(id));
      redraw();
    }
    dispatch(selectAccount(id)).catch((error: unknown) => {
      if (getState().view.pendingAccount === id) void dispatch(showAccount(""));
      showToast(errorMessage(error), "error");
      if (drawsShownAccount) redraw();
      else accountSwitch.value = getState().workspace.selectedAccount;
    });
  });
  const onDate = (input: HTMLInputElement | null, bound: "periodFrom" | "periodTo") => {
    input?.addEventListener("change", () => {
      void dispatch(setPeriodBound(bound, input.value));
      const { periodFrom, periodTo } = getState().view;
      if (periodFrom !== "" && periodTo !== "" && periodFrom > periodTo) {
        showToast(MSG_PERIOD_ORDER, "error");
        return;
      }
      redraw();
    });
  };
  onDate(document.getElementById("date-from") as HTMLInputElement | null, "periodFrom");
  onDate(document.getElementById("date-to") as HTMLInputElement | null, "periodTo");
  document.getElementById("reset-dates")?.addEventListener("click", () => {
    void dispatch(setPeriod("", ""));
    redraw();
  });
}

export function noAccountStateHtml(): string {
  return emptyStateHtml(
    "Commence par ajouter ton compte",
    "Choisis un nom et la devise utilisée par ton courtier. Tu pourras ensuite importer ton historique.",
    linkButtonHtml("accounts", "Ajouter un compte", true),
  );
}
