// The month calendar of "Mes résultats": the net of each day of the chosen month, coloured by
// its sign and strength, each day a link to its operations in the journal.
import { countLabel, escapeHtml } from "../shell/helpers";
import { monthTitle } from "../shell/date-text";
import { type PeriodFigures, monthDays } from "../trades/figures";
import { choices, money } from "./figure-text";
import { type Scope, scopeTimeline } from "./period-stats";
import { calendarMarks } from "../review/calendar-marks";
import { scopeClockMark } from "./clock-mark";

const WEEKDAY_HEADS = ["lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."];

export function monthOf(day: string): string {
  return day.slice(0, 7);
}

export function shiftMonth(month: string, by: number): string {
  const [y, m] = month.split("-").map(Number) as [number, number];
  const d = new Date(Date.UTC(y, m - 1 + by, 1));
  return d.toISOString().slice(0, 7);
}

export function calendarHtml(scope: Scope, figures: PeriodFigures): string {
  const month = choices().month;
  const days = monthDays(scopeTimeline(scope), month);
  let strongest = 0;
  for (const { net } of days.values()) strongest = Math.max(strongest, Math.abs(net));
  const [y, m] = month.split("-").map(Number) as [number, number];
  const length = new Date(Date.UTC(y, m, 0)).getUTCDate();
  const offset = (new Date(Date.UTC(y, m - 1, 1)).getUTCDay() + 6) % 7;
  const marksOf = calendarMarks(scope.accounts.map((a) => a.id));
  let cells = WEEKDAY_HEADS.map((d) => `<div class="calendar-head">${d}</div>`).join("");
  for (let i = 0; i < offset; i++) cells += '<div class="calendar-blank"></div>';
  for (let d = 1; d <= length; d++) {
    const day = `${month}-${String(d).padStart(2, "0")}`;
    const cell = days.get(day);
    const marks = marksOf(day);
    const title = escapeHtml(`Ouvrir la journée du ${day}${marks.words ? ` (${marks.words})` : ""}`);
    if (!cell) {
      // A day without operations still opens its page: the plan is written before the session.
      cells += `<button type="button" class="calendar-day empty${marks.classes}" data-day="${day}" title="${title}"><span>${d}</span>${marks.html}</button>`;
      continue;
    }
    // Colour by sign, strength by the size of the day's net against the month's largest.
    const strength = strongest === 0 ? 0 : Math.abs(cell.net) / strongest;
    cells +=
      `<button type="button" class="calendar-day ${cell.net < 0 ? "down" : "up"}${marks.classes}" data-day="${day}" style="--strength:${strength.toFixed(3)}" ` +
      `title="${title}"><span>${d}</span><strong>${escapeHtml(money(cell.net))}</strong>` +
      `<small>${countLabel(cell.count, "clôture", "clôtures")}</small>${marks.html}</button>`;
  }
  return `<section class="panel" id="calendar-panel"><div class="panel-head"><h2>Calendrier du mois</h2>
<div class="panel-tools"><button type="button" class="button compact" id="month-previous" aria-label="Mois précédent">‹</button>
<strong id="calendar-month" class="calendar-month" data-month="${escapeHtml(month)}" aria-live="polite">${escapeHtml(monthTitle(month))}</strong>
<button type="button" class="button compact" id="month-next" aria-label="Mois suivant">›</button></div></div>
<p class="muted">Net de chaque jour du mois choisi (clôtures et coûts d’entrée, hors dépôts), quelle que soit la période choisie, à l’${escapeHtml(scopeClockMark(scope))}. Clique sur un jour pour ouvrir sa page du journal du jour, à côté de ses opérations ; ✎ marque une page écrite, ! une limite du compte atteinte.</p>
<div class="calendar-grid">${cells}</div></section>`;
}
