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
  // Report times in text order; equal times keep the list's order.
  const times = kept.map((o) => o.closedAt);
  const order = ascendingTimeOrder(times, new Float64Array(times.length));
  const days: LimitDay[] = [];
  let total = 0;
  let peak = 0;
  let targetReachedOn = "";
  let current: LimitDay | null = null;
  for (let k = 0; k < order.length; k++) {
    const op = kept[order[k] as number] as LimitOperation;
    const day = op.closedAt.slice(0, 10);
    if (current === null || current.day !== day) {
      current = { day, net: 0, worst: 0, breaches: [] };
      days.push(current);
    }
    current.net = round(current.net + op.net);
    current.worst = Math.min(current.worst, current.net);
    total = round(total + op.net);
    if (limits.maxDrawdown !== null) {
      const floor =
        limits.drawdownMode === "trailing" ? round(peak - limits.maxDrawdown) : -limits.maxDrawdown;
      if (total <= floor && !current.breaches.includes("drawdown")) current.breaches.push("drawdown");
    }
    peak = Math.max(peak, total);
    if (limits.profitTarget !== null && targetReachedOn === "" && total >= limits.profitTarget)
      targetReachedOn = day;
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
