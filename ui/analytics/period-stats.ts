// Statistics of the selected account over the chosen period. The account's operations are put in
// statistics order once per trade list; a period is then a run of consecutive operations (their
// dates are in order too), found by two binary searches and walked once.
import { inPeriod, viewState } from "../trades/period";
import { type TradeStats, statsTimeline, timelineStats } from "../journal/stats";
import { dayOf, firstDayNotBefore } from "../trades/time-order";
import { perAccount } from "../trades/account-cache";
import type { Trade } from "../store/workspace";

/** The account's operations in statistics order, and its cash movements in list order. */
const accountTimeline = perAccount((own: Trade[]) => ({
  timeline: statsTimeline(own),
  cash: own.filter((trade) => trade.kind === "cash"),
}));

/** computeStats of accountPeriodTrades, without sorting the account's operations again. */
export function periodStats(): TradeStats {
  const { timeline, cash } = accountTimeline();
  const { periodFrom: from, periodTo: to } = viewState;
  const day = (i: number) => dayOf(timeline.times[i] as string);
  const lo = from === "" ? 0 : firstDayNotBefore(day, 0, timeline.length, (d) => d < from);
  const hi = to === "" ? timeline.length : firstDayNotBefore(day, lo, timeline.length, (d) => d <= to);
  // In list order, as computeStats sums them.
  let cashSum = 0;
  for (const trade of cash) if (inPeriod(trade.closedAt, from, to)) cashSum += trade.net;
  return timelineStats(timeline, lo, hi, cashSum);
}
