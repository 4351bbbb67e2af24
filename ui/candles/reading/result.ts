// What reading one candle file gives before the trader confirms its symbol and period.
import type { CandleColumns } from "../series";

export type CandleFormat = "hst-400" | "hst-401" | "history-center" | "mt5-export" | "mt5-python";

export const FORMAT_LABELS: Record<CandleFormat, string> = {
  "hst-400": "MT4 .hst (400)",
  "hst-401": "MT4 .hst (401)",
  "history-center": "MT4 Centre d’historique",
  "mt5-export": "MT5 Exporter les barres",
  "mt5-python": "MT5 Python (CSV)",
};

export interface ReadCandles {
  format: CandleFormat;
  /** From the header, where the format has one; the file's name fills what it lacks. */
  symbol: string | null;
  /** Minutes, as written (not yet checked against the periods MetaTrader offers). */
  period: number | null;
  digits: number | null;
  columns: CandleColumns;
}
