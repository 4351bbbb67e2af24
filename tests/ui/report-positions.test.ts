// MT5 deals grouped into one operation per position: by the report's table of closed positions
// (hedging), by symbol in time order (netting), else left one close per exit deal. The grouped
// operations always add up to the deals.
import { describe, expect, test } from "vitest";
import { WARN_MT5, parseReport } from "../../ui/import/report";
import { accountModeOf } from "../../ui/import/positions";
import { deal, order, position, report } from "./fixtures/mt5-report";
import { mergeTrades } from "../../ui/store/merge";

const ACC = "acc-1";
const operations = (text: string) => {
  const result = parseReport(text, ACC, "ReportHistory.html");
  const rows = result.trades.map((t) => [
    t.id,
    t.ticket,
    t.kind,
    t.side,
    t.openedAt?.slice(11) ?? null,
    t.entry,
    t.closedAt.slice(11),
    t.exit,
    t.lots,
    t.net,
  ]);
  return { result, rows, net: result.trades.reduce((sum, t) => sum + (t.kind === "cash" ? 0 : t.net), 0) };
};

// Hedging: a buy closed in two parts (its entry's commission with it), a sell closed meanwhile at
// the same second, a close-by of two positions, and a position still open at the end.
const HEDGING = [
  ["2026.01.05 09:00", "1", "", "balance", "", "", "", "", "0", "0", "0", "10 000.00", "10 000.00", ""],
  deal("10:00", "2", "EURUSD", "buy", "in", "2", "1.1000", "100", "-4", "0"),
  deal("10:30", "3", "EURUSD", "sell", "in", "1", "1.1050", "101", "0", "0"),
  deal("11:00", "4", "EURUSD", "sell", "out", "1", "1.1100", "105", "-2", "100"),
  deal("11:00", "5", "EURUSD", "buy", "out", "1", "1.1100", "106", "0", "-50"),
  deal("12:00", "6", "EURUSD", "sell", "out", "1", "1.1200", "107", "-2", "200"),
  deal("13:00", "7", "GBPUSD", "buy", "in", "1", "1.3000", "102", "0", "0"),
  deal("13:05", "8", "GBPUSD", "sell", "in", "1", "1.3100", "103", "0", "0"),
  deal("14:00", "9", "GBPUSD", "sell", "out by", "1", "1.3100", "108", "0", "100", "#102 by #103"),
  deal("14:00", "10", "GBPUSD", "buy", "out by", "1", "1.3000", "108", "0", "100", "#102 by #103"),
  deal("15:00", "11", "USDJPY", "buy", "in", "1", "150.00", "104", "-3", "0"),
];
const HEDGING_POSITIONS = [
  position("10:00:00", "100", "EURUSD", "buy", "2", "1.1000", "12:00:00", "1.1150", "300"),
  position("10:30:00", "101", "EURUSD", "sell", "1", "1.1050", "11:00:00", "1.1100", "-50"),
  position("13:00:00", "102", "GBPUSD", "buy", "1", "1.3000", "14:00:00", "1.3100", "100"),
  position("13:05:00", "103", "GBPUSD", "sell", "1", "1.3100", "14:00:00", "1.3000", "100"),
];

describe("MT5 positions", () => {
  test("hedging, by the report's table of positions", () => {
    const { result, rows, net } = operations(report(HEDGING, HEDGING_POSITIONS));
    // The id of a position is that of its last exit deal: a journal holding the deals of the
    // same report keeps them, with nothing added twice.
    expect(rows).toEqual([
      [`${ACC}:deal:1`, "1", "cash", "", null, null, "09:00:00", null, 0, 10000],
      [`${ACC}:deal:5`, "101", "close", "sell", "10:30:00", 1.105, "11:00:00", 1.11, 1, -50],
      [`${ACC}:deal:6`, "100", "close", "buy", "10:00:00", 1.1, "12:00:00", 1.115, 2, 292],
      [`${ACC}:deal:9`, "102", "close", "buy", "13:00:00", 1.3, "14:00:00", 1.31, 1, 100],
      [`${ACC}:deal:10`, "103", "close", "sell", "13:05:00", 1.31, "14:00:00", 1.3, 1, 100],
      [`${ACC}:deal:11`, "11", "entry", "buy", null, null, "15:00:00", 150, 1, -3],
    ]);
    expect(result.trades[2]).toMatchObject({
      profit: 300,
      commission: -8,
      swap: 0,
      fee: 0,
      partialCloses: 2,
    });
    // A position closed in one exit counts no partial close.
    expect(result.trades.filter((t) => t.partialCloses !== undefined).map((t) => t.ticket)).toEqual(["100"]);
    expect(net).toBe(439);
    expect(result.net).toBe(439);
    expect(result.warnings).toContain(
      "MT5 : une opération par position, d’après le tableau des positions du rapport : 4 positions clôturées, dont 1 fermée en plusieurs fois.",
    );
    expect(result.warnings).toContain(
      "1 position encore ouverte à la fin du rapport : ses transactions restent telles quelles, sans compter comme clôture.",
    );
  });

  test("many positions of a symbol closing in turn, one in two parts: each exit finds its own", () => {
    const opened = ["200", "201", "202", "203", "204"].map((id, i) =>
      deal(`10:0${i}`, `${10 + i}`, "EURUSD", "buy", "in", "1", "1.1000", id, "0", "0"),
    );
    const exits = [
      deal("11:00", "20", "EURUSD", "sell", "out", "1", "1.1100", "300", "0", "100"),
      deal("11:10", "21", "EURUSD", "sell", "out", "0.5", "1.1100", "301", "0", "50"),
      deal("11:20", "22", "EURUSD", "sell", "out", "1", "1.1020", "302", "0", "20"),
      deal("11:30", "23", "EURUSD", "sell", "out", "1", "1.1030", "303", "0", "30"),
      deal("12:00", "24", "EURUSD", "sell", "out", "1", "1.1040", "304", "0", "40"),
      deal("13:00", "25", "EURUSD", "sell", "out", "0.5", "1.1300", "305", "0", "100"),
    ];
    const table = [
      position("10:00:00", "200", "EURUSD", "buy", "1", "1.1000", "11:00:00", "1.1100", "100"),
      position("10:01:00", "201", "EURUSD", "buy", "1", "1.1000", "13:00:00", "1.1200", "150"),
      position("10:02:00", "202", "EURUSD", "buy", "1", "1.1000", "11:20:00", "1.1020", "20"),
      position("10:03:00", "203", "EURUSD", "buy", "1", "1.1000", "11:30:00", "1.1030", "30"),
      position("10:04:00", "204", "EURUSD", "buy", "1", "1.1000", "12:00:00", "1.1040", "40"),
    ];
    const { rows } = operations(report([...opened, ...exits], table, "Hedge"));
    expect(
      rows.map(([id, ticket, , , openedAt, , closedAt, , lots, net]) => [
        id,
        ticket,
        openedAt,
        closedAt,
        lots,
        net,
      ]),
    ).toEqual([
      [`${ACC}:deal:20`, "200", "10:00:00", "11:00:00", 1, 100],
      [`${ACC}:deal:22`, "202", "10:02:00", "11:20:00", 1, 20],
      [`${ACC}:deal:23`, "203", "10:03:00", "11:30:00", 1, 30],
      [`${ACC}:deal:24`, "204", "10:04:00", "12:00:00", 1, 40],
      [`${ACC}:deal:25`, "201", "10:01:00", "13:00:00", 1, 150],
    ]);
  });

  test("the same report again, into a journal that holds its deals, adds nothing", () => {
    // The deals as a journal stored them before positions were made: one close per exit.
    const stored = parseReport(report(HEDGING, null), ACC, "ReportHistory.html").trades;
    expect(stored.filter((t) => t.kind === "close")).toHaveLength(5);
    const merged = mergeTrades(stored, operations(report(HEDGING, HEDGING_POSITIONS)).result.trades);
    expect(merged.added).toBe(0);
    expect(merged.trades).toEqual(stored);
  });

  test("an exit that no position of the table takes stays a close of its own", () => {
    const stray = deal("16:00", "12", "EURUSD", "sell", "out", "1", "1.1300", "109", "0", "-7");
    const { result, rows, net } = operations(report([...HEDGING, stray], HEDGING_POSITIONS));
    expect(rows.at(-1)).toEqual([
      `${ACC}:deal:12`,
      "12",
      "close",
      "buy",
      null,
      null,
      "16:00:00",
      1.13,
      1,
      -7,
    ]);
    expect(net).toBe(432);
    expect(result.warnings).toContain(
      "1 transaction de sortie n’a pu être rattachée à une position : elle compte comme une clôture.",
    );
  });

  test("netting, rebuilt by symbol in time order: an addition, a partial exit, a reversal", () => {
    const { result, rows, net } = operations(
      report(
        [
          deal("10:00", "1", "EURUSD", "buy", "in", "1", "1.10", "201", "-1", "0"),
          deal("10:30", "2", "EURUSD", "buy", "in", "1", "1.12", "202", "-1", "0"),
          deal("11:00", "3", "EURUSD", "sell", "out", "1", "1.13", "203", "0", "25"),
          // Closes the 1 lot left and opens a sell of 1: the close is of 1 lot, not 2.
          deal("12:00", "4", "EURUSD", "sell", "in/out", "2", "1.14", "204", "0", "35"),
          deal("13:00", "5", "EURUSD", "buy", "out", "1", "1.13", "205", "0", "10"),
        ],
        null,
      ),
    );
    expect(rows).toEqual([
      [`${ACC}:deal:4`, "201", "close", "buy", "10:00:00", 1.11, "12:00:00", 1.135, 2, 58],
      [`${ACC}:deal:5`, "204", "close", "sell", "12:00:00", 1.14, "13:00:00", 1.13, 1, 10],
    ]);
    expect(net).toBe(68);
    expect(result.warnings).toContain(
      "MT5 : une opération par position, reconstituées par symbole dans l’ordre des transactions (compte en netting) : 2 positions clôturées, dont 1 fermée en plusieurs fois.",
    );
  });

  test("hedging without a table of positions: one close per exit deal, with its position's side", () => {
    const { result, rows } = operations(
      report(
        [
          deal("10:00", "1", "EURUSD", "buy", "in", "1", "1.10", "301", "0", "0"),
          deal("10:30", "2", "EURUSD", "sell", "in", "1", "1.11", "302", "0", "0"),
          deal("11:00", "3", "EURUSD", "buy", "out", "1", "1.12", "303", "0", "-10"),
          deal("11:30", "4", "EURUSD", "sell", "out", "1", "1.12", "304", "0", "20"),
        ],
        null,
      ),
    );
    expect(rows.map(([id, , kind, side, , , , , , n]) => [id, kind, side, n])).toEqual([
      [`${ACC}:deal:1`, "entry", "buy", 0],
      [`${ACC}:deal:2`, "entry", "sell", 0],
      [`${ACC}:deal:3`, "close", "sell", -10],
      [`${ACC}:deal:4`, "close", "buy", 20],
    ]);
    expect(result.warnings).toContain(WARN_MT5);
  });

  test("netting told by the head: an in/out of 1.01 lots closing 1.00 is a close of 1.00 and an opening of 0.01", () => {
    const { result, rows, net } = operations(
      report(
        [
          deal("10:00", "1", "EURUSD", "buy", "in", "1", "1.1000", "201", "-3", "0"),
          deal("11:00", "2", "EURUSD", "sell", "in/out", "1.01", "1.1050", "202", "-2", "500"),
        ],
        null,
        "Netting",
      ),
    );
    expect(rows).toEqual([
      [`${ACC}:deal:2`, "201", "close", "buy", "10:00:00", 1.1, "11:00:00", 1.105, 1, 495],
    ]);
    expect(net).toBe(495);
    expect(result.net).toBe(495);
    expect(result.warnings).toEqual(
      expect.arrayContaining([
        "MT5 : une opération par position, reconstituées par symbole dans l’ordre des transactions (compte Netting) : 1 position clôturée.",
        "1 position encore ouverte à la fin du rapport : ses transactions restent telles quelles, sans compter comme clôture.",
      ]),
    );
  });

  // Hedging, no table of positions: the close-by pair is rebuilt from its comments, the ordinary
  // exit stays one close with its position's side, and deals that would fit netting are not
  // grouped so once the head says Hedge.
  const CLOSE_BY = [
    deal("10:00", "1", "EURUSD", "buy", "in", "1", "1.1000", "401", "-1", "0"),
    deal("10:10", "2", "EURUSD", "sell", "in", "1", "1.1020", "402", "-1", "0"),
    deal("10:20", "3", "EURUSD", "buy", "in", "1", "1.1030", "403", "0", "0"),
    deal("11:00", "4", "EURUSD", "sell", "out by", "1", "1.1020", "404", "0", "20", "#401 by #402"),
    deal("11:00", "5", "EURUSD", "buy", "out by", "1", "1.1000", "404", "0", "0", "#401 by #402"),
    deal("12:00", "6", "EURUSD", "sell", "out", "1", "1.1060", "405", "0", "30"),
  ];

  test("hedging without a table: close-by pairs rebuilt from their comments, other exits one close each", () => {
    const { result, rows, net } = operations(report(CLOSE_BY, null, "Hedge"));
    expect(rows).toEqual([
      [`${ACC}:deal:3`, "3", "entry", "buy", null, null, "10:20:00", 1.103, 1, 0],
      [`${ACC}:deal:4`, "401", "close", "buy", "10:00:00", 1.1, "11:00:00", 1.102, 1, 19],
      [`${ACC}:deal:5`, "402", "close", "sell", "10:10:00", 1.102, "11:00:00", 1.1, 1, -1],
      [`${ACC}:deal:6`, "6", "close", "buy", null, null, "12:00:00", 1.106, 1, 30],
    ]);
    expect(net).toBe(48);
    expect(result.net).toBe(48);
    expect(result.warnings).toEqual(
      expect.arrayContaining([
        WARN_MT5,
        "2 positions fermées par des positions opposées (close by) reconstituées d’après les commentaires des transactions.",
      ]),
    );
  });

  test("a head that says Hedge keeps deals that would fit netting from being grouped so", () => {
    const deals = [
      deal("10:00", "1", "EURUSD", "buy", "in", "1", "1.10", "501", "0", "0"),
      deal("11:00", "2", "EURUSD", "sell", "out", "1", "1.11", "502", "0", "10"),
    ];
    expect(operations(report(deals, null, "")).result.warnings[0]).toMatch(/compte en netting/);
    const told = operations(report(deals, null, "Hedge"));
    expect(told.rows.map(([id, , kind, side]) => [id, kind, side])).toEqual([
      [`${ACC}:deal:1`, "entry", "buy"],
      [`${ACC}:deal:2`, "close", "buy"],
    ]);
    expect(told.result.warnings).toContain(WARN_MT5);
  });

  test.each([
    [["Account:", "5036821030 (USD, MetaQuotes-Demo, demo, Hedge)"], "hedge"],
    [["Сметка:", "5014131788 (USD, MetaQuotes-Demo, demo, Hedge)"], "hedge"],
    [["Account:", "77 (EUR, Broker-Live, real, Netting)"], "netting"],
    [["Account:", "3873474 (USD, 1:100, MetaQuotes-Demo, demo)"], null],
    // A comment that merely mentions the word is no account line.
    [["Comment", "closed to hedge"], null],
  ])("the account's mode of %j is %s", (cells, mode) => {
    expect(accountModeOf(cells)).toBe(mode);
  });

  test("stops and targets: the table's for its positions, the opening order's for a rebuilt one", () => {
    const table = operations(
      report(HEDGING, [
        position(
          "10:00:00",
          "100",
          "EURUSD",
          "buy",
          "2",
          "1.1000",
          "12:00:00",
          "1.1150",
          "300",
          "1.0950",
          "1.1200",
        ),
        ...HEDGING_POSITIONS.slice(1, 3),
        // A level of 0 is none.
        position(
          "13:05:00",
          "103",
          "GBPUSD",
          "sell",
          "1",
          "1.3100",
          "14:00:00",
          "1.3000",
          "100",
          "0.00000",
          "1.2900",
        ),
      ]),
    );
    expect(
      table.result.trades.filter((t) => t.kind === "close").map((t) => [t.ticket, t.stopLoss, t.takeProfit]),
    ).toEqual([
      ["101", undefined, undefined],
      ["100", 1.095, 1.12],
      ["102", undefined, undefined],
      ["103", undefined, 1.29],
    ]);
    const netting = operations(
      report(
        [
          deal("10:00", "1", "EURUSD", "buy", "in", "1", "1.10", "201", "0", "0"),
          deal("11:00", "2", "EURUSD", "sell", "out", "1", "1.11", "202", "0", "10"),
        ],
        null,
        "Netting",
        [
          order("10:00:00", "201", "EURUSD", "buy", "1.10", "1.0950", ""),
          order("11:00:00", "202", "EURUSD", "sell", "1.11", "", ""),
        ],
      ),
    );
    expect(netting.result.trades.map((t) => [t.ticket, t.stopLoss, t.takeProfit])).toEqual([
      ["201", 1.095, undefined],
    ]);
  });
});
