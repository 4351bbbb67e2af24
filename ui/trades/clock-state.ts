// The reading of the selected account's times, from the state: its server clock and the
// trader's reading clock.
import { readingZone } from "../store/reading-clock";
import { accountTrades, selectedAccountRecord, selector } from "../store/select";
import { type State, getState } from "../store/state";
import { type TimeReading, timeReading } from "./clock";
import { REPORT_CLOCK_MARK, readingMark } from "./clock-names";
import { type DateBounds, accountBounds, dateBounds } from "./period";

/** How the selected account's times are read (the same value for the same clocks). */
export function accountReading(state?: State): TimeReading {
  return timeReading(selectedAccountRecord(state)?.serverClock, readingZone(state));
}

/** The reading clock's zone when the selected account's times are converted, else "". */
export function accountReadingZone(state?: State): string {
  return accountReading(state).reading ?? "";
}

export { REPORT_CLOCK_MARK };

/**
 * The date bounds of the selected account's trades as read. The conversion keeps the order of
 * times, so only the first and last report times are converted.
 */
export const readBounds = selector(
  (state: State) => [accountTrades(state), accountReading(state)] as const,
  ([own, reading], _last, state): DateBounds => {
    if (reading.reading === null) return accountBounds(state);
    let first = "";
    let last = "";
    for (const trade of own) {
      const time = trade.closedAt;
      // Texts without a date at their start are no bound, as in dateBounds.
      if (time.charCodeAt(4) !== 45 || time.charCodeAt(7) !== 45) continue;
      if (first === "" || time < first) first = time;
      if (time > last) last = time;
    }
    return dateBounds(own.length === 0 ? [] : [reading.text(first), reading.text(last)]);
  },
);

/** "2026-01-15 09:00:00 · heure de lecture (Europe/Paris) · 10:00:00 au rapport" for a trade's
 * close, or its report time with "heure du rapport" when its server clock is unknown. */
export function closeTimeLine(trade: { accountId: string; closedAt: string }, state?: State): string {
  const account = (state ?? getState()).workspace.accounts.find((a) => a.id === trade.accountId);
  const reading = timeReading(account?.serverClock, readingZone(state));
  const shown = reading.text(trade.closedAt);
  if (reading.reading === null) return `${trade.closedAt.replace("T", " ")} · ${REPORT_CLOCK_MARK}`;
  const report = shown === trade.closedAt ? "" : ` · ${trade.closedAt.replace("T", " ")} au rapport`;
  return `${shown.replace("T", " ")} · ${readingMark(reading.reading)}${report}`;
}
