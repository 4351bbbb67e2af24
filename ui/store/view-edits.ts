// The named edits of what the trader chose on screen (period, filters, scope, results choices),
// for dispatch. They never touch the workspace, so dispatch applies them at once.
import type { Edit, JournalKind, ResultsChoices, State, ViewState } from "./state";
import type { Currency } from "./workspace";

function onView(name: string, change: (view: ViewState) => Partial<ViewState>): Edit {
  return {
    name,
    apply: (state: State) => {
      const fields = change(state.view);
      const keys = Object.keys(fields) as (keyof ViewState)[];
      // Nothing to tell when every field already holds its value.
      if (keys.every((key) => Object.is(state.view[key], fields[key]))) return state;
      return { ...state, view: { ...state.view, ...fields } };
    },
  };
}

/** The period's bounds (YYYY-MM-DD; empty for no bound). */
export function setPeriod(periodFrom: string, periodTo: string): Edit {
  return onView("setPeriod", () => ({ periodFrom, periodTo }));
}

/** One bound of the period, the other kept. */
export function setPeriodBound(bound: "periodFrom" | "periodTo", day: string): Edit {
  return onView("setPeriod", () => ({ [bound]: day }));
}

export function setJournalFilter(
  filter: Partial<{ journalSearch: string; journalKind: JournalKind; journalTag: string }>,
): Edit {
  return onView("setJournalFilter", () => filter);
}

/** The account chosen in the toolbar, shown while its selection is stored ("" when done). */
export function showAccount(accountId: string): Edit {
  return onView("showAccount", () => ({ pendingAccount: accountId }));
}

/** The results view's scope: every account of a currency, or ("") the selected account. */
export function setResultsScope(allOf: Currency | ""): Edit {
  return onView("setResultsScope", () => ({ allOf }));
}

export function setResultsChoices(choices: Partial<ResultsChoices>): Edit {
  return onView("setResultsChoices", (view) => {
    const results = { ...view.results, ...choices };
    const same = (Object.keys(choices) as (keyof ResultsChoices)[]).every((key) =>
      Object.is(view.results[key], results[key]),
    );
    return same ? {} : { results };
  });
}
