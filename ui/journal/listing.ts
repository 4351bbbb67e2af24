// The journal's listing order and its filters. The selected account's trades are put latest first
// once per trade list; a period is then a run of consecutive rows found by binary search, the
// count of each kind in it comes from running totals, and only a search walks the whole run.
import { shownInstrument } from "../trades/cash-kind";
import { reviewSearchText } from "../review/day-search";
import type { Trade } from "../store/workspace";
import type { JournalKind } from "../trades/period";
import { dayOf, firstDayNotBefore, latestFirstOrder } from "../trades/time-order";
import { AS_REPORTED, type TimeReading } from "../trades/clock";

export interface JournalTimeline {
  /** Latest report date first; equal dates keep list order. */
  rows: Trade[];
  /** For each kind, kindsBefore[kind][i] is the number of rows of that kind before row i. */
  kindsBefore: Record<Exclude<JournalKind, "all">, Uint32Array>;
  /** Lower-case search texts of the rows, built on the first search. */
  searchTexts: string[] | null;
  /** The list the rows come from, and the position in it of each row. */
  source: readonly Trade[];
  order: Uint32Array;
  /** How the times are read, and each row's close time so read (null: as reported). */
  reading: TimeReading;
  times: string[] | null;
}

/** Whether two lists hold the same report dates and kinds at the same positions. */
function sameDatesAndKinds(a: readonly Trade[], b: readonly Trade[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i] as Trade;
    const y = b[i] as Trade;
    if (x.closedAt !== y.closedAt || x.kind !== y.kind) return false;
  }
  return true;
}

/**
 * The listing of `trades`. When `previous` was built from a list with the same dates and kinds
 * at the same positions (a note saved on a copy of the workspace), its order is reused.
 */
export function journalTimeline(
  trades: readonly Trade[],
  previous: JournalTimeline | null = null,
  reading: TimeReading = AS_REPORTED,
): JournalTimeline {
  if (previous !== null && previous.reading === reading && sameDatesAndKinds(previous.source, trades)) {
    const rows = Array.from(previous.order, (position) => trades[position] as Trade);
    return {
      rows,
      kindsBefore: previous.kindsBefore,
      searchTexts: null,
      source: trades,
      order: previous.order,
      reading,
      times: previous.times,
    };
  }
  const listTimes = trades.map((trade) => reading.text(trade.closedAt));
  const order = latestFirstOrder(listTimes);
  const n = order.length;
  const rows: Trade[] = new Array(n);
  const kindsBefore = {
    close: new Uint32Array(n + 1),
    entry: new Uint32Array(n + 1),
    cash: new Uint32Array(n + 1),
  };
  let close = 0;
  let entry = 0;
  let cash = 0;
  for (let i = 0; i < n; i++) {
    const trade = trades[order[i] as number] as Trade;
    rows[i] = trade;
    if (trade.kind === "close") close++;
    else if (trade.kind === "entry") entry++;
    else if (trade.kind === "cash") cash++;
    kindsBefore.close[i + 1] = close;
    kindsBefore.entry[i + 1] = entry;
    kindsBefore.cash[i + 1] = cash;
  }
  const times = reading === AS_REPORTED ? null : Array.from(order, (p) => listTimes[p] as string);
  return { rows, kindsBefore, searchTexts: null, source: trades, order, reading, times };
}

/** The rows [lo, hi) whose date lies within the period (an empty bound is no bound). */
export function periodRange(timeline: JournalTimeline, from: string, to: string): [number, number] {
  const { rows, times } = timeline;
  const day = (i: number) => dayOf(times === null ? (rows[i] as Trade).closedAt : (times[i] as string));
  // Dates decrease along the rows: later than `to` first, then the period, then before `from`.
  const lo = to === "" ? 0 : firstDayNotBefore(day, 0, rows.length, (d) => d > to);
  const hi = from === "" ? rows.length : firstDayNotBefore(day, lo, rows.length, (d) => d >= from);
  return [lo, hi];
}

function searchText(trade: Trade): string {
  const tags = trade.tags === undefined ? "" : ` ${trade.tags.join(" ")}`;
  // A cash row is found by the word the journal shows for its kind ("Dépôt", "Retrait"…) too.
  const kind = trade.kind === "cash" ? ` ${shownInstrument(trade)}` : "";
  return `${trade.symbol}${kind} ${trade.ticket} ${trade.strategy} ${trade.note}${tags}${reviewSearchText(trade)}`.toLowerCase();
}

/** Whether the trade carries the tag (letter case ignored); an empty tag matches every trade. */
function hasTag(trade: Trade, tagKey: string): boolean {
  if (tagKey === "") return true;
  return trade.tags?.some((tag) => tag.toLocaleLowerCase("fr-FR") === tagKey) ?? false;
}

/**
 * The rows of [lo, hi) of the given kind whose search text contains `search` (both in lower
 * case) and that carry `tag` when one is given: the first `cap` of them, in order, and how many
 * there are in all.
 */
export function selectRows(
  timeline: JournalTimeline,
  lo: number,
  hi: number,
  kind: JournalKind,
  search: string,
  cap: number,
  tag = "",
): { rows: Trade[]; count: number } {
  const needle = search.toLowerCase();
  const tagKey = tag.toLocaleLowerCase("fr-FR");
  const { rows: all } = timeline;
  const rows: Trade[] = [];
  if (tagKey !== "") {
    let count = 0;
    const texts = needle === "" ? null : (timeline.searchTexts ??= all.map(searchText));
    for (let i = lo; i < hi; i++) {
      const trade = all[i] as Trade;
      if (kind !== "all" && trade.kind !== kind) continue;
      if (!hasTag(trade, tagKey) || (texts !== null && !(texts[i] as string).includes(needle))) continue;
      count++;
      if (rows.length < cap) rows.push(trade);
    }
    return { rows, count };
  }
  if (needle === "") {
    const before = kind === "all" ? null : timeline.kindsBefore[kind];
    const count = before === null ? hi - lo : (before[hi] as number) - (before[lo] as number);
    for (let i = lo; i < hi && rows.length < cap; i++) {
      const trade = all[i] as Trade;
      if (kind === "all" || trade.kind === kind) rows.push(trade);
    }
    return { rows, count };
  }
  const texts = (timeline.searchTexts ??= all.map(searchText));
  let count = 0;
  for (let i = lo; i < hi; i++) {
    const trade = all[i] as Trade;
    if ((kind !== "all" && trade.kind !== kind) || !(texts[i] as string).includes(needle)) continue;
    count++;
    if (rows.length < cap) rows.push(trade);
  }
  return { rows, count };
}

/** The trades of a list of the given kind and search text, latest first, equal dates in list order. */
export function shownTrades(trades: readonly Trade[], kind: JournalKind, search: string): Trade[] {
  const timeline = journalTimeline(trades);
  return selectRows(timeline, 0, timeline.rows.length, kind, search, Infinity).rows;
}
