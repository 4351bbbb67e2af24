// Sizing and body of a copy request, and the member history path. No DOM.

export interface CopySizing {
  capital: number;
  /** 1 % of the capital, rounded to the cent. */
  risk: number;
  /** 0.01 lot per 1 000 € of capital, rounded to two decimals (halves up), at least 0.01. */
  lots: number;
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)$/;

export function copySizing(capitalText: string): CopySizing {
  const text = capitalText.trim().replace(",", ".");
  const read = DECIMAL.test(text) ? Number(text) : 0;
  const capital = Number.isFinite(read) ? read : 0;
  // capital × 0.01 in cents is the capital itself; capital × 0.01 / 1000 in hundredths of a
  // lot is capital / 1000. Rounding those keeps halves exact (2500 → 0.03 lot).
  const risk = Math.round(capital) / 100;
  const lots = Math.max(0.01, Math.round(capital / 1000) / 100);
  return { capital, risk, lots };
}

export interface CopyFormValues {
  symbole: string;
  sens: string;
  capital: string;
}

export interface CopyTradeRequest {
  trade_id?: string;
  symbole?: string;
  sens: "buy" | "sell";
  capital_eur: number;
  risque_eur: number;
  lots: number;
  member?: string;
}

/** The body of a copy request; empty texts are left out. */
export function copyRequestBody(
  form: { symbole: string; sens: string; tradeId: string },
  sizing: CopySizing,
  memberId: string,
): CopyTradeRequest {
  const tradeId = form.tradeId.trim();
  const symbole = form.symbole.trim();
  const member = memberId.trim();
  return {
    ...(tradeId !== "" ? { trade_id: tradeId } : {}),
    ...(symbole !== "" ? { symbole } : {}),
    sens: form.sens === "sell" ? "sell" : "buy",
    capital_eur: sizing.capital,
    risque_eur: sizing.risk,
    lots: sizing.lots,
    ...(member !== "" ? { member } : {}),
  };
}

export function memberHistoryPath(memberId: string): string {
  return `/api/vaza/copy-history?member=${encodeURIComponent(memberId)}`;
}
