// What the report says of an operation's position beyond its result: the stop and target it had,
// and how many deals closed it. Shown in the trade detail and, compactly, in the journal's rows.
import { countLabel, escapeHtml } from "../shell/helpers";
import type { Trade } from "../store/workspace";

/** A price level as the report writes it, with a French decimal comma. */
export function levelText(level: number): string {
  return String(level).replace(".", ",");
}

const hasLevel = (level: number | null | undefined): level is number => typeof level === "number";

/** The detail's lines: stop, target and closing in parts, for an operation that has any. */
export function positionLinesHtml(trade: Trade): string {
  if (trade.kind !== "close") return "";
  const lines: string[] = [];
  if (hasLevel(trade.stopLoss) || hasLevel(trade.takeProfit)) {
    const level = (value: number | null | undefined) => (hasLevel(value) ? levelText(value) : "aucun");
    lines.push(`<div><span>Stop (S/L)</span><strong>${escapeHtml(level(trade.stopLoss))}</strong></div>`);
    lines.push(
      `<div><span>Objectif (T/P)</span><strong>${escapeHtml(level(trade.takeProfit))}</strong></div>`,
    );
  }
  if (trade.partialCloses !== undefined && trade.partialCloses > 1) {
    lines.push(
      `<div><span>Clôture</span><strong>en ${escapeHtml(countLabel(trade.partialCloses, "fois", "fois"))} (sorties partielles)</strong></div>`,
    );
  }
  return lines.length === 0 ? "" : `<div class="result-lines">${lines.join("")}</div>`;
}

/** The journal row's mark: the stop and target under the operation's badge, as text. */
export function stopsMarkHtml(trade: Trade): string {
  if (trade.kind !== "close") return "";
  const parts: string[] = [];
  if (hasLevel(trade.stopLoss)) parts.push(`S/L ${levelText(trade.stopLoss)}`);
  if (hasLevel(trade.takeProfit)) parts.push(`T/P ${levelText(trade.takeProfit)}`);
  return parts.length === 0 ? "" : `<br><small class="mono">${escapeHtml(parts.join(" · "))}</small>`;
}
