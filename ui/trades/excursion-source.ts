// The stored price history that operation charts and MAE/MFE read (a test or a benchmark hands in
// its own), and a count of its changes, so that bars read before a change are never reused.
import { CANDLES_CHANGED, storedCandles } from "../candles/database";
import type { CandleSource } from "../candles/series";

let source: CandleSource = storedCandles;
let generation = 0;

if (typeof window !== "undefined" && typeof window.addEventListener === "function")
  window.addEventListener(CANDLES_CHANGED, () => generation++);

export function candleSource(): CandleSource {
  return source;
}

export function useCandleSource(next: CandleSource): void {
  source = next;
  generation++;
}

/** Grows at each change of the stored history. */
export function candleGeneration(): number {
  return generation;
}
