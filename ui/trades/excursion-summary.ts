// The MAE/MFE of a period's closes taken together: how many have them, their averages, and the
// points of the MAE-against-result scatter. Pure, no DOM.
import type { TradeExcursion } from "./excursion-service";

export interface ExcursionClose {
  id: string;
  ticket: string;
  net: number;
}

export interface ExcursionSummary {
  closes: number;
  measured: number;
  adversePoints: number | null;
  favourablePoints: number | null;
  /** Over the measured closes whose R is known. */
  withR: number;
  adverseR: number | null;
  favourableR: number | null;
  /** Over the measured closes whose price went their way at some point. */
  efficiency: number | null;
  /** Bar periods (minutes) the closes were measured on, finest first. */
  periods: number[];
  points: { id: string; ticket: string; adversePoints: number; net: number }[];
}

const mean = (sum: number, n: number): number | null => (n > 0 ? sum / n : null);

export function summariseExcursions(
  closes: readonly ExcursionClose[],
  lookup: (id: string) => TradeExcursion | null | undefined,
): ExcursionSummary {
  let measured = 0;
  let adverse = 0;
  let favourable = 0;
  let withR = 0;
  let adverseR = 0;
  let favourableR = 0;
  let withEfficiency = 0;
  let efficiency = 0;
  const periods = new Set<number>();
  const points: ExcursionSummary["points"] = [];
  for (const close of closes) {
    const e = lookup(close.id);
    if (!e) continue;
    measured++;
    adverse += e.adversePoints;
    favourable += e.favourablePoints;
    if (e.adverseR !== null && e.favourableR !== null) {
      withR++;
      adverseR += e.adverseR;
      favourableR += e.favourableR;
    }
    if (e.efficiency !== null) {
      withEfficiency++;
      efficiency += e.efficiency;
    }
    periods.add(e.period);
    points.push({ id: close.id, ticket: close.ticket, adversePoints: e.adversePoints, net: close.net });
  }
  return {
    closes: closes.length,
    measured,
    adversePoints: mean(adverse, measured),
    favourablePoints: mean(favourable, measured),
    withR,
    adverseR: mean(adverseR, withR),
    favourableR: mean(favourableR, withR),
    efficiency: mean(efficiency, withEfficiency),
    periods: [...periods].sort((a, b) => a - b),
    points,
  };
}
