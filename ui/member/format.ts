// Display rules of the member space: relative ages, status and direction badges, the feed's
// freshness and count badges. Everything that comes from the hub is escaped here.
import { escapeHtml, formatNumber } from "../shell/helpers";
import { plainNumber } from "../shell/hub-format";

export type BadgeKind = "neutral" | "gold" | "positive" | "negative" | "warning";

export function badgeHtml(kind: BadgeKind, text: string, id?: string): string {
  const idAttr = id ? ` id="${id}"` : "";
  return `<span${idAttr} class="badge ${kind}">${escapeHtml(text)}</span>`;
}

/** Seconds as a French relative age: "il y a 5 s", "il y a 3 min", "il y a 2 h", "il y a 4 j". */
export function ageText(seconds: unknown): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds)) return "âge inconnu";
  if (seconds < 90) return `il y a ${Math.max(0, Math.round(seconds))} s`;
  if (seconds < 5400) return `il y a ${Math.round(seconds / 60)} min`;
  if (seconds < 172800) return `il y a ${Math.round(seconds / 3600)} h`;
  return `il y a ${Math.round(seconds / 86400)} j`;
}

export function statusKind(status: string): BadgeKind {
  if (status === "OPEN" || status === "DEMANDE") return "gold";
  if (status === "TP_HIT" || status === "EXECUTE") return "positive";
  if (status === "SL_HIT") return "negative";
  return "neutral";
}

export function statusBadge(status: unknown): string {
  const text = textOf(status);
  return badgeHtml(statusKind(text), text);
}

/** A direction: LONG or BUY (any case) is a purchase, anything else a sale; "—" when empty. */
export function sideBadge(direction: unknown): string {
  const text = textOf(direction);
  if (text === "") return badgeHtml("neutral", "—");
  const upper = text.toUpperCase();
  return badgeHtml(upper === "LONG" || upper === "BUY" ? "positive" : "negative", text);
}

/** The feed's freshness badge from `fraicheur.value` (seconds). */
export function freshnessBadge(value: unknown): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return badgeHtml("neutral", "fraîcheur inconnue");
  const kind: BadgeKind = value < 120 ? "gold" : value < 1800 ? "neutral" : "warning";
  return badgeHtml(kind, ageText(value));
}

export function signalCountText(count: number): string {
  return `${count} ${count > 1 ? "signaux" : "signal"}`;
}

/** A hub value as text: null and absent give the empty text. */
export function textOf(value: unknown): string {
  if (value === null || value === undefined) return "";
  return typeof value === "string" ? value : String(value);
}

export function isNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export { isRecord } from "../shell/hub-record";

export function listOf(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/**
 * A price or level in French format: two decimals, or more (up to six) when the hub's number
 * has them, so that 1.0842 and 1.0828 do not both read 1,08.
 */
export function priceText(value: unknown): string {
  if (!isNumber(value)) return "—";
  const decimals = plainNumber(value).split(".")[1]?.length ?? 0;
  return formatNumber(value, Math.min(6, Math.max(2, decimals)));
}

/**
 * Replaces an element's content; a disclosure that the trader had opened stays open when the
 * new content holds one with the same summary (refreshes redraw every 30 s).
 */
export function replaceContent(element: Element, markup: string): void {
  const open = new Set(
    [...element.querySelectorAll("details[open] > summary")].map((summary) => summary.textContent),
  );
  element.innerHTML = markup;
  for (const summary of element.querySelectorAll("details > summary")) {
    if (open.has(summary.textContent) && summary.parentElement instanceof HTMLDetailsElement) {
      summary.parentElement.open = true;
    }
  }
}
