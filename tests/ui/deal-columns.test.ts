// The deals of a table held by column: every trade comes back as the reader wrote it, keys in
// the same order, whether its texts fit the compact forms (plain numbers, the reader's date) or not.
// A chunk let go frees its columns for good (as a browser's transfer does), so that a deal read
// after its chunk was let go shows.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { detachingTransfer } from "./detaching-transfer";
import { DealColumns } from "../../ui/import/deal-columns";
import { type DealLink, PositionBuilder } from "../../ui/import/positions";
import type { Trade } from "../../ui/store/workspace";

let undoTransfer: () => void = () => undefined;
beforeAll(() => {
  undoTransfer = detachingTransfer();
});
afterAll(() => undoTransfer());

const PREFIX = "acc-1:deal:";
const IMPORTED = "2026-02-01T08:00:00.000Z";

function deal(ticket: string, changes: Partial<Trade> = {}): Trade {
  return {
    id: PREFIX + ticket,
    accountId: "acc-1",
    ticket,
    symbol: "EURUSD",
    side: "buy",
    kind: "close",
    closedAt: "2026-01-05T10:00:00",
    openedAt: null,
    lots: 0.1,
    entry: null,
    exit: 1.1051,
    profit: -12.34,
    commission: -0.7,
    swap: 0,
    fee: -0,
    net: -13.04,
    source: "ReportHistory.html",
    importedAt: IMPORTED,
    note: "",
    strategy: "",
    emotion: "",
    risk: null,
    ...changes,
  };
}

const IN: DealLink = { direction: "in", type: "buy", order: "5001", closeBy: [] };

const CASES: [string, Trade, DealLink | null][] = [
  ["an entry", deal("1001", { kind: "entry" }), IN],
  [
    "an exit with levels",
    deal("1002", { stopLoss: 1.09, takeProfit: 1.12 }),
    { ...IN, direction: "out", type: "sell" },
  ],
  [
    "a cash row kept as it is",
    deal("1003", {
      kind: "cash",
      side: "",
      symbol: "Mouvement de fonds",
      lots: 0,
      exit: null,
      cashKind: "deposit",
    }),
    null,
  ],
  ["a ticket with a leading zero", deal("0042"), IN],
  ["a ticket too long for a double", deal("12345678901234567890"), IN],
  ["the ticket 0", deal("0"), IN],
  ["a time of midnight on the last day of a year", deal("1004", { closedAt: "2025-12-31T00:00:00" }), IN],
  ["an opening time", deal("1005", { openedAt: "2026-01-04T23:59:59" }), IN],
  ["no price", deal("1006", { exit: null }), IN],
  ["an order of letters", deal("1007"), { ...IN, order: "A-7" }],
  ["no order", deal("1008"), { ...IN, order: "" }],
  ["a close-by", deal("1009"), { direction: "outby", type: "sell", order: "77", closeBy: ["102", "103"] }],
  // Not what the reader writes today: kept whole rather than rebuilt wrong.
  ["a note", deal("1010", { note: "vu" }), IN],
  ["tags", deal("1011", { tags: ["news"] }), IN],
  ["another id", deal("1012", { id: "other:1012" }), IN],
  [
    "a key the columns do not know, on a deal with a cash kind",
    { ...deal("1013", { cashKind: "deposit" }), extra: 1 } as Trade,
    null,
  ],
];

describe("deals held by column", () => {
  test.each(CASES)("%s comes back as it was", (_name, trade, link) => {
    const columns = new DealColumns();
    // Behind another deal: the shared keys are those of the table's first deal.
    columns.add(deal("1"), IN);
    const at = columns.add(trade, link);
    const back = columns.trade(at);
    expect(back).toEqual(trade);
    expect(Object.keys(back)).toEqual(Object.keys(trade));
    expect(Object.is(back.fee, trade.fee)).toBe(true);
    expect(columns.id(at)).toBe(trade.id);
    expect(columns.ticket(at)).toBe(trade.ticket);
    expect(columns.closedAt(at)).toBe(trade.closedAt);
    expect(columns.lots(at)).toBe(trade.lots);
    expect(columns.symbol(at)).toBe(trade.symbol);
    expect(columns.kept(at)).toBe(link === null);
    if (link !== null) {
      expect([columns.direction(at), columns.type(at), columns.order(at), columns.closeBy(at)]).toEqual([
        link.direction,
        link.type,
        link.order,
        link.closeBy,
      ]);
    }
  });

  test("a first deal with a key the columns do not know is kept whole, the next ones are rebuilt", () => {
    const columns = new DealColumns();
    const odd = { ...deal("1"), extra: 1 } as Trade;
    const next = deal("2");
    columns.add(odd, IN);
    columns.add(next, IN);
    expect(columns.trade(0)).toBe(odd);
    expect(columns.trade(1)).toEqual(next);
    expect(columns.trade(1)).not.toBe(next);
  });

  test("many deals across chunks keep their own values", () => {
    const columns = new DealColumns();
    const trades: Trade[] = [];
    for (let i = 0; i < 10_000; i++) {
      const trade = deal(String(7_000_000 + i), {
        profit: i / 100,
        closedAt: `2026-01-${String(1 + (i % 28)).padStart(2, "0")}T${String(i % 24).padStart(2, "0")}:00:${String(i % 60).padStart(2, "0")}`,
        symbol: i % 3 === 0 ? "XAUUSD" : "EURUSD",
      });
      trades.push(trade);
      columns.add(trade, { ...IN, order: String(i) });
    }
    expect(columns.size).toBe(trades.length);
    for (const at of [0, 4095, 4096, 8191, 8192, 9999]) {
      expect(columns.trade(at)).toEqual(trades[at]);
      expect(columns.order(at)).toBe(String(at));
      expect(columns.amounts(at)).toEqual([at / 100, -0.7, 0, -0]);
    }
  });

  test("a position open across chunks still adds up its first deal once the chunks before its close are handed on", () => {
    // Netting: XAUUSD opened by the first deal, closed by the last; EURUSD opened and closed in
    // between, thousands of times, so the emission walks past several chunks meanwhile.
    const builder = new PositionBuilder(new Map());
    const link = (direction: "in" | "out", type: "buy" | "sell", order: number): DealLink => ({
      direction,
      type,
      order: String(order),
      closeBy: [],
    });
    builder.add(
      deal("1", { symbol: "XAUUSD", kind: "entry", profit: 0, commission: -1, exit: 2000, lots: 1 }),
      link("in", "buy", 1),
    );
    const pairs = 5_000;
    for (let i = 0; i < pairs; i++) {
      const at = 2 + 2 * i;
      builder.add(deal(String(at), { kind: "entry", profit: 0 }), link("in", "buy", at));
      builder.add(deal(String(at + 1), { side: "buy", profit: i / 100 }), link("out", "sell", at + 1));
    }
    const closedAt = "2026-01-06T10:00:00";
    builder.add(
      deal("99999", {
        symbol: "XAUUSD",
        side: "buy",
        closedAt,
        profit: 25,
        commission: -1,
        exit: 2010,
        lots: 1,
      }),
      link("out", "sell", 99999),
    );
    const emitted: Trade[] = [];
    const grouped = builder.finish((trade) => emitted.push(trade));
    expect(grouped.grouping).toBe("netting");
    expect(emitted).toHaveLength(pairs + 1);
    expect(emitted[pairs - 1]).toMatchObject({
      ticket: String(2 + 2 * (pairs - 1)),
      profit: (pairs - 1) / 100,
    });
    expect(emitted[pairs]).toMatchObject({
      ticket: "1",
      symbol: "XAUUSD",
      openedAt: "2026-01-05T10:00:00",
      closedAt,
      entry: 2000,
      exit: 2010,
      profit: 25,
      commission: -2,
    });
  });
});
