// MetaTrader's printed summary beside the same figures computed here from the file's own
// operations: each pair equal, or the reason they differ where the two definitions do
// (MetaTrader counts a close at 0,00 as a win; MT4 divides its drawdown by the first deposit
// plus the peak; MT5 counts exit deals where the journal keeps one operation per position…).
import type { Trade } from "../../store/workspace";
import { figuresTimeline, periodFigures, type PeriodFigures } from "../../trades/figures";
import type { SummaryFigure } from "./labels";
import type { PrintedSummary } from "./printed";

/** How a figure is written: money, a count, a ratio, a percentage. */
export type ValueKind = "money" | "count" | "ratio" | "percent";

export interface ComparedFigure {
  figure: SummaryFigure;
  /** The French name of the figure. */
  label: string;
  /** Each value as printed, with its kind (a count and an amount, an amount and a %…). */
  printed: number[];
  /** Ours, in the same order; null where it has no value. */
  ours: (number | null)[];
  kinds: ValueKind[];
  same: boolean;
  /** Why the two differ, where the definitions do; "" otherwise. */
  reason: string;
}

export const REASON_ZERO_WIN = "MetaTrader compte une clôture à 0,00 comme gagnante.";
export const REASON_MT4_PCT =
  "MetaTrader 4 divise le repli par le premier dépôt augmenté du plus haut atteint ; ici, chaque résultat est rapporté au solde juste avant lui.";
export const REASON_MT5_PCT =
  "MetaTrader rapporte le repli au plus haut du solde ; ici, chaque résultat est rapporté au solde juste avant lui.";
export const REASON_SHARPE =
  "Définitions différentes : ici, moyenne des rendements par clôture divisée par leur écart type, sans annualisation.";
export const REASON_POSITIONS =
  "MetaTrader compte les transactions de sortie ; le journal compte une opération par position.";
export const REASON_UNKNOWN = "Écart non expliqué : vérifie que le fichier est complet.";

const LABELS: Readonly<Record<SummaryFigure, string>> = {
  deposits: "Dépôts et retraits",
  closedPl: "Résultat des clôtures",
  balance: "Solde",
  net: "Résultat net",
  grossProfit: "Profit brut",
  grossLoss: "Perte brute",
  profitFactor: "Profit factor",
  expectedPayoff: "Espérance par clôture",
  recoveryFactor: "Facteur de récupération",
  sharpe: "Ratio de Sharpe",
  drawdownAbsolute: "Repli absolu",
  drawdownMaximal: "Repli maximal",
  drawdownRelative: "Repli relatif",
  trades: "Clôtures",
  shortTrades: "Ventes (gagnantes %)",
  longTrades: "Achats (gagnants %)",
  profitTrades: "Clôtures gagnantes (% du total)",
  lossTrades: "Clôtures perdantes (% du total)",
  largestProfit: "Plus gros gain",
  largestLoss: "Plus grosse perte",
  averageProfit: "Gain moyen",
  averageLoss: "Perte moyenne",
  maxConsecutiveWins: "Plus longue série gagnante (montant)",
  maxConsecutiveLosses: "Plus longue série perdante (montant)",
  maximalConsecutiveProfit: "Gain consécutif maximal (clôtures)",
  maximalConsecutiveLoss: "Perte consécutive maximale (clôtures)",
  averageConsecutiveWins: "Série gagnante moyenne",
  averageConsecutiveLosses: "Série perdante moyenne",
};

/** Equal as printed: an amount to the report's last decimal (MetaTrader rounds halves away from
 * zero: -72.175 is printed -72.18), a count exactly, a ratio or a % to its two decimals. */
function sameValue(kind: ValueKind, printed: number, ours: number | null, decimals: number): boolean {
  if (ours === null || !Number.isFinite(ours)) return false;
  if (kind === "money") return Math.abs(printed - ours) <= 0.5 * 10 ** -decimals + 1e-9;
  if (kind === "count") return printed === ours;
  // Ratios and percentages are printed with two decimals.
  return Math.abs(printed - ours) < 0.005 + 1e-9;
}

interface Ours {
  values: (number | null)[];
  kinds: ValueKind[];
  /** The reason to give when the pair differs. */
  reason: string;
}

/** Ours for each printed figure that the file's operations can give. */
function oursOf(
  f: PeriodFigures,
  trades: readonly Trade[],
  mt4: boolean,
): Partial<Record<SummaryFigure, Ours>> {
  const { stats, quality: q } = f;
  const closes = trades.filter((t) => t.kind === "close");
  const side = (s: "buy" | "sell") => {
    const list = closes.filter((t) => t.side === s);
    const won = list.filter((t) => t.net > 0).length;
    return [list.length, list.length === 0 ? 0 : (won / list.length) * 100];
  };
  const zero = stats.breakeven > 0 ? REASON_ZERO_WIN : REASON_UNKNOWN;
  const share = (n: number) => (stats.count === 0 ? null : (n / stats.count) * 100);
  const pct = f.balance.drawdownPct === null ? null : f.balance.drawdownPct * 100;
  const pctReason = mt4 ? REASON_MT4_PCT : REASON_MT5_PCT;
  // An MT5 file read as positions (no entry deal left) has fewer closes than exit deals.
  const positions = !mt4 && !trades.some((t) => t.kind === "entry");
  const countReason = positions ? REASON_POSITIONS : REASON_UNKNOWN;
  const m = (values: (number | null)[], reason = REASON_UNKNOWN): Ours => ({
    values,
    kinds: values.map(() => "money"),
    reason,
  });
  return {
    net: m([stats.net]),
    grossProfit: m([q.grossProfit], zero),
    grossLoss: m([q.grossLoss]),
    profitFactor: { values: [stats.profitFactor], kinds: ["ratio"], reason: REASON_UNKNOWN },
    expectedPayoff: m([stats.average], countReason),
    recoveryFactor: { values: [f.recoveryFactor], kinds: ["ratio"], reason: pctReason },
    sharpe: { values: [q.sharpe], kinds: ["ratio"], reason: REASON_SHARPE },
    drawdownAbsolute: m([q.absoluteDrawdown]),
    drawdownMaximal: { values: [stats.drawdown, pct], kinds: ["money", "percent"], reason: pctReason },
    drawdownRelative: { values: [pct, stats.drawdown], kinds: ["percent", "money"], reason: pctReason },
    trades: { values: [stats.count], kinds: ["count"], reason: countReason },
    shortTrades: { values: side("sell"), kinds: ["count", "percent"], reason: zero },
    longTrades: { values: side("buy"), kinds: ["count", "percent"], reason: zero },
    profitTrades: { values: [stats.wins, share(stats.wins)], kinds: ["count", "percent"], reason: zero },
    lossTrades: { values: [stats.losses, share(stats.losses)], kinds: ["count", "percent"], reason: zero },
    largestProfit: m([q.largestWin], zero),
    largestLoss: m([q.largestLoss]),
    averageProfit: m([q.averageWin], zero),
    averageLoss: m([q.averageLoss]),
    maxConsecutiveWins: {
      values: [q.longestWinStreak, q.longestWinAmount],
      kinds: ["count", "money"],
      reason: zero,
    },
    maxConsecutiveLosses: {
      values: [q.longestLossStreak, q.longestLossAmount],
      kinds: ["count", "money"],
      reason: zero,
    },
    maximalConsecutiveProfit: {
      values: [q.bestRun?.amount ?? null, q.bestRun?.count ?? null],
      kinds: ["money", "count"],
      reason: zero,
    },
    maximalConsecutiveLoss: {
      values: [q.worstRun?.amount ?? null, q.worstRun?.count ?? null],
      kinds: ["money", "count"],
      reason: zero,
    },
    averageConsecutiveWins: { values: [q.averageWinRun], kinds: ["count"], reason: zero },
    averageConsecutiveLosses: { values: [q.averageLossRun], kinds: ["count"], reason: zero },
  };
}

/** The order the figures are listed in, MetaTrader's own. */
const ORDER: readonly SummaryFigure[] = [
  "net",
  "grossProfit",
  "grossLoss",
  "profitFactor",
  "expectedPayoff",
  "recoveryFactor",
  "sharpe",
  "drawdownAbsolute",
  "drawdownMaximal",
  "drawdownRelative",
  "trades",
  "shortTrades",
  "longTrades",
  "profitTrades",
  "lossTrades",
  "largestProfit",
  "largestLoss",
  "averageProfit",
  "averageLoss",
  "maxConsecutiveWins",
  "maxConsecutiveLosses",
  "maximalConsecutiveProfit",
  "maximalConsecutiveLoss",
  "averageConsecutiveWins",
  "averageConsecutiveLosses",
];

/**
 * Each figure the report prints, beside ours from `trades` (the file's operations, one account).
 * `mt4`: the report is MetaTrader 4's, whose drawdown % has its own definition.
 */
export function compareSummary(
  printed: PrintedSummary,
  trades: readonly Trade[],
  mt4: boolean,
): ComparedFigure[] {
  const accountId = trades[0]?.accountId ?? "";
  const timeline = figuresTimeline(trades, [{ id: accountId, initialBalance: null }]);
  const f = periodFigures(timeline, 0, timeline.base.length, "", "");
  const ours = oursOf(f, trades, mt4);
  const out: ComparedFigure[] = [];
  for (const figure of ORDER) {
    const values = printed[figure];
    const mine = ours[figure];
    if (values === undefined || mine === undefined) continue;
    const n = Math.min(values.length, mine.values.length);
    const own = mine.values.slice(0, n).map((v) => (v === null || !Number.isFinite(v) ? null : v));
    const kinds = mine.kinds.slice(0, n);
    let same = true;
    for (let k = 0; k < n; k++) {
      const kind = kinds[k] as ValueKind;
      const value = values[k] as number;
      // Losses are printed positive by MT4, negative by MT5; an average run rounded to the unit.
      let mineValue = own[k] ?? null;
      if (figure === "grossLoss" && mineValue !== null) mineValue = value < 0 ? -mineValue : mineValue;
      if (figure.startsWith("averageConsecutive") && mineValue !== null) mineValue = Math.round(mineValue);
      if (!sameValue(kind, value, mineValue, printed.decimals ?? 2)) same = false;
    }
    if (figure === "grossLoss" && own[0] !== null && (values[0] as number) < 0) own[0] = -(own[0] as number);
    out.push({
      figure,
      label: LABELS[figure],
      printed: values.slice(0, n),
      ours: own,
      kinds,
      same,
      reason: same ? "" : mine.reason,
    });
  }
  return out;
}
