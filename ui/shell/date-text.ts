// French dates as a trader reads and types them (dd/mm/yyyy, then hh:mm:ss), and the month
// grid of the date picker. Pure logic, no DOM: the date field widget builds on it.

export type DateMode = "date" | "datetime";

const SEGMENTS: Record<DateMode, readonly number[]> = { date: [2, 2, 4], datetime: [2, 2, 4, 2, 2, 2] };
const JOINS = ["/", "/", " ", ":", ":"] as const;
const TYPED_SEPARATOR = /[/.\-\s:,h]/;

export const MONTH_NAMES = [
  "janvier",
  "février",
  "mars",
  "avril",
  "mai",
  "juin",
  "juillet",
  "août",
  "septembre",
  "octobre",
  "novembre",
  "décembre",
] as const;

/** Monday first, as French calendars are. */
export const WEEKDAY_NAMES = [
  "lundi",
  "mardi",
  "mercredi",
  "jeudi",
  "vendredi",
  "samedi",
  "dimanche",
] as const;
export const WEEKDAY_SHORT = ["lu", "ma", "me", "je", "ve", "sa", "di"] as const;

export const MSG_DATE_INCOMPLETE = "Date incomplète : écris-la jj/mm/aaaa.";
export const MSG_DATE_UNKNOWN = "Cette date n’existe pas.";
export const MSG_TIME_MISSING = "Indique aussi l’heure (hh:mm).";
export const MSG_TIME_INVALID = "Cette heure n’existe pas.";

export function placeholderFor(mode: DateMode): string {
  return mode === "date" ? "jj/mm/aaaa" : "jj/mm/aaaa hh:mm";
}

/**
 * Reshapes what the trader typed: digits fill the day, the month and the year (then the hours,
 * minutes and seconds) one after the other, and the separators are put in as the segments fill,
 * so "15122024" reads 15/12/2024. A separator typed after a short day, month or time closes it
 * with a leading zero ("1/2/2024" reads 01/02/2024). Anything else is dropped.
 */
export function shapeTyped(text: string, mode: DateMode): string {
  const lengths = SEGMENTS[mode];
  const segments = [""];
  for (const ch of text) {
    const index = segments.length - 1;
    const current = segments[index] as string;
    if (ch >= "0" && ch <= "9") {
      if (current.length === lengths[index]) {
        // Only after the minutes: the seconds are optional, so no separator waits for them.
        if (index < lengths.length - 1) segments.push(ch);
        continue;
      }
      segments[index] = current + ch;
      if (segments[index]!.length === lengths[index] && index < lengths.length - 1 && index !== 4)
        segments.push("");
    } else if (TYPED_SEPARATOR.test(ch) && current !== "" && index < lengths.length - 1) {
      segments[index] = lengths[index] === 2 ? current.padStart(2, "0") : current;
      segments.push("");
    }
  }
  let out = "";
  segments.forEach((segment, i) => {
    out += segment;
    if (i < segments.length - 1) out += JOINS[i];
  });
  return out;
}

/** Where the caret goes in the reshaped text: after as many digits as stood before it. */
export function caretAfterDigits(shaped: string, digits: number): number {
  if (digits <= 0) return 0;
  let seen = 0;
  for (let i = 0; i < shaped.length; i++) {
    const ch = shaped.charAt(i);
    if (ch >= "0" && ch <= "9" && ++seen === digits) {
      // Past a separator that closes the segment, so that the next digit lands after it.
      let at = i + 1;
      while (at < shaped.length && !/\d/.test(shaped.charAt(at))) at++;
      return at === shaped.length ? at : i + 1;
    }
  }
  return shaped.length;
}

export function countDigits(text: string): number {
  let n = 0;
  for (const ch of text) if (ch >= "0" && ch <= "9") n++;
  return n;
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export type ParsedDate = { ok: true; value: string } | { ok: false; error: string };

const DATE_PART = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$/;
const TIME_PART = /^(\d{1,2})[:h](\d{2})(?::(\d{2}))?$/;

/**
 * The stored value of a typed text: YYYY-MM-DD, or YYYY-MM-DDTHH:MM:SS for a date and time
 * (seconds 00 when left out); "" for an empty text. A text that is no real date gives the French
 * sentence that says why.
 */
export function parseTyped(text: string, mode: DateMode): ParsedDate {
  const trimmed = text.replace(/[\s/.:-]+$/, "").trim();
  if (trimmed === "") return { ok: true, value: "" };
  const [datePart = "", timePart = "", ...rest] = trimmed.split(/\s+/);
  const date = DATE_PART.exec(datePart);
  if (!date || rest.length > 0 || (mode === "date" && timePart !== ""))
    return { ok: false, error: MSG_DATE_INCOMPLETE };
  const day = Number(date[1]);
  const month = Number(date[2]);
  const year = Number(date[3]);
  if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
    return { ok: false, error: MSG_DATE_UNKNOWN };
  }
  const iso = `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
  if (mode === "date") return { ok: true, value: iso };
  if (timePart === "") return { ok: false, error: MSG_TIME_MISSING };
  const time = TIME_PART.exec(timePart);
  if (!time) return { ok: false, error: MSG_TIME_INVALID };
  const [hours, minutes, seconds] = [Number(time[1]), Number(time[2]), Number(time[3] ?? 0)];
  if (hours > 23 || minutes > 59 || seconds > 59) return { ok: false, error: MSG_TIME_INVALID };
  return { ok: true, value: `${iso}T${pad(hours)}:${pad(minutes)}:${pad(seconds)}` };
}

/** The text shown for a stored value: dd/mm/yyyy (and hh:mm:ss); "" for anything unreadable. */
export function displayValue(value: string, mode: DateMode): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(value);
  if (!m) return "";
  const date = `${m[3]}/${m[2]}/${m[1]}`;
  if (mode === "date") return date;
  return `${date} ${m[4] ?? "00"}:${m[5] ?? "00"}:${m[6] ?? "00"}`;
}

/**
 * A French date in words, for screen readers: "lundi 15 décembre 2024". The day stays a plain
 * number (no "1er"), so that the name holds the button's visible text for speech input.
 */
export function spokenDate(day: string): string {
  const [y, m, d] = day.split("-").map(Number) as [number, number, number];
  const weekday = (new Date(Date.UTC(y, m - 1, d)).getUTCDay() + 6) % 7;
  return `${WEEKDAY_NAMES[weekday]} ${d} ${MONTH_NAMES[m - 1]} ${y}`;
}

export function monthTitle(month: string): string {
  const [y, m] = month.split("-").map(Number) as [number, number];
  const name = MONTH_NAMES[m - 1] ?? "";
  return `${name.charAt(0).toUpperCase()}${name.slice(1)} ${y}`;
}

/** YYYY-MM-DD moved by a number of days (calendar days, no time zone involved). */
export function addDays(day: string, by: number): string {
  const [y, m, d] = day.split("-").map(Number) as [number, number, number];
  return new Date(Date.UTC(y, m - 1, d + by)).toISOString().slice(0, 10);
}

/** The same day of another month, clamped to that month's length (31/01 + 1 month is 28/02). */
export function addMonths(day: string, by: number): string {
  const [y, m, d] = day.split("-").map(Number) as [number, number, number];
  const first = new Date(Date.UTC(y, m - 1 + by, 1));
  const year = first.getUTCFullYear();
  const month = first.getUTCMonth() + 1;
  return `${pad(year, 4)}-${pad(month)}-${pad(Math.min(d, daysInMonth(year, month)))}`;
}

/**
 * The weeks of a month (YYYY-MM), Monday first: each week holds seven days as YYYY-MM-DD, or ""
 * for the days of the months around it.
 */
export function monthWeeks(month: string): string[][] {
  const [y, m] = month.split("-").map(Number) as [number, number];
  const offset = (new Date(Date.UTC(y, m - 1, 1)).getUTCDay() + 6) % 7;
  const length = daysInMonth(y, m);
  const weeks: string[][] = [];
  let week: string[] = Array<string>(offset).fill("");
  for (let d = 1; d <= length; d++) {
    week.push(`${month}-${pad(d)}`);
    if (week.length === 7) {
      weeks.push(week);
      week = [];
    }
  }
  if (week.length > 0) weeks.push([...week, ...Array<string>(7 - week.length).fill("")]);
  return weeks;
}

/** Today in the machine's own clock, as YYYY-MM-DD. */
export function localToday(now = new Date()): string {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
