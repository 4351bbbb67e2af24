// The review figures of "Mes résultats": per playbook, the operations where every rule was
// followed against those where one was broken; per mistake, what the operations carrying it
// cost. Pure; the operations are those of the scope and period shown.
import { type Playbook, type TradeReview, reviewOf } from "../store/review-record";
import type { Trade } from "../store/workspace";

export interface Group {
  /** Closes counted (MT5 entry deals add their costs to the net only). */
  count: number;
  net: number;
  wins: number;
}

export interface PlaybookOutcome {
  name: string;
  rules: number;
  followed: Group;
  broken: Group;
}

export interface MistakeOutcome {
  name: string;
  count: number;
  /** Net of the operations carrying it: below 0 is what it cost. */
  net: number;
}

type Reviewed = Pick<Trade, "kind" | "net"> & TradeReview;

function emptyGroup(): Group {
  return { count: 0, net: 0, wins: 0 };
}

function add(group: Group, trade: Reviewed): void {
  group.net = Math.round((group.net + trade.net) * 1e8) / 1e8;
  if (trade.kind !== "close") return;
  group.count++;
  if (trade.net > 0) group.wins++;
}

/** Whether every rule of the playbook is ticked on the operation (a playbook without rules: yes). */
export function followedEveryRule(playbook: Playbook, ticked: readonly unknown[]): boolean {
  return playbook.rules.every((rule) => ticked.some((t) => typeof t === "string" && t.trim() === rule));
}

/** One line per playbook in the trader's order, linked operations only. */
export function playbookOutcomes(
  trades: readonly Reviewed[],
  playbooks: readonly Playbook[],
): PlaybookOutcome[] {
  const lines = new Map(
    playbooks.map((p) => [
      p.name,
      { name: p.name, rules: p.rules.length, followed: emptyGroup(), broken: emptyGroup() },
    ]),
  );
  const byName = new Map(playbooks.map((p) => [p.name, p]));
  const linked = new Set<string>();
  for (const trade of trades) {
    // Read without copying: most operations carry no review, and those that do are read once.
    if (trade.kind === "cash" || typeof trade.playbook !== "string") continue;
    const name = trade.playbook.trim();
    const playbook = byName.get(name);
    const line = lines.get(name);
    if (!playbook || !line) continue;
    linked.add(playbook.name);
    const ticked = Array.isArray(trade.rulesFollowed) ? trade.rulesFollowed : [];
    add(followedEveryRule(playbook, ticked) ? line.followed : line.broken, trade);
  }
  return [...lines.values()].filter((l) => linked.has(l.name));
}

/** One line per mistake met in the operations, costliest first (then in the trader's list order). */
export function mistakeOutcomes(trades: readonly Reviewed[], list: readonly string[]): MistakeOutcome[] {
  const lines = new Map<string, MistakeOutcome>();
  for (const trade of trades) {
    const carried = trade.mistakes;
    if (trade.kind === "cash" || !Array.isArray(carried) || carried.length === 0) continue;
    for (const raw of carried.length === 1 ? carried : reviewOf(trade).mistakes) {
      const name = typeof raw === "string" ? raw.trim() : "";
      if (name === "") continue;
      const line = lines.get(name) ?? { name, count: 0, net: 0 };
      line.net = Math.round((line.net + trade.net) * 1e8) / 1e8;
      if (trade.kind === "close") line.count++;
      lines.set(name, line);
    }
  }
  const order = (name: string) => {
    const at = list.indexOf(name);
    return at < 0 ? list.length : at;
  };
  return [...lines.values()].sort((a, b) => a.net - b.net || order(a.name) - order(b.name));
}
