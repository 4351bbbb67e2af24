// The figures of the summary that MetaTrader prints under its tables (MT4 "Summary" and
// "Details", MT5 "Results"), by their labels in each terminal language of the reports met.
// MT4 writes some labels in two cells ("Largest" | "profit trade:"); they are read joined.

/** A printed figure's name; its values are the numbers of its cell in order ("11 (45.45%)" → 11, 45.45). */
export type SummaryFigure =
  | "deposits"
  | "closedPl"
  | "balance"
  | "net"
  | "grossProfit"
  | "grossLoss"
  | "profitFactor"
  | "expectedPayoff"
  | "recoveryFactor"
  | "sharpe"
  | "drawdownAbsolute"
  | "drawdownMaximal"
  | "drawdownRelative"
  | "trades"
  | "shortTrades"
  | "longTrades"
  | "profitTrades"
  | "lossTrades"
  | "largestProfit"
  | "largestLoss"
  | "averageProfit"
  | "averageLoss"
  | "maxConsecutiveWins"
  | "maxConsecutiveLosses"
  | "maximalConsecutiveProfit"
  | "maximalConsecutiveLoss"
  | "averageConsecutiveWins"
  | "averageConsecutiveLosses";

const LABELS: Readonly<Record<SummaryFigure, readonly string[]>> = {
  deposits: ["Deposit/Withdrawal:"],
  closedPl: ["Closed Trade P/L:"],
  balance: ["Balance:", "Баланс:"],
  net: ["Total Net Profit:", "Обща нетна печалба:"],
  grossProfit: ["Gross Profit:", "Брутна печалба:"],
  grossLoss: ["Gross Loss:", "Брутна загуба:"],
  profitFactor: ["Profit Factor:", "Коефициент на печалба:"],
  expectedPayoff: ["Expected Payoff:", "Очаквана печалба:"],
  recoveryFactor: ["Recovery Factor:", "Коефициент на възстановяване:"],
  sharpe: ["Sharpe Ratio:", "Коефициент на Шарп:"],
  drawdownAbsolute: ["Absolute Drawdown:", "Balance Drawdown Absolute:", "Абсолютен спад на баланса:"],
  drawdownMaximal: ["Maximal Drawdown:", "Balance Drawdown Maximal:", "Максимален спад на баланса:"],
  drawdownRelative: ["Relative Drawdown:", "Balance Drawdown Relative:", "Относителен спад на баланса:"],
  trades: ["Total Trades:", "Общо сделки:"],
  shortTrades: ["Short Positions (won %):", "Short Trades (won %):", "Къси позиции (печалба %):"],
  longTrades: ["Long Positions (won %):", "Long Trades (won %):", "Дълги позиции (печалба %):"],
  profitTrades: ["Profit Trades (% of total):", "Печалба от сделки (% от общо):"],
  lossTrades: ["Loss Trades (% of total):", "Губещи сделки (% от общо):"],
  largestProfit: ["Largest profit trade:", "Най-голям печеливша сделка:"],
  largestLoss: ["Largest loss trade:", "Най-голям губеща сделка:"],
  averageProfit: ["Average profit trade:", "Средно печеливша сделка:"],
  averageLoss: ["Average loss trade:", "Средно губеща сделка:"],
  maxConsecutiveWins: ["Maximum consecutive wins ($):", "Максимум последователни печалби ($):"],
  maxConsecutiveLosses: ["Maximum consecutive losses ($):", "Максимум последователни загуби ($):"],
  maximalConsecutiveProfit: [
    "Maximal consecutive profit (count):",
    "Максимален последователна печалба (брой):",
  ],
  maximalConsecutiveLoss: ["Maximal consecutive loss (count):", "Максимален последователна загуба (брой):"],
  averageConsecutiveWins: ["Average consecutive wins:", "Средно последователни печалби:"],
  averageConsecutiveLosses: ["Average consecutive losses:", "Средно последователни загуби:"],
};

/** A label compared without case, accents, spaces or punctuation, in any script. */
export function normalizeLabel(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]/gu, "");
}

const BY_LABEL: ReadonlyMap<string, SummaryFigure> = new Map(
  (Object.entries(LABELS) as [SummaryFigure, readonly string[]][]).flatMap(([figure, labels]) =>
    labels.map((label) => [normalizeLabel(label), figure] as const),
  ),
);

/** The figure a printed label names, or undefined. */
export function figureOfLabel(label: string): SummaryFigure | undefined {
  return BY_LABEL.get(normalizeLabel(label));
}
