// The account and period toolbar of the journal and the results view: a widget that only
// dispatches. The view showing it listens for the change and redraws what it shows; the toolbar
// itself is drawn again only when the account list changes, and otherwise keeps its controls (the
// one the trader is using among them) and has its date fields brought up to date.
import { shownAccount } from "../store/select";
import { type State, type ViewState, dispatch, getState } from "../store/state";
import { setPeriod, setPeriodBound, showAccount } from "../store/view-edits";
import { selectAccount } from "../store/workspace-edits";
import { type DateField, dateFieldHtml } from "./date-field";
import { displayValue } from "./date-text";
import { errorMessage, escapeHtml, showToast } from "./helpers";

export const MSG_PERIOD_ORDER = "La fin de période doit suivre son début.";

/** First and last report dates (YYYY-MM-DD) of the operations a view shows; "" without any. */
export interface DateBounds {
  first: string;
  last: string;
}

const TYPE_SUFFIX: Record<string, string> = { demo: " · Démo", prop: " · Prop firm" };

/** Whether the chosen period reads forwards (an open bound always does). */
export function periodInOrder(view: ViewState): boolean {
  return view.periodFrom === "" || view.periodTo === "" || view.periodFrom <= view.periodTo;
}

/**
 * Whether a change asks a view that draws the period to draw again: the period changed and reads
 * forwards. A period that reads backwards is kept and applies at the next drawing.
 */
export function periodChanged(before: ViewState, after: ViewState): boolean {
  return (
    (before.periodFrom !== after.periodFrom || before.periodTo !== after.periodTo) && periodInOrder(after)
  );
}

interface FieldValue {
  value: string;
  /** YYYY-MM the calendar of an empty field opens on; "" for a field holding a date. */
  openMonth: string;
  hint: string;
}

interface FieldValues {
  from: FieldValue;
  to: FieldValue;
  all: boolean;
}

/** What the date fields hold: an open bound is an empty field whose calendar opens on the month of
 * the first or last operation of the view and whose hint names that day; that day never reads as
 * before the chosen bound (a period past the last operation reads "from that day to that day"). */
function fieldValues(view: ViewState, bounds: DateBounds): FieldValues {
  const { periodFrom: from, periodTo: to } = view;
  const first = to !== "" && bounds.first > to ? to : bounds.first;
  const last = from !== "" && bounds.last < from ? from : bounds.last;
  const field = (value: string, open: string, label: string): FieldValue =>
    value === ""
      ? { value, openMonth: open.slice(0, 7), hint: `${label} : ${displayValue(open, "date")}` }
      : { value, openMonth: "", hint: "" };
  return {
    from: field(from, first, "Première opération"),
    to: field(to, last, "Dernière opération"),
    all: from === "" && to === "",
  };
}

function periodFieldsHtml(view: ViewState, bounds: DateBounds): string {
  const values = fieldValues(view, bounds);
  const field = (id: string, label: string, { value, openMonth, hint }: FieldValue) =>
    dateFieldHtml({ id, label, value, openMonth, hint });
  return `<label>Du ${field("date-from", "Début de période", values.from)}</label>
  <label>Au ${field("date-to", "Fin de période", values.to)}</label>
  <button type="button" class="button compact" id="reset-dates" aria-pressed="${values.all}">Tout l’historique</button>`;
}

/**
 * The account list and the period. The first and last dates of the view's operations (`bounds`)
 * guide the open bounds. With no operation there is no period to choose and the date fields are
 * left out.
 */
export function periodToolbarHtml(bounds: DateBounds, state: State = getState()): string {
  const { accounts } = state.workspace;
  const selectedAccount = shownAccount(state);
  // With no account chosen, a placeholder is shown as chosen: otherwise the list would show the
  // first account while none is selected, and choosing that account would change nothing.
  const placeholder =
    selectedAccount === "" || !accounts.some((account) => account.id === selectedAccount)
      ? '<option value="" selected disabled>Choisis un compte</option>'
      : "";
  const options =
    accounts.length === 0
      ? '<option value="">Aucun compte ajouté</option>'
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
  ${bounds.first === "" ? "" : periodFieldsHtml(state.view, bounds)}
</div>`;
}

/**
 * Brings the drawn toolbar's date fields up to the state (after a reset, or a change of scope
 * whose operations span other dates), leaving every element in place. False when the toolbar
 * must be drawn again instead: its date fields come or go with the operations.
 */
export function updatePeriodToolbar(
  root: ParentNode,
  bounds: DateBounds,
  state: State = getState(),
): boolean {
  const from = root.querySelector<DateField>("#date-from");
  const to = root.querySelector<DateField>("#date-to");
  if ((from === null) !== (bounds.first === "")) return false;
  if (from === null || to === null) return true;
  const values = fieldValues(state.view, bounds);
  for (const [field, shown] of [
    [from, values.from],
    [to, values.to],
  ] as const) {
    // Set without a change event; a field the trader is typing in keeps what is typed.
    if (field.value !== shown.value && !field.contains(document.activeElement)) field.value = shown.value;
    for (const [name, value] of [
      ["open-month", shown.openMonth],
      ["hint", shown.hint],
    ] as const) {
      if (value === "") field.removeAttribute(name);
      else if (field.getAttribute(name) !== value) field.setAttribute(name, value);
    }
  }
  root.querySelector("#reset-dates")?.setAttribute("aria-pressed", String(values.all));
  const list = root.querySelector<HTMLSelectElement>("#account-switch");
  const shown = shownAccount(state);
  if (
    list &&
    list.value !== shown &&
    !list.value.startsWith("all:") &&
    Array.from(list.options).some((o) => o.value === shown)
  )
    list.value = shown;
  return true;
}

/**
 * Wires the toolbar drawn by periodToolbarHtml. A chosen account is shown at once (the views that
 * draw the shown account redraw) while its selection is stored, and shown back if storing fails.
 * A period that reads backwards is kept, with a message, and drawn at the next drawing.
 */
export function bindPeriodToolbar(root: ParentNode): void {
  const accountSwitch = root.querySelector<HTMLSelectElement>("#account-switch");
  accountSwitch?.addEventListener("change", () => {
    const id = accountSwitch.value;
    const { workspace, view } = getState();
    if (!workspace.accounts.some((account) => account.id === id)) return;
    // Already the stored selection (the results view's list also offers other scopes).
    if (id === workspace.selectedAccount && view.pendingAccount === "") return;
    void dispatch(showAccount(id));
    dispatch(selectAccount(id)).catch((error: unknown) => {
      if (getState().view.pendingAccount === id) void dispatch(showAccount(""));
      showToast(errorMessage(error), "error");
      if (accountSwitch.isConnected && !accountSwitch.value.startsWith("all:"))
        accountSwitch.value = shownAccount();
    });
  });
  const onDate = (input: DateField | null, bound: "periodFrom" | "periodTo") => {
    input?.addEventListener("change", () => {
      void dispatch(setPeriodBound(bound, input.value));
      if (!periodInOrder(getState().view)) showToast(MSG_PERIOD_ORDER, "error");
    });
  };
  onDate(root.querySelector<DateField>("#date-from"), "periodFrom");
  onDate(root.querySelector<DateField>("#date-to"), "periodTo");
  root.querySelector("#reset-dates")?.addEventListener("click", () => {
    void dispatch(setPeriod("", ""));
  });
}
