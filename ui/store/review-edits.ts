// The named edits of the review habits (playbooks, mistakes, day pages, account limits), for
// dispatch. A playbook or a mistake is linked to operations by its name: renaming one rewrites the
// operations that carry it, deleting one takes it off them, so no operation points at nothing.
import {
  type AccountLimits,
  DAY_KEY,
  type DayPage,
  type Playbook,
  limitsAreEmpty,
  mistakesOf,
  pageIsBlank,
  playbooksOf,
  reviewOf,
  textList,
} from "./review-record";
import type { Edit, State } from "./state";
import type { Trade, Workspace } from "./workspace";

export const PLAYBOOK_NAME_MAX = 100;
export const RULE_MAX = 200;
export const RULES_MAX = 30;
export const MISTAKE_MAX = 60;
export const DAY_TEXT_MAX = 10000;

export const MSG_PLAYBOOK_NAME_EMPTY = "Donne un nom à ce playbook.";
export const MSG_PLAYBOOK_NAME_TAKEN = "Un playbook porte déjà ce nom.";
export const MSG_PLAYBOOK_GONE = "Ce playbook n’existe plus.";
export const MSG_RULES_TOO_MANY = `Un playbook compte au plus ${RULES_MAX} règles.`;
export const MSG_MISTAKE_EMPTY = "Donne un nom à cette erreur.";
export const MSG_MISTAKE_TAKEN = "Cette erreur est déjà dans ta liste.";
export const MSG_DAY_INVALID = "Date de journée invalide.";
export const MSG_LIMIT_ACCOUNT_GONE = "Ce compte n’existe plus.";

const same = (a: string, b: string): boolean => a.toLocaleLowerCase("fr-FR") === b.toLocaleLowerCase("fr-FR");

function onWorkspace(name: string, change: (workspace: Workspace) => Workspace): Edit {
  return { name, apply: (state: State) => ({ ...state, workspace: change(state.workspace) }) };
}

/** Replaces the operations `change` returns another value for, sharing the others. */
function mapTrades(workspace: Workspace, change: (trade: Trade) => Trade): Workspace {
  let changed = false;
  const trades = workspace.trades.map((t) => {
    const next = change(t);
    if (next !== t) changed = true;
    return next;
  });
  return changed ? { ...workspace, trades } : workspace;
}

/** A copy of the operation without the given keys. */
function without(trade: Trade, keys: readonly (keyof Trade)[]): Trade {
  const copy = { ...trade };
  for (const key of keys) delete copy[key];
  return copy;
}

function cleanName(text: string, max: number): string {
  return text.trim().replace(/\s+/g, " ").slice(0, max).trim();
}

/** Rules as the trader typed them, one per entry: trimmed, empties and repeats dropped. */
export function cleanRules(rules: readonly string[]): string[] {
  const out = textList(rules.map((r) => cleanName(r, RULE_MAX)));
  if (out.length > RULES_MAX) throw new Error(MSG_RULES_TOO_MANY);
  return out;
}

function checkedPlaybookName(workspace: Workspace, name: string, except = ""): string {
  const clean = cleanName(name, PLAYBOOK_NAME_MAX);
  if (clean === "") throw new Error(MSG_PLAYBOOK_NAME_EMPTY);
  if (playbooksOf(workspace).some((p) => same(p.name, clean) && !same(p.name, except)))
    throw new Error(MSG_PLAYBOOK_NAME_TAKEN);
  return clean;
}

export function createPlaybook(name: string, rules: readonly string[]): Edit {
  return onWorkspace("createPlaybook", (workspace) => {
    const playbook: Playbook = { name: checkedPlaybookName(workspace, name), rules: cleanRules(rules) };
    return { ...workspace, playbooks: [...playbooksOf(workspace), playbook] };
  });
}

/** Renames a playbook and sets its rules; its operations follow the new name. */
export function updatePlaybook(current: string, name: string, rules: readonly string[]): Edit {
  return onWorkspace("updatePlaybook", (workspace) => {
    const list = playbooksOf(workspace);
    const at = list.findIndex((p) => p.name === current);
    if (at < 0) throw new Error(MSG_PLAYBOOK_GONE);
    const next: Playbook = { name: checkedPlaybookName(workspace, name, current), rules: cleanRules(rules) };
    const playbooks = list.map((p, i) => (i === at ? next : p));
    const renamed =
      next.name === current
        ? workspace
        : mapTrades(workspace, (t) => (reviewOf(t).playbook === current ? { ...t, playbook: next.name } : t));
    return { ...renamed, playbooks };
  });
}

/** Deletes a playbook; its operations lose the link and their ticked rules. */
export function deletePlaybook(name: string): Edit {
  return onWorkspace("deletePlaybook", (workspace) => {
    const list = playbooksOf(workspace);
    if (!list.some((p) => p.name === name)) throw new Error(MSG_PLAYBOOK_GONE);
    const unlinked = mapTrades(workspace, (t) =>
      reviewOf(t).playbook === name ? without(t, ["playbook", "rulesFollowed"]) : t,
    );
    return { ...unlinked, playbooks: list.filter((p) => p.name !== name) };
  });
}

/** What turning the typed strategies into playbooks would do. */
export interface StrategyConversion {
  /** Playbooks to create, one per distinct strategy without a playbook of its name. */
  created: string[];
  /** Operations with a strategy and no playbook yet, to be linked. */
  linked: number;
}

function strategyName(trade: Trade): string {
  return cleanName(typeof trade.strategy === "string" ? trade.strategy : "", PLAYBOOK_NAME_MAX);
}

export function planStrategyConversion(workspace: Workspace): StrategyConversion {
  const known = playbooksOf(workspace).map((p) => p.name);
  const created: string[] = [];
  let linked = 0;
  for (const trade of workspace.trades) {
    const name = strategyName(trade);
    if (name === "" || reviewOf(trade).playbook !== "") continue;
    linked++;
    if (![...known, ...created].some((n) => same(n, name))) created.push(name);
  }
  return { created, linked };
}

/**
 * One playbook per distinct strategy (letter case ignored, the first spelling kept; an existing
 * playbook of that name is reused), and every operation with a strategy and no playbook linked to
 * it. The strategy texts stay as they are.
 */
export function convertStrategies(): Edit {
  return onWorkspace("convertStrategies", (workspace) => {
    const { created } = planStrategyConversion(workspace);
    const playbooks = [...playbooksOf(workspace), ...created.map((name) => ({ name, rules: [] }))];
    const linked = mapTrades(workspace, (t) => {
      const name = strategyName(t);
      if (name === "" || reviewOf(t).playbook !== "") return t;
      const playbook = playbooks.find((p) => same(p.name, name)) as Playbook;
      return { ...t, playbook: playbook.name };
    });
    return { ...linked, playbooks };
  });
}

// ---------------------------------------------------------------------------------------------
// Mistakes

function checkedMistake(list: readonly string[], name: string, except = ""): string {
  const clean = cleanName(name, MISTAKE_MAX);
  if (clean === "") throw new Error(MSG_MISTAKE_EMPTY);
  if (list.some((m) => same(m, clean) && !same(m, except))) throw new Error(MSG_MISTAKE_TAKEN);
  return clean;
}

export function addMistake(name: string): Edit {
  return onWorkspace("addMistake", (workspace) => {
    const list = mistakesOf(workspace);
    return { ...workspace, mistakes: [...list, checkedMistake(list, name)] };
  });
}

/** Renames a mistake of the list and on every operation that carries it. */
export function renameMistake(current: string, name: string): Edit {
  return onWorkspace("renameMistake", (workspace) => {
    const list = mistakesOf(workspace);
    const next = checkedMistake(list, name, current);
    const renamed = mapTrades(workspace, (t) => {
      const mistakes = reviewOf(t).mistakes;
      return mistakes.includes(current)
        ? { ...t, mistakes: mistakes.map((m) => (m === current ? next : m)) }
        : t;
    });
    return { ...renamed, mistakes: list.map((m) => (m === current ? next : m)) };
  });
}

/** Takes a mistake out of the list and off every operation. */
export function removeMistake(name: string): Edit {
  return onWorkspace("removeMistake", (workspace) => {
    const cleared = mapTrades(workspace, (t) => {
      const mistakes = reviewOf(t).mistakes;
      if (!mistakes.includes(name)) return t;
      const rest = mistakes.filter((m) => m !== name);
      return rest.length === 0 ? without(t, ["mistakes"]) : { ...t, mistakes: rest };
    });
    return { ...cleared, mistakes: mistakesOf(workspace).filter((m) => m !== name) };
  });
}

// ---------------------------------------------------------------------------------------------
// Day pages and limits

/** Writes a day's page; a blank one is removed, so a day without anything shows no page. */
export function saveDayPage(day: string, page: DayPage): Edit {
  return onWorkspace("saveDayPage", (workspace) => {
    if (!DAY_KEY.test(day)) throw new Error(MSG_DAY_INVALID);
    const days: Record<string, DayPage> = { ...(workspace.days ?? {}) };
    const clean: DayPage = {
      plan: page.plan.slice(0, DAY_TEXT_MAX),
      review: page.review.slice(0, DAY_TEXT_MAX),
      mood: page.mood,
      tags: textList(page.tags),
    };
    if (pageIsBlank(clean)) {
      if (!Object.hasOwn(days, day)) return workspace;
      delete days[day];
    } else {
      days[day] = clean;
    }
    return { ...workspace, days };
  });
}

/** Sets an account's limits; none set removes them. */
export function setAccountLimits(accountId: string, limits: AccountLimits): Edit {
  return onWorkspace("setAccountLimits", (workspace) => {
    if (!workspace.accounts.some((a) => a.id === accountId)) throw new Error(MSG_LIMIT_ACCOUNT_GONE);
    const accounts = workspace.accounts.map((a) => {
      if (a.id !== accountId) return a;
      if (limitsAreEmpty(limits)) {
        const { limits: _dropped, ...rest } = a;
        return rest;
      }
      return { ...a, limits: { ...limits } };
    });
    return { ...workspace, accounts };
  });
}
