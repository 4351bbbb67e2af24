// Figures of the review habits on many trades (Node): the account's standing against its limits,
// the playbooks' and mistakes' results, the day pages searched. Each is printed beside its peer,
// the results' own figures walk of the same trades (timeline and whole-period figures), and their
// ratio: what the review panels add to a drawing of "Mes résultats".
import { figuresTimeline, periodFigures } from "../../ui/trades/figures";
import { limitStanding } from "../../ui/review/limits";
import { mistakeOutcomes, playbookOutcomes } from "../../ui/review/outcomes";
import { searchDayPages } from "../../ui/review/day-search";
import type { DayPage } from "../../ui/store/review-record";
import type { Trade, Workspace } from "../../ui/store/workspace";
import { manyTrades } from "../import/generate";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const runs = smoke ? 1 : 5;
const count = smoke ? 10_000 : 100_000;
const pageCount = smoke ? 200 : 2_000;

function best(fn: () => void): number {
  fn(); // warm-up
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn();
    min = Math.min(min, performance.now() - t0);
  }
  return min;
}

const playbooks = ["Cassure", "Retest", "Range", "News"].map((name) => ({
  name,
  rules: ["Tendance", "Stop", "Taille"],
}));
const mistakes = ["Entrée anticipée", "Stop déplacé", "Hors plan"];
// One operation in three reviewed, as a trader who reviews most days.
const trades: Trade[] = manyTrades(count, "acc").map((t, i) =>
  i % 3 === 0
    ? {
        ...t,
        playbook: playbooks[i % 4]?.name,
        rulesFollowed: i % 2 ? ["Tendance", "Stop", "Taille"] : ["Tendance"],
        mistakes: i % 5 === 0 ? [mistakes[i % 3] as string] : [],
      }
    : t,
);
const days: Record<string, DayPage> = {};
for (let d = 0; d < pageCount; d++) {
  const day = new Date(Date.UTC(2020, 0, 1) + d * 86_400_000).toISOString().slice(0, 10);
  days[day] = {
    plan: `Niveaux du jour ${d}, annonces à surveiller, pas plus de trois trades.`,
    review: "Bilan de séance.",
    mood: "Bonne",
    tags: ["news"],
  };
}
const workspace = {
  version: 1,
  accounts: [],
  trades,
  imports: [],
  selectedAccount: "",
  checklist: {},
  days,
} as Workspace;
const limits = {
  dailyLoss: 500,
  maxDrawdown: 2000,
  drawdownMode: "trailing",
  profitTarget: 5000,
  minTradingDays: 4,
} as const;

const peer = best(() => {
  const timeline = figuresTimeline(trades, [{ id: "acc", initialBalance: null }]);
  periodFigures(timeline, 0, timeline.base.length, "", "");
});
const figures = [
  ["review_limits_standing", best(() => limitStanding(trades, limits))],
  [
    "review_playbook_mistake_results",
    best(() => (playbookOutcomes(trades, playbooks), mistakeOutcomes(trades, mistakes))),
  ],
] as const;
const label = smoke ? "10k" : "100k";
const out = [`review_results_figures_walk_${label}_time ${peer.toFixed(2)} ms`];
for (const [name, ms] of figures) {
  out.push(`${name}_${label}_time ${ms.toFixed(2)} ms`);
  out.push(`${name}_${label}_ratio_to_figures_walk ${(ms / peer).toFixed(3)} ratio`);
}
out.push(
  `review_day_search_${pageCount}_pages_time ${best(() => searchDayPages(workspace, "annonces")).toFixed(2)} ms`,
);
process.stdout.write(`${out.join("\n")}\n`);
