// Time zones for report times. MetaTrader writes every time in its server's clock without saying
// which; an account may name that clock, and the trader reads in a clock of his own. A report time
// (YYYY-MM-DDTHH:MM:SS) is turned into an instant with the server clock's offset at that moment
// and written again in the reading clock. Offsets come from Intl (the platform's zone data) and
// are cached per UTC day: a day holds at most one change, found once by bisection, so a hundred
// thousand conversions cost a few thousand Intl calls at most.
import { NEW_YORK_SERVER, isServerClock, isTimeZone } from "../store/server-clock";
import { timeKey } from "./time-order";

export { NEW_YORK_SERVER, isServerClock, isTimeZone };

const DAY = 86400;

/** Offsets of one zone, in seconds east of UTC, cached per UTC day. */
class ZoneOffsets {
  private readonly format: Intl.DateTimeFormat;
  /** Per UTC day: offset at its start, the second of its change (Infinity: none), offset after. */
  private readonly days = new Map<number, [number, number, number]>();
  private readonly midnights = new Map<number, number>();
  /** A zone whose offset never changes (UTC, Etc/GMT±n) skips the cache. */
  private readonly fixed: number | null;

  constructor(zone: string) {
    this.format = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
    const etc = /^Etc\/GMT([+-]\d{1,2})?$/.exec(zone);
    // Etc/GMT-3 is UTC+3: POSIX signs.
    this.fixed = zone === "UTC" || zone === "Etc/UTC" ? 0 : etc ? -Number(etc[1] ?? 0) * 3600 : null;
  }

  /** Offset at `seconds` since 1970, straight from Intl. */
  private measure(seconds: number): number {
    let y = 0;
    let mo = 0;
    let d = 0;
    let h = 0;
    let mi = 0;
    let s = 0;
    for (const part of this.format.formatToParts(new Date(seconds * 1000))) {
      const v = Number(part.value);
      if (part.type === "year") y = v;
      else if (part.type === "month") mo = v;
      else if (part.type === "day") d = v;
      else if (part.type === "hour") h = v % 24;
      else if (part.type === "minute") mi = v;
      else if (part.type === "second") s = v;
    }
    return Date.UTC(y, mo - 1, d, h, mi, s) / 1000 - Math.floor(seconds);
  }

  private midnight(day: number): number {
    let offset = this.midnights.get(day);
    if (offset === undefined) {
      offset = this.measure(day * DAY);
      this.midnights.set(day, offset);
    }
    return offset;
  }

  private dayOf(day: number): [number, number, number] {
    const before = this.midnight(day);
    const after = this.midnight(day + 1);
    let change = Infinity;
    if (before !== after) {
      // The first second that has the next midnight's offset.
      let lo = day * DAY;
      let hi = lo + DAY;
      while (hi - lo > 1) {
        const mid = Math.floor((lo + hi) / 2);
        if (this.measure(mid) === before) lo = mid;
        else hi = mid;
      }
      change = hi;
    }
    const entry: [number, number, number] = [before, change, after];
    this.days.set(day, entry);
    return entry;
  }

  at(seconds: number): number {
    if (this.fixed !== null) return this.fixed;
    const day = Math.floor(seconds / DAY);
    const entry = this.days.get(day) ?? this.dayOf(day);
    return seconds < entry[1] ? entry[0] : entry[2];
  }
}

const zones = new Map<string, ZoneOffsets>();

function offsetsOf(zone: string): ZoneOffsets {
  let offsets = zones.get(zone);
  if (offsets === undefined) {
    offsets = new ZoneOffsets(zone);
    zones.set(zone, offsets);
  }
  return offsets;
}

/** A clock: a zone's offsets, shifted by a constant (the MetaTrader convention). */
export interface Clock {
  readonly id: string;
  offsetAt(seconds: number): number;
}

/** The clock of a server-clock id or a zone name; throws on an unknown name. */
export function clockOf(id: string): Clock {
  if (id === NEW_YORK_SERVER) {
    const ny = offsetsOf("America/New_York");
    return { id, offsetAt: (seconds) => ny.at(seconds) + 7 * 3600 };
  }
  if (!isTimeZone(id)) throw new RangeError(`unknown time zone: ${id}`);
  const offsets = offsetsOf(id);
  return { id, offsetAt: (seconds) => offsets.at(seconds) };
}

/** Wall-clock seconds (the digits of a time read as if UTC) of the instant `seconds` in `clock`. */
export function wallOf(clock: Clock, seconds: number): number {
  return seconds + clock.offsetAt(seconds);
}

/**
 * The instant whose wall time in `clock` is `wall`. A time the clock skips (the hour lost in
 * spring) is read with the offset before the change, so it lands just after it; a time it shows
 * twice (the hour repeated in autumn) is its first occurrence.
 */
export function instantOf(clock: Clock, wall: number): number {
  // No zone changes twice within 36 hours: the offsets 18 hours either side are the candidates.
  const early = clock.offsetAt(wall - 18 * 3600);
  const late = clock.offsetAt(wall + 18 * 3600);
  const atEarly = wall - early;
  if (early === late || clock.offsetAt(atEarly) === early) return atEarly;
  const atLate = wall - late;
  return clock.offsetAt(atLate) === late ? atLate : atEarly;
}

/** Seconds of a normalised time read as UTC; NaN for any other text. */
export function wallSeconds(text: string): number {
  const key = timeKey(text);
  if (key !== key) return NaN;
  const s = key % 100;
  const mi = Math.floor(key / 100) % 100;
  const h = Math.floor(key / 1e4) % 100;
  const d = Math.floor(key / 1e6) % 100;
  const mo = Math.floor(key / 1e8) % 100;
  const y = Math.floor(key / 1e10);
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return NaN;
  return Date.UTC(y, mo - 1, d, h, mi, s) / 1000;
}

/** Whether a time ends in ":MM:SS" with minutes and seconds in range (19 characters in all). */
function isClockTail(text: string): boolean {
  if (text.length !== 19 || text.charCodeAt(13) !== 58 || text.charCodeAt(16) !== 58) return false;
  const m = text.charCodeAt(14) - 48;
  const s = text.charCodeAt(17) - 48;
  return m >= 0 && m <= 5 && s >= 0 && s <= 5 && isDigit(text.charCodeAt(15)) && isDigit(text.charCodeAt(18));
}

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

/** The normalised text of wall-clock seconds. */
export function wallText(wall: number): string {
  return new Date(wall * 1000).toISOString().slice(0, 19);
}

/** How the report times of one account are read: the server's clock turned into the reader's. */
export interface TimeReading {
  /** The reading clock's id; null when the times stay as the report wrote them. */
  readonly reading: string | null;
  /** A report time in the reading clock (any other text as it is). */
  text(reportTime: string): string;
  /** Seconds since 1970 of a report time: the true instant when the server clock is known, else
   * its digits read as UTC (so that differences still hold within one clock); NaN when unreadable. */
  seconds(reportTime: string): number;
}

/** Report times kept as written: the server clock is unknown. */
export const AS_REPORTED: TimeReading = {
  reading: null,
  text: (reportTime) => reportTime,
  seconds: wallSeconds,
};

/**
 * The reading of times written in `server` (a server-clock id; undefined or "" when unknown) for
 * a trader reading in `reading` (a zone name).
 */
export function timeReading(server: string | undefined, reading: string): TimeReading {
  if (server === undefined || server === "") return AS_REPORTED;
  // One reading per pair, so that selectors see the same reading as the same input.
  const key = `${server} ${reading}`;
  let known = readings.get(key);
  if (known === undefined) {
    known = isServerClock(server) && isTimeZone(reading) ? newReading(server, reading) : AS_REPORTED;
    readings.set(key, known);
  }
  return known;
}

const readings = new Map<string, TimeReading>();

function newReading(server: string, reading: string): TimeReading {
  const from = clockOf(server);
  const to = clockOf(reading);
  const seconds = (reportTime: string): number => {
    const wall = wallSeconds(reportTime);
    return wall === wall ? instantOf(from, wall) : NaN;
  };
  if (server === reading) return { reading, text: (reportTime) => reportTime, seconds };
  // The shift from the server's wall clock to the reader's, per hour of the server's clock: one
  // for the whole hour but in the hours where either clock changes, read second by second. A
  // shift of whole hours keeps the minutes and seconds: the text is the moved hour's own start
  // ("2026-01-15T09") and the report's ":MM:SS", with no date made per time.
  const hours = new Map<string, string | number>();
  const shiftAt = (wall: number) => wallOf(to, instantOf(from, wall)) - wall;
  const hourOf = (start: string, wall: number): string | number => {
    const hour = Math.floor(wall / 3600) * 3600;
    const first = shiftAt(hour);
    const shift = first === shiftAt(hour + 3599) ? first : NaN;
    const known = shift % 3600 === 0 ? wallText(hour + shift).slice(0, 13) : shift;
    hours.set(start, known);
    return known;
  };
  return {
    reading,
    text: (reportTime) => {
      // The hour's start, known only once checked: a time that starts with it is read at once.
      const start = reportTime.slice(0, 13);
      const known = hours.get(start);
      if (typeof known === "string" && isClockTail(reportTime)) return known + reportTime.slice(13);
      const wall = wallSeconds(reportTime);
      if (wall !== wall) return reportTime;
      const shift = known ?? hourOf(start, wall);
      if (typeof shift === "string") return shift + reportTime.slice(13);
      const moved = wall + (shift === shift ? shift : shiftAt(wall));
      return moved === wall ? reportTime : wallText(moved);
    },
    seconds,
  };
}

/** The reading of each account's times, by account id (as reported for an id not listed). */
export type ReadingOf = (accountId: string) => TimeReading;

/** The readings of `accounts` for a trader reading in `zone`; null when every account's times
 * stay as reported (no server clock known), so that callers can skip the conversion whole. */
export function accountReadings(
  accounts: readonly { id: string; serverClock?: string }[],
  zone: string,
): ReadingOf | null {
  const readings = new Map<string, TimeReading>();
  for (const account of accounts) {
    const reading = timeReading(account.serverClock, zone);
    if (reading !== AS_REPORTED) readings.set(account.id, reading);
  }
  if (readings.size === 0) return null;
  return (accountId) => readings.get(accountId) ?? AS_REPORTED;
}

/** The close time of each trade of a list in its account's reading, in list order. */
export function readTimes(
  trades: readonly { accountId: string; closedAt: string }[],
  readingOf: ReadingOf,
): string[] {
  const out: string[] = new Array(trades.length);
  let account = "";
  let reading = AS_REPORTED;
  for (let p = 0; p < trades.length; p++) {
    const trade = trades[p] as { accountId: string; closedAt: string };
    if (trade.accountId !== account) {
      account = trade.accountId;
      reading = readingOf(account);
    }
    out[p] = reading.text(trade.closedAt);
  }
  return out;
}
