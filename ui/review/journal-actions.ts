// What the journal offers of the review habits: today's page, the playbooks and mistakes, and
// the day pages its search finds.
import { buttonHtml } from "../shell/helpers";
import { localToday } from "../shell/date-text";
import { shownAccount } from "../store/select";
import { dispatch, getState } from "../store/state";
import { setPeriod } from "../store/view-edits";
import { openDayPage } from "./day-page";
import { dayHitsHtml } from "./day-search";
import { openPlaybooks } from "./playbooks-dialog";

export function reviewActionsHtml(): string {
  return (
    buttonHtml("Journal du jour", "day-page-today", false, "journal") +
    buttonHtml("Playbooks & erreurs", "open-playbooks")
  );
}

function openDay(day: string): void {
  const state = getState();
  const id = shownAccount(state);
  openDayPage(day, {
    accounts: state.workspace.accounts.filter((a) => a.id === id),
    showInJournal: (d) => void dispatch(setPeriod(d, d)),
  });
}

/** Wires the page actions and, by delegation on the body, the day pages the search lists. */
export function wireReviewActions(body: HTMLElement): void {
  document.getElementById("day-page-today")?.addEventListener("click", () => openDay(localToday()));
  document.getElementById("open-playbooks")?.addEventListener("click", openPlaybooks);
  if (body.dataset.dayHitsWired) return;
  body.dataset.dayHitsWired = "1";
  body.addEventListener("click", (event) => {
    const button = (event.target as Element | null)?.closest<HTMLButtonElement>(
      "#day-hits button[data-day-page]",
    );
    if (button) openDay(button.dataset.dayPage ?? "");
  });
}

/** The day pages the journal's search finds, as a strip drawn above the list. */
export function journalDayHitsHtml(): string {
  const { workspace, view } = getState();
  return dayHitsHtml(workspace, view.journalSearch);
}

/** Brings the strip up to the search of the moment, in place. */
export function refreshDayHits(body: HTMLElement): void {
  const strip = body.querySelector("#day-hits");
  if (strip) strip.outerHTML = journalDayHitsHtml();
}
