// The server clock a report tells, for the import review to propose. A header that writes its
// offset ("UTC+0", "GMT+3") says it outright. MetaTrader 5 prints the moment the report was made
// in the desktop's clock (its "Date:" line, to the minute) while the deals are in the server's:
// a report made just after its last deal gives the server's offset, to the hour.
import { NEW_YORK_SERVER } from "../store/server-clock";
import { clockOf, instantOf, wallSeconds } from "./clock";

const STATED = /\b(?:UTC|GMT)\s?([+\-−])\s?(\d{1,2})(?::?(\d{2}))?(?![\d:])/;
const DATE_LINE = /:\s*(\d{4})\.(\d{2})\.(\d{2}) (\d{2}):(\d{2})(?![:\d])/;
/** Longest wait between the last deal and the report that still tells the offset. */
const MAX_WAIT = 20 * 60;

/** The fixed zone of a whole-hour offset east of UTC (Etc names have POSIX signs). */
function fixedZone(hours: number): string {
  return hours === 0 ? "UTC" : `Etc/GMT${hours > 0 ? "-" : "+"}${Math.abs(hours)}`;
}

/** The usual clocks first, as they are read at `instant`; then the fixed offset itself. */
function clockWithOffset(offset: number, instant: number): string {
  for (const clock of [NEW_YORK_SERVER, "Etc/GMT-3", "UTC", "Europe/Paris"])
    if (clockOf(clock).offsetAt(instant) === offset) return clock;
  return fixedZone(offset / 3600);
}

/**
 * The server clock `head` (the text of the report's start) tells, or null. `lastTime` is the
 * latest time of the report's rows, `desktop` the zone the report was made in.
 */
export function reportClockHint(head: string, lastTime: string, desktop: string): string | null {
  const text = head.replace(/<[^>]*>/g, " ").replace(/&nbsp;|&#160;/g, " ");
  const stated = STATED.exec(text);
  if (stated) {
    const hours = Number(stated[2]) * (stated[1] === "+" ? 1 : -1);
    if ((stated[3] ?? "00") !== "00" || Math.abs(hours) > 14) return null;
    return fixedZone(hours);
  }
  const line = DATE_LINE.exec(text);
  const last = wallSeconds(lastTime);
  if (!line || last !== last) return null;
  const [, y, mo, d, h, mi] = line;
  const madeWall = wallSeconds(`${y}-${mo}-${d}T${h}:${mi}:00`);
  if (madeWall !== madeWall) return null;
  const made = instantOf(clockOf(desktop), madeWall);
  // The line has no seconds: the report was made within the minute after it.
  const offset = Math.ceil((last - made - 60) / 3600) * 3600;
  const wait = made + 60 - (last - offset);
  return wait >= 0 && wait <= MAX_WAIT ? clockWithOffset(offset, last - offset) : null;
}

/** The latest normalised time of a list of trades ("" without any). */
export function lastTimeOf(trades: readonly { closedAt: string }[]): string {
  let last = "";
  for (const trade of trades) {
    if (trade.closedAt > last && !Number.isNaN(wallSeconds(trade.closedAt))) last = trade.closedAt;
  }
  return last;
}
