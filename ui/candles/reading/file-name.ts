// Symbol and period from a history file's name, as the terminals write them: MT4 names its
// files SYMBOL+minutes ("EURUSD60.hst", "EURUSD15.csv"), MT5's export SYMBOL_TIMEFRAME_from_to
// ("EURUSD_M15_202501020000_202508190000.csv"). What the name gives is only offered: the
// trader confirms it.
import { CANDLE_PERIODS, PERIOD_CODES, type CandlePeriod } from "../series";

const BY_CODE = new Map(
  Object.entries(PERIOD_CODES).map(([minutes, code]) => [code, Number(minutes) as CandlePeriod]),
);

export function isCandlePeriod(value: unknown): value is CandlePeriod {
  return typeof value === "number" && (CANDLE_PERIODS as readonly number[]).includes(value);
}

export interface NameGuess {
  symbol: string | null;
  period: CandlePeriod | null;
}

/** The symbol and period a file's name suggests; null for what it does not say. */
export function guessFromName(fileName: string): NameGuess {
  const base = (fileName.split(/[\\/]/).pop() ?? "").replace(/\.[A-Za-z0-9]{1,4}$/, "");
  const tokens = base.split(/[_\s,]+/).filter((t) => t !== "");
  const coded = tokens.findIndex((t, i) => i > 0 && BY_CODE.has(t.toUpperCase()));
  if (coded > 0) {
    return {
      symbol: tokens[coded - 1] ?? null,
      period: BY_CODE.get((tokens[coded] as string).toUpperCase()) ?? null,
    };
  }
  const last = tokens[tokens.length - 1] ?? "";
  // The longest run of final digits that is a period and leaves a symbol: "GER4015" is GER40 M15.
  for (let cut = 3; cut < last.length; cut++) {
    const digits = last.slice(cut);
    if (!/^[1-9]\d*$/.test(digits)) continue;
    const minutes = Number(digits);
    if (isCandlePeriod(minutes)) return { symbol: last.slice(0, cut), period: minutes };
  }
  return { symbol: last === "" ? null : last, period: null };
}
