// What the printed summary lets the reconciliation check beyond the net: the cash (MT4's
// "Deposit/Withdrawal"), the balance (MT5's, against the deals table's running balance) and the
// count of closed trades ("Total Trades": MT4's closed transactions, MT5's exit deals).
import { roundHalfAway } from "../../readers/rounding";
import type { PrintedCheck } from "../reconcile";
import type { RowWalk } from "../walk";

export function summaryChecks(walk: RowWalk): PrintedCheck[] {
  const printed = walk.summary.figures;
  const checks: PrintedCheck[] = [];
  const lastBalance = walk.checks.findLast((check) => check.kind === "balance");
  const balance = printed.balance?.[0];
  if (balance !== undefined && lastBalance !== undefined) {
    checks.push({ kind: "balance", printed: balance, read: lastBalance.read });
  }
  const deposits = printed.deposits?.[0];
  if (deposits !== undefined)
    checks.push({ kind: "cash", printed: deposits, read: [roundHalfAway(walk.cashNet, 8)] });
  const trades = printed.trades?.[0];
  if (trades !== undefined) checks.push({ kind: "count", printed: trades, read: [walk.closeRows] });
  return checks;
}
