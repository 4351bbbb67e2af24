import { expect, test } from "vitest";
import { journalCsvText } from "../../ui/journal/export";
import { makeTrade } from "./fixtures/trades";

test("the export's exact text: header, quoting, formula guard, numbers, CR LF and BOM", () => {
  const text = journalCsvText([
    makeTrade({ ticket: "1001", profit: 20, commission: -0.7, net: 19.3, strategy: "=HYPERLINK(1)", note: 'dit "ok"\nfin' }),
    makeTrade({ ticket: "1002", side: "sell", profit: -10, commission: -0.7, net: -10.7, strategy: "+1", note: "@x" }),
    makeTrade({ ticket: "1003", kind: "cash", profit: 500, lots: 0, strategy: "a;b", note: "ok-" }),
    makeTrade({ ticket: "1004", profit: 0.0000001 }),
  ]);
  expect(text.startsWith("\ufeff")).toBe(true);
  expect(text.slice(1).split("\r\n")).toEqual([
    "ticket;closedAt;symbol;side;kind;lots;profit;commission;swap;fee;net;strategy;note",
    '"1001";"2026-01-05T10:00:00";"EURUSD";"buy";"close";"0.1";"20";"\'-0.7";"0";"0";"19.3";"\'=HYPERLINK(1)";"dit ""ok""\nfin"',
    '"1002";"2026-01-05T10:00:00";"EURUSD";"sell";"close";"0.1";"\'-10";"\'-0.7";"0";"0";"\'-10.7";"\'+1";"\'@x"',
    '"1003";"2026-01-05T10:00:00";"EURUSD";"";"cash";"0";"500";"0";"0";"0";"500";"a;b";"ok-"',
    '"1004";"2026-01-05T10:00:00";"EURUSD";"buy";"close";"0.1";"1e-7";"0";"0";"0";"1e-7";"";""',
  ]);
});
