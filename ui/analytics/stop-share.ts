// The share of the period's closes that carry a stop from the report: a trader who sees few has
// most of his R figures typed or missing, and a habit to look at.
import { countLabel, escapeHtml, formatNumber } from "../shell/helpers";
import type { RFigures } from "../trades/figures";

/** "Stop renseigné sur 3 clôtures sur 4 (75 %)…", or "" for a period without a close. */
export function stopShareHtml(r: RFigures): string {
  const closes = r.count + r.lacking;
  if (closes === 0) return "";
  const share = formatNumber((r.withStop / closes) * 100, 0);
  const text = `Stop renseigné sur ${countLabel(r.withStop, "clôture", "clôtures")} sur ${formatNumber(closes, 0)} (${share} %). Sans risque saisi, le risque prévu d’une clôture est dérivé de son stop.`;
  return `<p class="muted stop-share">${escapeHtml(text)}</p>`;
}
