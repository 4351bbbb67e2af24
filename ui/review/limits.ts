// Where an account stands against the limits of a funded-account programme, from its realised
// operations (closes and MT5 entry costs; cash movements are not trading). Pure.
//
// A limit is broken when the loss reaches it: a day that ends exactly at the daily limit, or a
// balance exactly at the drawdown floor, breaks it, as the programmes' "must not reach" reads.
// Only realised results are known here, so a floating loss that came back before the close is
// not seen.
import type { AccountLimits } from "../store/review-record";
import { ascendingTimeOrder } from "../trades/time-order";

export interface LimitOperation {
  kind: string;
  closedAt: string;
  net: number;
}

export type BreachKind = "daily" | "drawdown";

export interface LimitDay {
  day: string;
  net: number;
  /** The lowest running result of the day, from 0 at its start. */
  worst: number;
  breaches: BreachKind[];
}

export interface LimitStanding {
  /** Realised result since the first operation. */
  total: number;
  /** The highest realised result reached (0 before any gain). */
  peak: number;
  /** The level the result may not reach: −max from the start, or peak − max when trailing. */
  floor: number | null;
  /** How far the result is above the floor now; null without a drawdown limit. */
  drawdownRoom: number | null;
  /** The worst day's lowest running result (0 or below). */
  worstDay: number;
  /** How much of the daily limit is left today (the last day with operations). */
  dailyRoom: number | null;
  lastDay: string;
  /** Distinct days with at least one operation. */
  tradingDays: number;
  /** First day the result reached the profit target; "" while not reached or without one. */
  targetReachedOn: string;
  /** Days that broke a limit, in date order. */
  brokenDays: LimitDay[];
  days: LimitDay[];
}

/** Rounds sums of report amounts (cents, sometimes fractions of them) so that an exact limit compares equal. */
function round(value: number): number {
  return Math.round(value * 1e8) / 1e8;
}

export function limitStanding(operations: readonly LimitOperation[], limits: AccountLimits): LimitStanding {
  const kept = operations.filter((o) => o.kind !== "cash" && Number.isFinite(o.net));
  // Times and results read once in list order: the walk below goes in time order, and reading
  // the operations themselves in that order would jump around memory.
  const n = kept.length;
  const times = new Array<string>(n);
  const nets = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const o = kept[i] as LimitOperation;
    times[i] = o.closedAt;
    nets[i] = o.net;
  }
  // Report times in text order; equal times keep the list's order.
  const keys = new Float64Array(n);
  const order = ascendingTimeOrder(times, keys);
  const days: LimitDay[] = [];
  let total = 0;
  let peak = 0;
  let targetReachedOn = "";
  let current: LimitDay | null = null;
  let currentDay = NaN;
  for (let k = 0; k < n; k++) {
    const p = order[k] as number;
    const key = keys[p] as number;
    // YYYYMMDD of a readable time; an unreadable one compares its first ten characters.
    const dayKey = key === key ? Math.floor(key / 1e6) : NaN;
    const net = nets[p] as number;
    if (
      current === null ||
      (dayKey === dayKey ? dayKey !== currentDay : !(times[p] as string).startsWith(current.day))
    ) {
      current = { day: (times[p] as string).slice(0, 10), net: 0, worst: 0, breaches: [] };
      currentDay = dayKey;
      days.push(current);
    }
    current.net = round(current.net + net);
    current.worst = Math.min(current.worst, current.net);
    total = round(total + net);
    if (limits.maxDrawdown !== null) {
      const floor =
        limits.drawdownMode === "trailing" ? round(peak - limits.maxDrawdown) : -limits.maxDrawdown;
      if (total <= floor && !current.breaches.includes("drawdown")) current.breaches.push("drawdown");
    }
    peak = Math.max(peak, total);
    if (limits.profitTarget !== null && targetReachedOn === "" && total >= limits.profitTarget)
      targetReachedOn = current.day;
  }
  if (limits.dailyLoss !== null) {
    const limit = limits.dailyLoss;
    for (const d of days) if (d.worst <= -limit) d.breaches.unshift("daily");
  }
  let floor: number | null = null;
  if (limits.maxDrawdown !== null)
    floor = limits.drawdownMode === "trailing" ? round(peak - limits.maxDrawdown) : -limits.maxDrawdown;
  const last = days[days.length - 1];
  return {
    total,
    peak,
    floor,
    drawdownRoom: floor === null ? null : round(total - floor),
    worstDay: days.reduce((w, d) => Math.min(w, d.worst), 0),
    dailyRoom: limits.dailyLoss === null || !last ? null : round(limits.dailyLoss + last.net),
    lastDay: last?.day ?? "",
    tradingDays: days.length,
    targetReachedOn,
    brokenDays: days.filter((d) => d.breaches.length > 0),
    days,
  };
}
