// The trader's review habits as the workspace keeps them: playbooks with their rules, the list of
// mistakes, one page per day, and the limits of an account. Every field is optional in the record
// (older journals and backups hold none), so each is read through a tolerant reader here: a value
// of another shape counts as absent instead of refusing the whole journal.

export interface Playbook {
  /** Unique in the workspace (letter case ignored); operations are linked by it. */
  name: string;
  /** Short sentences, trimmed, non-empty, without repeats. */
  rules: string[];
}

export interface DayPage {
  plan: string;
  review: string;
  /** "" or one of DAY_MOODS (a restored value outside them is kept). */
  mood: string;
  tags: string[];
}

export type DrawdownMode = "static" | "trailing";

export interface AccountLimits {
  /** Amounts in the account's currency, above 0; null when the programme sets none. */
  dailyLoss: number | null;
  maxDrawdown: number | null;
  /** From the start ("static") or trailing the highest point reached ("trailing"). */
  drawdownMode: DrawdownMode;
  profitTarget: number | null;
  minTradingDays: number | null;
}

/** The review fields of one operation, each absent until the trader sets it. */
export interface TradeReview {
  /** Name of the playbook the operation followed. */
  playbook?: string;
  /** The playbook's rules ticked as followed (their texts). */
  rulesFollowed?: string[];
  /** Names of the mistakes the trader recognised in it. */
  mistakes?: string[];
}

export const DEFAULT_MISTAKES: readonly string[] = [
  "Entrée anticipée",
  "Stop déplacé",
  "Sortie précipitée",
  "Taille trop grande",
  "Revenge trade",
  "Hors plan",
];

export const DAY_MOODS = ["Excellente", "Bonne", "Moyenne", "Difficile", "Mauvaise"] as const;
export const DAY_TAG_SUGGESTIONS: readonly string[] = [
  "sommeil",
  "stress",
  "news",
  "fatigue",
  "concentration",
  "sport",
  "malade",
];

export const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Texts of a list, trimmed, empties and repeats (same letters) dropped; anything else gives []. */
export function textList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  const seen = new Set<string>();
  for (const item of value) {
    if (typeof item !== "string") continue;
    const text = item.trim();
    const key = text.toLocaleLowerCase("fr-FR");
    if (text === "" || seen.has(key)) continue;
    seen.add(key);
    out.push(text);
  }
  return out;
}

/** The workspace's playbooks, those of a sound shape, in their order. */
export function playbooksOf(workspace: { playbooks?: unknown }): Playbook[] {
  if (!Array.isArray(workspace.playbooks)) return [];
  const out: Playbook[] = [];
  const seen = new Set<string>();
  for (const p of workspace.playbooks) {
    if (!isObject(p) || typeof p.name !== "string") continue;
    const name = p.name.trim();
    const key = name.toLocaleLowerCase("fr-FR");
    if (name === "" || seen.has(key)) continue;
    seen.add(key);
    out.push({ name, rules: textList(p.rules) });
  }
  return out;
}

/** The trader's mistakes: the stored list, or the common ones until the trader changes it. */
export function mistakesOf(workspace: { mistakes?: unknown }): string[] {
  return Array.isArray(workspace.mistakes) ? textList(workspace.mistakes) : [...DEFAULT_MISTAKES];
}

function textOr(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** A day's page as stored, or null when there is none (or not of a page's shape). */
export function dayPageOf(workspace: { days?: unknown }, day: string): DayPage | null {
  const days = workspace.days;
  if (!isObject(days) || !DAY_KEY.test(day) || !Object.hasOwn(days, day)) return null;
  const page = days[day];
  if (!isObject(page)) return null;
  return {
    plan: textOr(page.plan),
    review: textOr(page.review),
    mood: textOr(page.mood),
    tags: textList(page.tags),
  };
}

/** Every stored day page, by date, latest first. */
export function dayPagesOf(workspace: { days?: unknown }): [string, DayPage][] {
  const days = workspace.days;
  if (!isObject(days)) return [];
  const out: [string, DayPage][] = [];
  for (const day of Object.keys(days)) {
    const page = dayPageOf(workspace, day);
    if (page) out.push([day, page]);
  }
  return out.sort((a, b) => (a[0] < b[0] ? 1 : a[0] > b[0] ? -1 : 0));
}

/** Whether a page holds anything written. */
export function pageIsBlank(page: DayPage): boolean {
  return page.plan.trim() === "" && page.review.trim() === "" && page.mood === "" && page.tags.length === 0;
}

function amountOr(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : null;
}

/** An account's limits, or null when none is set. */
export function limitsOf(account: { limits?: unknown }): AccountLimits | null {
  const l = account.limits;
  if (!isObject(l)) return null;
  const days = amountOr(l.minTradingDays);
  const limits: AccountLimits = {
    dailyLoss: amountOr(l.dailyLoss),
    maxDrawdown: amountOr(l.maxDrawdown),
    drawdownMode: l.drawdownMode === "trailing" ? "trailing" : "static",
    profitTarget: amountOr(l.profitTarget),
    minTradingDays: days === null ? null : Math.floor(days),
  };
  return limitsAreEmpty(limits) ? null : limits;
}

export function limitsAreEmpty(limits: AccountLimits): boolean {
  return (
    limits.dailyLoss === null &&
    limits.maxDrawdown === null &&
    limits.profitTarget === null &&
    (limits.minTradingDays === null || limits.minTradingDays < 1)
  );
}

/** The review fields of an operation, read tolerantly. */
export function reviewOf(trade: TradeReview | Record<string, unknown>): Required<TradeReview> {
  const t = trade as Record<string, unknown>;
  return {
    playbook: typeof t.playbook === "string" ? t.playbook.trim() : "",
    rulesFollowed: textList(t.rulesFollowed),
    mistakes: textList(t.mistakes),
  };
}

/** Whether the trader reviewed the operation (a playbook or a mistake on it). */
export function hasReview(trade: TradeReview): boolean {
  const r = reviewOf(trade);
  return r.playbook !== "" || r.mistakes.length > 0;
}
