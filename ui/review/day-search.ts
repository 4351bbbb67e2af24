// The journal's search in the daily pages: the days whose plan, review, mood or tags hold the
// searched text, with a short excerpt around the first hit.
import { escapeHtml } from "../shell/helpers";
import { spokenDate } from "../shell/date-text";
import { type DayPage, dayPagesOf, reviewOf } from "../store/review-record";
import type { Trade, Workspace } from "../store/workspace";

export interface DayHit {
  day: string;
  excerpt: string;
}

const EXCERPT_AROUND = 40;

/** What an operation's review adds to its search text: its playbook and its mistakes. */
export function reviewSearchText(trade: Trade): string {
  if (trade.playbook === undefined && trade.mistakes === undefined) return "";
  const review = reviewOf(trade);
  return ` ${review.playbook} ${review.mistakes.join(" ")}`;
}

function pageText(page: DayPage): string {
  return [page.plan, page.review, page.mood, page.tags.join(" ")].filter((t) => t !== "").join(" · ");
}

/** Pages holding the text (letter case ignored), latest first; none for an empty search. */
export function searchDayPages(workspace: Workspace, search: string): DayHit[] {
  const needle = search.trim().toLocaleLowerCase("fr-FR");
  if (needle === "") return [];
  const hits: DayHit[] = [];
  for (const [day, page] of dayPagesOf(workspace)) {
    const text = pageText(page).replace(/\s+/g, " ");
    const at = text.toLocaleLowerCase("fr-FR").indexOf(needle);
    if (at < 0) continue;
    const start = Math.max(0, at - EXCERPT_AROUND);
    const end = Math.min(text.length, at + needle.length + EXCERPT_AROUND);
    hits.push({
      day,
      excerpt: `${start > 0 ? "…" : ""}${text.slice(start, end)}${end < text.length ? "…" : ""}`,
    });
  }
  return hits;
}

const SHOWN_HITS = 20;

/** The strip above the journal's list: the day pages that match, each opening its page. */
export function dayHitsHtml(workspace: Workspace, search: string): string {
  const hits = searchDayPages(workspace, search);
  if (hits.length === 0) return '<div id="day-hits" hidden></div>';
  const items = hits
    .slice(0, SHOWN_HITS)
    .map(
      (h) =>
        `<li><button type="button" class="link-button" data-day-page="${h.day}">${escapeHtml(spokenDate(h.day))}</button> <span class="muted">${escapeHtml(h.excerpt)}</span></li>`,
    )
    .join("");
  const more =
    hits.length > SHOWN_HITS ? `<p class="muted small">${hits.length - SHOWN_HITS} autres pages.</p>` : "";
  return `<div id="day-hits" class="notice day-hits"><p class="day-hits-title">Journal du jour : ${
    hits.length > 1 ? `${hits.length} pages contiennent` : "1 page contient"
  } « ${escapeHtml(search.trim())} »</p><ul>${items}</ul>${more}</div>`;
}
