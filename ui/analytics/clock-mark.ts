// Which clock the results' times are in, as their panels say it.
import { readingZone } from "../store/reading-clock";
import type { Breakdown } from "../trades/breakdowns";
import { REPORT_CLOCK_MARK, clockMark } from "../trades/clock-names";
import { type Scope, currentScope } from "./period-stats";

/** "heure du rapport", or the reading clock when the scope's server clocks are known. */
export function scopeClockMark(scope: Scope = currentScope()): string {
  return clockMark(scope.accounts, readingZone());
}

/** The same with a capital, for a panel's head. */
export function scopeClockHead(scope: Scope = currentScope()): string {
  const mark = scopeClockMark(scope);
  return mark.charAt(0).toUpperCase() + mark.slice(1);
}

/** A breakdown's note; the day and hour of the close say the clock they are counted in. */
export function breakdownNote(breakdown: Breakdown, scope: Scope = currentScope()): string {
  if (breakdown.id !== "weekday" && breakdown.id !== "hour") return breakdown.note;
  const mark = scopeClockMark(scope);
  return mark === REPORT_CLOCK_MARK ? breakdown.note : `Jour et heure de la clôture à l’${mark}.`;
}
