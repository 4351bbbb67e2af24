// The clocks as the trader sees them named: the usual server clocks of the account dialogs, and
// the mark each screen that shows times puts beside them.
import { NEW_YORK_SERVER } from "../store/server-clock";

/** The usual server clocks, in the order the lists offer them; any other is a zone name. */
export const SERVER_CLOCKS: ReadonlyArray<readonly [string, string]> = [
  [NEW_YORK_SERVER, "GMT+2 / GMT+3 (heure d’été de New York)"],
  ["Etc/GMT-3", "GMT+3 toute l’année"],
  ["UTC", "GMT (UTC)"],
  ["Europe/Paris", "Heure de Paris"],
];

export const UNKNOWN_SERVER_CLOCK = "Inconnue (heure du rapport)";
export const OTHER_ZONE = "Autre fuseau horaire…";

/** The name of a server clock: its label in the list, else the zone name; "" for unknown. */
export function serverClockLabel(clock: string): string {
  if (clock === "") return UNKNOWN_SERVER_CLOCK;
  return SERVER_CLOCKS.find(([id]) => id === clock)?.[1] ?? clock;
}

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
  const known = accounts.filter((a) => a.serverClock !== undefined && a.serverClock !== "").length;
  if (known === 0) return REPORT_CLOCK_MARK;
  if (known === accounts.length) return readingMark(zone);
  return `${readingMark(zone)}, ${REPORT_CLOCK_MARK} pour les comptes sans heure du serveur`;
}
