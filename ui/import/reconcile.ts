// Reconciliation with the totals that MetaTrader prints itself: the summary's net ("Closed Trade
// P/L", "Total Net Profit" or its translation: each format's `printed` labels), the totals row under
// a table of closed positions or deals, and the running balance of the deals. What was read must
// give each of them to the cent. Beside the net, the cash (MT4's printed Deposit/Withdrawal) and
// the count of closed trades ("Total Trades") are checked; a MetaTrader report always prints a
// total, so one that prints none was cut or edited.
import { parseAmount } from "../readers/amount";
import { normalizeHeader } from "./columns";

export type ReconciliationOutcome = "agree" | "differ" | "none" | "missing";

/** The figures besides the net that a reconciliation may check. */
export type SideCheck = "cash" | "count";

/** The outcome kept with the import: the printed figure and what the import read for it. */
export interface Reconciliation {
  outcome: ReconciliationOutcome;
  /** The report's own figure; null when the report prints none (or was cut before it). */
  printed: number | null;
  /** What the import read for that figure; null when nothing was compared. */
  read: number | null;
  /** For a difference in the cash or the count of trades: which (else the net or a total). */
  check?: SideCheck;
  /** For an agreement: the other figures that agreed too. */
  agreed?: SideCheck[];
}

/** One printed figure and the figure that the rows read give for it. */
export interface PrintedCheck {
  /** The summary's net, a table's totals row, a deals table's running balance (or the summary's
   * balance against it), the printed cash, or the count of closed trades. */
  kind: "net" | "totals" | "balance" | SideCheck;
  printed: number;
  /** Accepted readings: a deals totals row counts the balance deals in some terminal builds only. */
  read: readonly number[];
}

/** Two amounts are equal to the cent. */
export function sameCents(a: number, b: number): boolean {
  return Math.abs(a - b) < 0.005;
}

function isLabel(cell: string): boolean {
  return cell.endsWith(":") && parseAmount(cell.slice(0, -1)) === null;
}

/**
 * The net that a summary row prints, or null: a row whose label is one of `netLabels` (the
 * formats' labels of the net, normalised), or (in any language) a row of three label and amount
 * pairs where the first is the sum of the other two, as "Total Net Profit, Gross Profit, Gross
 * Loss" is (the loss negative in MT5, positive in MT4).
 */
export function summaryNet(cells: readonly string[], netLabels: ReadonlySet<string>): number | null {
  const filled: string[] = [];
  for (const cell of cells) {
    const text = cell.trim();
    if (text !== "") filled.push(text);
    if (filled.length > 6) return null;
  }
  const first = filled[0];
  if (first === undefined || !isLabel(first)) return null;
  if (filled.length >= 2 && netLabels.has(normalizeHeader(first))) {
    const value = parseAmount(filled[1]);
    if (value !== null) return value;
  }
  if (filled.length !== 6 || !isLabel(filled[2] ?? "") || !isLabel(filled[4] ?? "")) return null;
  const [net, gross, loss] = [filled[1], filled[3], filled[5]].map((cell) => parseAmount(cell));
  if (net == null || gross == null || loss == null || gross < 0 || (gross === 0 && loss === 0)) return null;
  if (loss <= 0 && sameCents(net, gross + loss)) return net;
  if (loss >= 0 && sameCents(net, gross - loss)) return net;
  return null;
}

const isSide = (kind: PrintedCheck["kind"]): kind is SideCheck => kind === "cash" || kind === "count";

/**
 * The outcome of the checks, given in their order (net, totals, balance, cash, count): the first
 * that differs; else agreement on the summary's net or a totals row (the balance alone proves no
 * total); else none, or missing when `expectsTotal` (a report that MetaTrader wrote always prints
 * one). An HTML report cut before its totals (a page that never ends) differs from the nothing
 * it announces: `tradingNet` is what was read.
 */
export function reconcile(
  checks: readonly PrintedCheck[],
  truncated: boolean,
  tradingNet: number,
  expectsTotal = false,
): Reconciliation {
  for (const check of checks) {
    const same =
      check.kind === "count"
        ? check.read.includes(check.printed)
        : check.read.some((value) => sameCents(value, check.printed));
    if (!same) {
      const result: Reconciliation = {
        outcome: "differ",
        printed: check.printed,
        read: check.read[0] ?? null,
      };
      if (isSide(check.kind)) result.check = check.kind;
      return result;
    }
  }
  const total =
    checks.find((check) => check.kind === "net") ?? checks.find((check) => check.kind === "totals");
  if (total !== undefined) {
    const read = total.read.find((value) => sameCents(value, total.printed)) ?? null;
    const result: Reconciliation = { outcome: "agree", printed: total.printed, read };
    const agreed = [...new Set(checks.map((check) => check.kind).filter(isSide))];
    if (agreed.length > 0) result.agreed = agreed;
    return result;
  }
  if (truncated) return { outcome: "differ", printed: null, read: tradingNet };
  return { outcome: expectsTotal ? "missing" : "none", printed: null, read: null };
}

const SIDE_NAMES: Readonly<Record<SideCheck, string>> = {
  cash: "les dépôts et retraits",
  count: "le nombre de transactions clôturées",
};

/** The review's sentence for an outcome; `money` writes an amount as the application shows money. */
export function reconciliationText(result: Reconciliation, money: (value: number) => string): string {
  const shown = (value: number | null) => (value === null ? "—" : money(value));
  if (result.outcome === "agree")
    return `Rapprochement : le total du rapport (${shown(result.printed)}) est retrouvé au centime.`;
  if (result.outcome === "missing")
    return "Le rapport n’imprime aucun total, alors qu’un rapport MetaTrader en imprime toujours un. Le fichier est peut-être tronqué ou modifié.";
  if (result.outcome === "differ" && result.check === "count") {
    return `Le rapport annonce ${result.printed ?? "—"} transactions clôturées, l'import en lit ${result.read ?? "—"}. Le fichier est peut-être tronqué ou modifié.`;
  }
  if (result.outcome === "differ" && result.check === "cash") {
    const gap = result.printed === null || result.read === null ? null : result.read - result.printed;
    return `Le rapport annonce ${shown(result.printed)} de dépôts et retraits, l'import lit ${shown(result.read)} (écart ${shown(gap)}). Le fichier est peut-être tronqué ou modifié.`;
  }
  if (result.outcome === "differ") {
    const gap = result.printed === null || result.read === null ? null : result.read - result.printed;
    return `Le rapport annonce ${shown(result.printed)}, l'import lit ${shown(result.read)} (écart ${shown(gap)}). Le fichier est peut-être tronqué ou modifié.`;
  }
  return "Aucun total imprimé à rapprocher.";
}

/** The sentence, under an agreement, that names the other printed figures that agreed; or "". */
export function agreedText(result: Reconciliation): string {
  const also = result.outcome === "agree" ? (result.agreed ?? []) : [];
  if (also.length === 0) return "";
  const names = also.map((kind) => SIDE_NAMES[kind]);
  return `Concordent aussi : ${names.join(" et ")}.`;
}
