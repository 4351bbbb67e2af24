import { describe, expect, test } from "vitest";
import { journalCsvText } from "../../ui/journal/export";
import { csvDate, csvNumber, csvText } from "../../ui/shell/csv-fr";
import { makeTrade } from "./fixtures/trades";

describe("French CSV cells", () => {
  test.each([
    [405.61749999999995, 2, false, "405,62"],
    [-1782.775, 2, false, "-1782,78"],
    [19.3, 2, false, "19,30"],
    [-0.004, 2, false, "0,00"],
    [1e-7, 2, false, "0,00"],
    [2215, 0, false, "2215"],
    [1234567.891, 2, false, "1234567,89"],
    [0.1, 8, true, "0,1"],
    [2, 8, true, "2"],
    [Number.NaN, 2, false, ""],
    [null, 2, false, ""],
    [Infinity, 2, false, ""],
  ] as const)("%s with %s decimals reads %s", (value, digits, trim, text) => {
    expect(csvNumber(value, digits, trim)).toBe(text);
  });

  test.each([
    ["=HYPERLINK(1)", `"'=HYPERLINK(1)"`],
    ["-10", `"'-10"`],
    ['dit "ok"', '"dit ""ok"""'],
    [null, '""'],
  ])("the text %s is written %s", (value, cell) => {
    expect(csvText(value)).toBe(cell);
  });

  test("report times read as French dates and times", () => {
    expect(csvDate("2026-01-05T10:00:00")).toBe("05/01/2026 10:00:00");
    expect(csvDate("2026-01-05")).toBe("05/01/2026");
    expect(csvDate("")).toBe("");
    expect(csvDate("=1+1")).toBe(`"'=1+1"`);
  });
});

test("the journal's export: French headers and values, numbers a spreadsheet reads, the extra fields last", () => {
  const text = journalCsvText([
    makeTrade({
      ticket: "1001",
      profit: 20,
      commission: -0.7,
      net: 19.3,
      strategy: "=HYPERLINK(1)",
      note: 'dit "ok"\nfin',
    }),
    {
      ...makeTrade({
        ticket: "1002",
        side: "sell",
        profit: -10,
        commission: -0.7,
        net: -10.7,
        strategy: "+1",
        note: "@x",
        emotion: "Serein",
        risk: 25,
      }),
      tags: ["breakout", "Londres"],
    },
    makeTrade({
      ticket: "1003",
      kind: "cash",
      side: "",
      profit: 500,
      lots: 0,
      net: 500,
      strategy: "a;b",
      note: "ok-",
    }),
    makeTrade({ ticket: "1004", profit: 405.61749999999995, net: 405.61749999999995 }),
  ]);
  expect(text.startsWith("\ufeff")).toBe(true);
  expect(text.slice(1).split("\r\n")).toEqual([
    '"Ticket";"Date de clôture";"Instrument";"Sens";"Type";"Lots";"Profit";"Commission";"Swap";"Frais";"Net";"Stratégie";"Note";"Étiquettes";"Risque prévu";"État d’esprit";"Stop (S/L)";"Objectif (T/P)";"Sorties partielles"',
    '"1001";05/01/2026 10:00:00;"EURUSD";"Achat";"Clôture";0,1;20,00;-0,70;0,00;0,00;19,30;"\'=HYPERLINK(1)";"dit ""ok""\nfin";"";;"";;;',
    '"1002";05/01/2026 10:00:00;"EURUSD";"Vente";"Clôture";0,1;-10,00;-0,70;0,00;0,00;-10,70;"\'+1";"\'@x";"breakout, Londres";25,00;"Serein";;;',
    '"1003";05/01/2026 10:00:00;"EURUSD";"";"Mouvement de fonds";0;500,00;0,00;0,00;0,00;500,00;"a;b";"ok-";"";;"";;;',
    '"1004";05/01/2026 10:00:00;"EURUSD";"Achat";"Clôture";0,1;405,62;0,00;0,00;0,00;405,62;"";"";"";;"";;;',
  ]);
});

test.each([
  ["both levels", { stopLoss: 1.0835, takeProfit: 1.1 }, "1,0835;1,1;"],
  ["a target without a stop", { stopLoss: null, takeProfit: 157.123 }, ";157,123;"],
  ["a stop on a long price, closed in three deals", { stopLoss: 2345.675, partialCloses: 3 }, "2345,675;;3"],
  ["a stop at a level below one", { stopLoss: 0.00012345 }, "0,00012345;;"],
  ["an older record without them", {}, ";;"],
])("the export's last columns: %s", (_name, fields, cells) => {
  const line = journalCsvText([{ ...makeTrade({ ticket: "1" }), ...fields }]).split("\r\n")[1] ?? "";
  expect(line.split(";").slice(-3).join(";")).toBe(cells);
});
