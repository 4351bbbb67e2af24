// How the stored history is written on screen: periods as MetaTrader names them, bar times in
// the file's own clock, sizes in French units.
import { formatNumber } from "../shell/helpers";
import { PERIOD_CODES } from "./series";
import type { CandlePeriod } from "./series";

/**
 * The clock a chart of stored bars shows them in. Bars are never converted: a history file does
 * not say which server wrote it, so its clock cannot be matched with an account's.
 */
export const BAR_CLOCK_MARK = "heure du fichier d’historique";

export function periodText(period: CandlePeriod): string {
  return PERIOD_CODES[period];
}

const barTime = new Intl.DateTimeFormat("fr-FR", {
  timeZone: "UTC",
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
});

/** A bar time (the broker's clock, kept as UTC) as "17/12/2024 02:00". */
export function barTimeLabel(seconds: number): string {
  return Number.isFinite(seconds) ? barTime.format(new Date(seconds * 1000)).replace(",", "") : "—";
}

export function barsText(bars: number): string {
  return `${formatNumber(bars, 0)} ${bars < 2 ? "barre" : "barres"}`;
}

export function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return `${formatNumber(bytes / 1024, 0)} Ko`;
  return `${formatNumber(bytes / (1024 * 1024), 1)} Mo`;
}
