// The mark each screen that shows times puts beside them: which clock they are in.
import { isServerClock } from "../store/server-clock";
export { SERVER_CLOCKS, UNKNOWN_SERVER_CLOCK, serverClockLabel } from "../shell/clock-field";

export const REPORT_CLOCK_MARK = "heure du rapport";

/** "heure de lecture (Europe/Paris)". */
export function readingMark(zone: string): string {
  return `heure de lecture (${zone})`;
}

/**
 * The clock the times of some accounts are shown in: the reading clock when every account's
 * server clock is known, the report's when none is, and both said when they are mixed.
 */
export function clockMark(accounts: readonly { serverClock?: string }[], zone: string): string {
  const known = accounts.filter((a) => a.serverClock !== undefined && isServerClock(a.serverClock)).length;
  if (known === 0) return REPORT_CLOCK_MARK;
  if (known === accounts.length) return readingMark(zone);
  return `${readingMark(zone)}, ${REPORT_CLOCK_MARK} pour les comptes sans heure du serveur`;
}
