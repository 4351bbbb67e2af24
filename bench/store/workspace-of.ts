// A workspace of the given size, shaped like real imports: accounts of every type, trades of
// every kind spread over the accounts, one import record per account.
import type { Account, Trade, Workspace } from "../../ui/store/workspace";

export function workspaceOf(accountCount: number, tradeCount: number): Workspace {
  const currencies = ["USD", "EUR", "GBP", "CHF", "CAD", "AUD", "JPY"] as const;
  const types = ["real", "demo", "prop"] as const;
  const accounts: Account[] = [];
  for (let i = 0; i < accountCount; i++) {
    const hex = i.toString(16).padStart(12, "0");
    accounts.push({
      id: `00000000-0000-4000-8000-${hex}`,
      name: `Compte ${i + 1}`,
      broker: i % 3 === 0 ? "" : "Courtier Exemple",
      currency: currencies[i % currencies.length]!,
      type: types[i % types.length]!,
      initialBalance: i % 2 === 0 ? null : 10000,
    });
  }
  const trades: Trade[] = [];
  for (let i = 0; i < tradeCount; i++) {
    const account = accounts[i % accountCount]!;
    const kind = i % 50 === 0 ? "cash" : i % 7 === 0 ? "entry" : "close";
    const profit = kind === "entry" ? 0 : Math.round(((i * 37) % 2001) - 1000) / 10;
    const commission = kind === "cash" ? 0 : -0.7;
    const swap = kind === "close" ? -0.12 : 0;
    const day = String((i % 28) + 1).padStart(2, "0");
    trades.push({
      id: `${account.id}:${kind === "entry" ? "deal" : "position"}:${100000 + i}`,
      accountId: account.id,
      ticket: String(100000 + i),
      symbol: kind === "cash" ? "Mouvement de fonds" : i % 2 ? "EURUSD" : "XAUUSD",
      side: kind === "cash" ? "" : i % 2 ? "buy" : "sell",
      kind,
      closedAt: `2025-${String((i % 12) + 1).padStart(2, "0")}-${day}T10:15:00`,
      openedAt: kind === "close" ? `2025-01-${day}T09:00:00` : null,
      lots: kind === "cash" ? 0 : 0.1,
      entry: kind === "close" ? 1.0832 : null,
      exit: kind === "cash" ? null : 1.0861,
      profit,
      commission,
      swap,
      fee: 0,
      net: Math.round((profit + commission + swap) * 1e8) / 1e8,
      source: "ReportHistory.html",
      importedAt: "2026-01-05T09:30:00.000Z",
      note: i % 10 === 0 ? "Entrée sur cassure, stop sous le plus bas de la veille." : "",
      strategy: i % 10 === 0 ? "Cassure" : "",
      emotion: i % 10 === 0 ? "Serein" : "",
      risk: null,
    });
  }
  return {
    version: 1,
    accounts,
    trades,
    imports: accounts.map((account, i) => ({
      id: `10000000-0000-4000-8000-${i.toString(16).padStart(12, "0")}`,
      accountId: account.id,
      file: "ReportHistory.html",
      at: "2026-01-05T09:30:00.000Z",
      added: Math.ceil(tradeCount / accountCount),
      duplicates: 0,
      conflicts: 0,
      rejected: 0,
      warnings: [],
    })),
    selectedAccount: accounts[0]?.id ?? "",
    checklist: {},
  };
}
