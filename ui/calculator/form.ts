// The calculator's form values (texts as typed) and what is derived from them without the DOM:
// the sizing input and the copied summary.
import { parseAmount } from "../readers/amount";
import { nounFor } from "../shell/helpers";
import type { PositionSize, PositionSizeInput } from "./position-size";

export interface CalculatorValues {
  capital: string;
  riskPct: string;
  side: string;
  symbol: string;
  entry: string;
  stop: string;
  target: string;
  tickSize: string;
  tickValue: string;
  minLot: string;
  maxLot: string;
  lotStep: string;
  commission: string;
  slippageTicks: string;
}

export const CALCULATOR_KEYS = [
  "capital",
  "riskPct",
  "side",
  "symbol",
  "entry",
  "stop",
  "target",
  "tickSize",
  "tickValue",
  "minLot",
  "maxLot",
  "lotStep",
  "commission",
  "slippageTicks",
] as const satisfies readonly (keyof CalculatorValues)[];

export const DEFAULT_VALUES: Readonly<CalculatorValues> = {
  capital: "10000",
  riskPct: "1",
  side: "buy",
  symbol: "",
  entry: "",
  stop: "",
  target: "",
  tickSize: "",
  tickValue: "",
  minLot: "0.01",
  maxLot: "100",
  lotStep: "0.01",
  commission: "0",
  slippageTicks: "0",
};

export const EXAMPLE_VALUES: Readonly<CalculatorValues> = {
  capital: "10000",
  riskPct: "1",
  side: "buy",
  symbol: "EURUSD · exemple USD",
  entry: "1.10000",
  stop: "1.09800",
  target: "1.10400",
  tickSize: "0.00001",
  tickValue: "1",
  minLot: "0.01",
  maxLot: "100",
  lotStep: "0.01",
  commission: "7",
  slippageTicks: "0",
};

/** A text that cannot be read becomes not-a-number, which the first check refuses. */
function amount(text: string): number {
  return parseAmount(text) ?? Number.NaN;
}

export function toSizeInput(values: CalculatorValues): PositionSizeInput {
  const input: PositionSizeInput = {
    capital: amount(values.capital),
    riskPct: amount(values.riskPct),
    side: values.side,
    entry: amount(values.entry),
    stop: amount(values.stop),
    tickSize: amount(values.tickSize),
    tickValue: amount(values.tickValue),
    minLot: amount(values.minLot),
    maxLot: amount(values.maxLot),
    lotStep: amount(values.lotStep),
    commission: amount(values.commission),
    slippageTicks: amount(values.slippageTicks),
  };
  if (values.target.trim() !== "") input.target = amount(values.target);
  return input;
}

/** Shortest decimal text with a decimal point and never an exponent (0.48, 12, 0.000000001). */
export function plainDecimal(value: number): string {
  if (!Number.isFinite(value)) return "—";
  const text = String(value);
  if (!/e/i.test(text)) return text;
  // Small or huge magnitudes: write every digit out, then drop the trailing zeros.
  const fixed = value.toFixed(20).replace(/0+$/, "").replace(/\.$/, "");
  return Math.abs(value) >= 1 ? BigInt(Math.round(value)).toString() : fixed;
}

/** The five lines put on the clipboard by "Copier le résumé". */
export function summaryText(
  values: CalculatorValues,
  size: PositionSize,
  money: (value: number) => string,
): string {
  const side = values.side === "sell" ? "Vente" : "Achat";
  const target = values.target.trim() === "" ? "" : ` · Cible : ${values.target}`;
  return [
    `${values.symbol.trim() === "" ? "Instrument" : values.symbol} · ${side}`,
    `Entrée : ${values.entry} · Stop : ${values.stop}${target}`,
    `Volume : ${plainDecimal(size.lots)} ${nounFor(size.lots, "lot", "lots")}`,
    `Perte estimée au stop : ${money(size.estimatedLoss)}`,
    "Spécifications saisies par l’utilisateur. Marge et gaps non inclus.",
  ].join("\n");
}
