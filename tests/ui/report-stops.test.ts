// Stops and targets read from MetaTrader 4's closed transactions: a level of 0 or a blank cell is
// none, a table whose titles are in an unknown language gives the same levels, and the levels
// cross from the reading worker to the page with the trade.
import { describe, expect, test } from "vitest";
import { parseReport } from "../../ui/import/report";
import { packTrades, packedTransfer, unpackTrades } from "../../ui/import/trade-pack";
import type { Trade } from "../../ui/store/workspace";

const tr = (cells: string[]) => `<tr>${cells.map((c) => `<td>${c}</td>`).join("")}</tr>`;
const TITLES = [
  "Ticket",
  "Open Time",
  "Type",
  "Size",
  "Item",
  "Price",
  "S / L",
  "T / P",
  "Close Time",
  "Price",
  "Commission",
  "Taxes",
  "Swap",
  "Profit",
];
const row = (ticket: string, type: string, sl: string, tp: string, profit: string) => [
  ticket,
  "2026.01.05 10:00:00",
  type,
  "0.50",
  "eurusd",
  "1.10000",
  sl,
  tp,
  "2026.01.05 12:00:00",
  "1.10200",
  "0.00",
  "0.00",
  "0.00",
  profit,
];
const ROWS = [
  row("1", "buy", "1.09800", "1.10400", "100.00"),
  row("2", "sell", "0.00000", "1.09000", "-100.00"),
  row("3", "buy", "", "", "100.00"),
];
const statement = (titles: string[]) => `<table>${tr(titles)}${ROWS.map(tr).join("")}</table>`;
const levels = (text: string) =>
  parseReport(text, "acc", "Statement.htm").trades.map((t) => [t.ticket, t.stopLoss, t.takeProfit]);

describe("MT4 stops and targets", () => {
  const expected = [
    ["1", 1.098, 1.104],
    ["2", undefined, 1.09],
    ["3", undefined, undefined],
  ];

  test("read from the S / L and T / P columns, 0 and blank being none", () => {
    expect(levels(statement(TITLES))).toEqual(expected);
  });

  test("the same from a table whose titles are in an unknown language", () => {
    expect(levels(statement(TITLES.map((_, i) => `Колона${"абвгдежзийклмн"[i]}`)))).toEqual(expected);
  });

  test("cross from the worker with the trade, absent where the report has none, keys in order", () => {
    const read = parseReport(statement(TITLES), "acc", "Statement.htm").trades;
    const { stopLoss, takeProfit, ...plain } = read[0] as Trade;
    // A position closed in parts, its keys as the MT5 reader writes them.
    const trades = [...read, { ...plain, id: "p", partialCloses: 3, stopLoss, takeProfit }];
    const packed = packTrades(trades);
    const back: Trade[] = [];
    unpackTrades(structuredClone(packed, { transfer: packedTransfer(packed) }), back);
    expect(back).toEqual(trades);
    expect(back.map((t) => Object.keys(t).slice(22))).toEqual([
      ["stopLoss", "takeProfit"],
      ["takeProfit"],
      [],
      ["partialCloses", "stopLoss", "takeProfit"],
    ]);
  });
});
