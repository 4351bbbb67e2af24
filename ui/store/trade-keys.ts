// The keys of a trade as this program writes them, in their order: trades of these keys are built
// as one object literal (quicker to build and to read than key by key) and packed in one pass.
export const TRADE_KEYS = [
  "id", "accountId", "ticket", "symbol", "side", "kind", "closedAt", "openedAt", "lots", "entry", "exit",
  "profit", "commission", "swap", "fee", "net", "source", "importedAt", "note", "strategy", "emotion", "risk",
] as const;
