// The report formats put together: the titles of every descriptor make one alias table, a title
// names one column only, and a header row is offered to the formats in their order.
import { describe, expect, test } from "vitest";
import { type HeaderMap, HeaderMapper, SHARED_TITLES, aliasTable } from "../../ui/import/columns";
import { FORMAT_DEALS } from "../../ui/import/formats/mt5-deals";
import { FORMAT_MT4 } from "../../ui/import/formats/mt4-closed";
import { FORMAT_CLOSED } from "../../ui/import/formats/csv-closings";
import { fileFacts, formatNaming, headerAliases, mapHeader } from "../../ui/import/formats/registry";

describe("titles", () => {
  test("the shared titles and the formats' own make the documented alias table, in its order", () => {
    expect(headerAliases).toEqual([
      ["ticket", ["ticket", "deal", "transaction", "order", "ordre", "position", "id"]],
      ["symbol", ["symbol", "symbole", "item", "instrument", "marche"]],
      ["side", ["type", "side", "sens"]],
      ["direction", ["direction", "entry", "entree"]],
      ["lots", ["volume", "size", "lots", "taille"]],
      ["profit", ["profit", "pnl", "benefice", "gain", "profitloss"]],
      ["commission", ["commission", "commissions"]],
      ["swap", ["swap", "swaps"]],
      ["fee", ["fee", "fees", "taxes", "tax", "frais"]],
      [
        "closedAt",
        ["closetime", "closingtime", "datecloture", "heuredefermeture", "heurefermeture", "closedat"],
      ],
      ["time", ["time", "date", "heure"]],
      ["openedAt", ["opentime", "openingtime", "dateouverture", "heureouverture", "heuredouverture"]],
      ["price", ["price", "prix"]],
      ["entryPrice", ["entryprice", "openprice", "prixentree"]],
      ["exitPrice", ["exitprice", "closeprice", "prixsortie"]],
      ["balance", ["balance", "solde"]],
      ["stopLoss", ["sl", "stoploss"]],
      ["takeProfit", ["tp", "takeprofit"]],
    ]);
  });

  test("a title may name one column only; the same title given twice for one column counts once", () => {
    expect(() => aliasTable([SHARED_TITLES, { direction: ["type"] }])).toThrow(
      'title "type" names both side and direction',
    );
    expect(aliasTable([{ time: ["time"] }, { time: ["heure", "time"] }])).toEqual([
      ["time", ["time", "heure"]],
    ]);
  });

  test.each([
    // Without a title that holds a digit, a cell with one names nothing.
    ["today's titles", mapHeader, { ticket: 0, side: 2, lots: 3 }],
    // A format whose title holds a digit (a clock in the title) has its cells read.
    [
      "a title with a digit",
      (row: readonly string[]) =>
        new HeaderMapper(aliasTable([SHARED_TITLES, { closedAt: ["closingtimeutc0"] }])).map(row),
      { ticket: 0, closedAt: 1, side: 2, lots: 3 },
    ],
  ])("%s", (_, map, expected) => {
    expect(map(["ID", "Closing Time (UTC+0)", "Type", "Volume"])).toEqual(expected);
  });
});

describe("the format that reads a header's table", () => {
  const header: HeaderMap = { ticket: 0, side: 1, lots: 2, profit: 3 };
  test.each([
    [
      "a direction column, even beside a close time",
      { ...header, direction: 4, closedAt: 5 },
      "r.html",
      FORMAT_DEALS,
    ],
    ["a close time", { ...header, closedAt: 5 }, "r.html", FORMAT_MT4],
    ["a plain time in a file named .CSV", { ...header, time: 5 }, "r.CSV", FORMAT_CLOSED],
    ["a plain time in any other file", { ...header, time: 5 }, "r.txt", null],
    ["no profit column", { ticket: 0, side: 1, lots: 2, direction: 4, closedAt: 5 }, "r.html", null],
  ])("%s", (_, map, name, label) => {
    expect(formatNaming(map, fileFacts(name))?.label ?? null).toBe(label);
  });
});
