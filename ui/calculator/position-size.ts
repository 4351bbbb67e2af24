// Position sizing: the largest volume, on the broker's step, whose loss at the stop stays
// within the risk budget. Pure: no DOM, no state.

export interface PositionSizeInput {
  capital: number;
  /** Percent of the capital put at risk. */
  riskPct: number;
  side: string;
  entry: number;
  stop: number;
  /** Absent when the trader gave no target. */
  target?: number;
  /** Smallest price change of the contract. */
  tickSize: number;
  /** Value of one tick for one lot, in the account currency. */
  tickValue: number;
  minLot: number;
  maxLot: number;
  lotStep: number;
  /** Round-trip fees per lot, in the account currency. */
  commission: number;
  /** Extra ticks added to the stop distance. */
  slippageTicks: number;
}

export interface PositionSize {
  lots: number;
  budget: number;
  lossPerLot: number;
  estimatedLoss: number;
  unused: number;
  rewardRisk: number | null;
  reason: string | null;
}

export const INCOMPATIBLE_REASON =
  "Le lot minimum du courtier dépasse ce budget de risque. Aucun volume compatible.";

export const SIZE_MESSAGES = {
  positive:
    "Renseigne des valeurs positives pour le capital, le risque, les prix et les spécifications du contrat.",
  riskCap: "Le risque ne peut pas dépasser 100 % du capital.",
  costs: "Les frais et le glissement doivent être des nombres positifs ou nuls.",
  limits: "Les limites de volume du courtier sont incohérentes.",
  side: "Choisis Achat ou Vente.",
  buyStop: "Pour un achat, place le stop sous le prix d’entrée.",
  sellStop: "Pour une vente, place le stop au-dessus du prix d’entrée.",
  target: "La cible doit être du côté du gain par rapport à l’entrée.",
  overflow: "Ces valeurs dépassent la capacité de calcul.",
} as const;

/** A failed sizing: the message is meant for the trader. */
export class PositionSizeError extends Error {
  override name = "PositionSizeError";
}

// Tolerances of the volume rounding.
const STEP_TOLERANCE = 1e-12; // keeps a raw volume a rounding error below a step on that step
const BUDGET_TOLERANCE = 1e-8; // loss allowed above the budget before stepping down
const MIN_LOT_TOLERANCE = 1e-10;

function roundSignificant(value: number): number {
  return Number(value.toPrecision(12));
}

function isPositive(value: number): boolean {
  return Number.isFinite(value) && value > 0;
}

function isZeroOrMore(value: number): boolean {
  return Number.isFinite(value) && value >= 0;
}

/** Sizes the position or throws a PositionSizeError carrying the first failed check's message. */
export function computePositionSize(input: PositionSizeInput): PositionSize {
  const { capital, riskPct, entry, stop, tickSize, tickValue, minLot, maxLot, lotStep } = input;
  if (![capital, riskPct, entry, stop, tickSize, tickValue, minLot, maxLot, lotStep].every(isPositive)) {
    throw new PositionSizeError(SIZE_MESSAGES.positive);
  }
  if (riskPct > 100) throw new PositionSizeError(SIZE_MESSAGES.riskCap);
  if (!isZeroOrMore(input.commission) || !isZeroOrMore(input.slippageTicks)) {
    throw new PositionSizeError(SIZE_MESSAGES.costs);
  }
  if (minLot > maxLot || lotStep > maxLot) throw new PositionSizeError(SIZE_MESSAGES.limits);
  if (input.side !== "buy" && input.side !== "sell") throw new PositionSizeError(SIZE_MESSAGES.side);
  if (input.side === "buy" && stop >= entry) throw new PositionSizeError(SIZE_MESSAGES.buyStop);
  if (input.side === "sell" && stop <= entry) throw new PositionSizeError(SIZE_MESSAGES.sellStop);

  const distance = Math.abs(entry - stop);
  let rewardRisk: number | null = null;
  if (input.target !== undefined) {
    const target = input.target;
    const onGainSide = input.side === "buy" ? target > entry : target < entry;
    if (!isPositive(target) || !onGainSide) throw new PositionSizeError(SIZE_MESSAGES.target);
    rewardRisk = Math.abs(target - entry) / distance;
  }

  const budget = (capital * riskPct) / 100;
  const lossPerLot = (distance / tickSize + input.slippageTicks) * tickValue + input.commission;
  if (!Number.isFinite(budget) || !Number.isFinite(lossPerLot) || lossPerLot <= 0) {
    throw new PositionSizeError(SIZE_MESSAGES.overflow);
  }

  const raw = Math.min(budget / lossPerLot, maxLot);
  let lots = roundSignificant(Math.floor((raw + STEP_TOLERANCE) / lotStep) * lotStep);
  if (lots * lossPerLot > budget + BUDGET_TOLERANCE) lots = roundSignificant(lots - lotStep);
  let reason: string | null = null;
  if (lots < minLot - MIN_LOT_TOLERANCE) {
    lots = 0;
    reason = INCOMPATIBLE_REASON;
  }
  const estimatedLoss = lots * lossPerLot;
  return {
    lots,
    budget,
    lossPerLot,
    estimatedLoss,
    unused: Math.max(0, budget - estimatedLoss),
    rewardRisk,
    reason,
  };
}

/** Decimals shown for a volume: the lot step's own decimals, between 2 and 8. */
export function lotDecimals(lotStepText: string): number {
  const match = /[.,](\d*)/.exec(lotStepText.trim());
  const digits = match?.[1]?.length ?? 0;
  return Math.min(8, Math.max(2, digits));
}
