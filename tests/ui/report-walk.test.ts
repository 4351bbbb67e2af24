import { describe, expect, test } from "vitest";
import {
  CSV_TEMPLATE_TEXT,
  FORMAT_CLOSED,
  FORMAT_DEALS,
  FORMAT_MT4,
  MAX_REPORT_BYTES,
  MAX_REPORT_CHARS,
  MSG_FILE_TOO_LARGE,
  MSG_NO_ACCOUNT,
  MSG_NO_OPERATION,
  MSG_TECHNICAL_LOG,
  MSG_TEXT_TOO_LONG,
  WARN_COSTS,
  WARN_DATES,
  WARN_MT5,
  decodeReportBytes,
  mapHeader,
  parseReport,
  readReportFile,
} from "../../ui/import/report";

const ACC = "acc-1";

describe("the CSV template read back", () => {
  const result = parseReport(CSV_TEMPLATE_TEXT, ACC, "modele-qel-vaza.csv");

  test("gives its two closes in the closed-positions format with only the dates warning", () => {
    expect(result.format).toBe(FORMAT_MT4);
    expect(result.warnings).toEqual([WARN_DATES]);
    expect(result.rejected).toEqual([]);
    const [first, second] = result.trades;
    expect(first).toEqual({
      id: "acc-1:position:1001",
      accountId: ACC,
      ticket: "1001",
      symbol: "EURUSD",
      side: "buy",
      kind: "close",
      closedAt: "2026-01-05T10:00:00",
      openedAt: null,
      lots: 0.1,
      entry: null,
      exit: null,
      profit: 20,
      commission: -0.7,
      swap: 0,
      fee: 0,
      net: 19.3,
      source: "modele-qel-vaza.csv",
      importedAt: first?.importedAt,
      note: "",
      strategy: "",
      emotion: "",
      risk: null,
    });
    expect(first?.importedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(second).toMatchObject({ ticket: "1002", side: "sell", net: -10.7, importedAt: first?.importedAt });
    expect(Object.keys(first ?? {})).toEqual([
      "id",
      "accountId",
      "ticket",
      "symbol",
      "side",
      "kind",
      "closedAt",
      "openedAt",
      "lots",
      "entry",
      "exit",
      "profit",
      "commission",
      "swap",
      "fee",
      "net",
      "source",
      "importedAt",
      "note",
      "strategy",
      "emotion",
      "risk",
    ]);
  });

  test("a plain time column gives the closings table only for a .csv name", () => {
    const text = CSV_TEMPLATE_TEXT.replace("Close Time", "Time");
    const closed = parseReport(text, ACC, "export.CSV");
    expect(closed.format).toBe(FORMAT_CLOSED);
    expect(closed.trades.map((t) => t.net)).toEqual([19.3, -10.7]);
    expect(() => parseReport(text, ACC, "export.txt")).toThrow(MSG_NO_OPERATION);
  });
});

describe("file-level failures", () => {
  test.each([
    [CSV_TEMPLATE_TEXT, "  ", "a.csv", MSG_NO_ACCOUNT],
    ["x".repeat(MAX_REPORT_CHARS + 1), ACC, "a.csv", MSG_TEXT_TOO_LONG],
    [CSV_TEMPLATE_TEXT, ACC, "terminal.LOG", MSG_TECHNICAL_LOG],
    ["hello world", ACC, "a.csv", MSG_NO_OPERATION],
    ["\u0000\u0001\ufffd\ufffd<<>>", ACC, "a.htm", MSG_NO_OPERATION],
  ])("%#", (text, account, name, message) => {
    expect(() => parseReport(text, account, name)).toThrow(message);
  });

  test("when no table is recognised, the message says what the file holds", () => {
    const tr = (...cells: string[]) => `<tr>${cells.map((c) => `<td>${c}</td>`).join("")}</tr>`;
    const html = `<table>${tr("A", "B", "C")}${tr("1", "2", "3")}${tr("x")}${tr("a", "b", "c", "d")}</table>`;
    expect(() => parseReport(html, ACC, "r.html")).toThrow(
      `${MSG_NO_OPERATION} Le plus grand tableau du fichier compte 4 colonnes sur 1 ligne, sans colonnes de date, de ticket, de type et de montant reconnues.`,
    );
    expect(() => parseReport("a;b;c\n1;2;3\n", ACC, "r.txt")).toThrow("compte 3 colonnes sur 2 lignes,");
    expect(() => parseReport("<tr></tr>", ACC, "r.htm")).toThrow(
      `${MSG_NO_OPERATION} Le fichier ne contient aucun tableau.`,
    );
  });

  test("a file whose every data row is refused fails with the no-operation message", () => {
    const text = "Ticket;Close Time;Symbol;Type;Lots;Profit\n1;bad;EURUSD;buy;1;5\n2;2026.01.05;;sell;1;5\n";
    expect(() => parseReport(text, ACC, "a.csv")).toThrow(MSG_NO_OPERATION);
  });
});

describe("rows of a closed-positions table", () => {
  const header = "Ticket;Close Time;Symbol;Type;Lots;Profit;Commission;Open Time;Price;Price";
  const read = (...lines: string[]) => parseReport([header, ...lines].join("\n"), ACC, "a.csv");

  test("skips, refusals and reads, with their row numbers", () => {
    const result = read(
      "abc;2026.01.05;EURUSD;buy;1;5;0;;;", // ticket not numeric: skipped
      "3;2026.01.05;EURUSD;buy limit;1;5;0;;;", // type word outside the tables: skipped
      "4;2026.01.05;EURUSD;buy;0;5;0;;;", // zero volume
      "5;2026.01.05;EURUSD;buy;1;5;;;;", // empty commission under a present column
      "6;2026.01.05;;sell;1;5;0;;;", // no symbol
      "7;2026.01.05 10:00;GBPUSD;Vente;2;-5;-1;2026.01.04 09:00;1.25;1.26",
      "8;2026.01.06;Mouvement;Deposit;;1000;;;;", // cash: no volume, blank cost
    );
    expect(result.rejected).toEqual([
      "Ligne 4 · ticket 4 : date, volume ou montant absent / invalide.",
      "Ligne 5 · ticket 5 : date, volume ou montant absent / invalide.",
      "Ligne 6 : symbole absent.",
    ]);
    expect(result.trades).toHaveLength(2);
    expect(result.trades[0]).toMatchObject({
      ticket: "7",
      side: "sell",
      kind: "close",
      lots: 2,
      profit: -5,
      commission: -1,
      net: -6,
      openedAt: "2026-01-04T09:00:00",
      entry: 1.25,
      exit: 1.26,
    });
    expect(result.trades[1]).toMatchObject({
      kind: "cash",
      side: "",
      lots: 0,
      symbol: "Mouvement de fonds",
      net: 1000,
    });
    expect(result.warnings).toEqual([WARN_COSTS, WARN_DATES]);
  });

  test("a row whose amounts are finite but whose sum is not is refused with its line and ticket", () => {
    const result = read(
      "9;2026.01.05;EURUSD;buy;1;1e308;;;;", // not an amount: the usual refusal
      `10;2026.01.05;EURUSD;buy;1;${"9".repeat(308)};${"9".repeat(308)};;;`,
      `11;2026.01.05;EURUSD;buy;1;-${"9".repeat(308)};-${"9".repeat(308)};;;`,
      "12;2026.01.05;EURUSD;buy;1;5;-1;;;",
    );
    expect(result.rejected).toEqual([
      "Ligne 2 · ticket 9 : date, volume ou montant absent / invalide.",
      "Ligne 3 · ticket 10 : somme des montants trop grande pour être enregistrée.",
      "Ligne 4 · ticket 11 : somme des montants trop grande pour être enregistrée.",
    ]);
    expect(result.trades.map((t) => [t.ticket, t.net])).toEqual([["12", 4]]);
  });

  test("without a commission column the commission is 0", () => {
    const result = parseReport(
      "Ticket;Close Time;Symbol;Type;Lots;Profit\n5;2026.01.05;EURUSD;buy;1;5\n",
      ACC,
      "a.csv",
    );
    expect(result.trades[0]).toMatchObject({ commission: 0, net: 5 });
  });
});

// An MT5-style deals table; cells after the first two are what the test needs.
function dealsHtml(rows: string[][]): string {
  const tr = (cells: string[]) => `<tr>${cells.map((c) => `<td>${c}</td>`).join("")}</tr>`;
  return (
    "<table>" +
    tr([
      "Time",
      "Deal",
      "Symbol",
      "Type",
      "Direction",
      "Volume",
      "Price",
      "Commission",
      "Fee",
      "Swap",
      "Profit",
    ]) +
    rows.map(tr).join("") +
    "</table>"
  );
}

describe("rows of an MT5 deals table", () => {
  test("entries, exits (out, out by, in/out), refused directions and a balance deal", () => {
    const result = parseReport(
      dealsHtml([
        ["2026.01.05 09:00", "10", "", "balance", "", "", "", "0.00", "0.00", "0.00", "1 000.00"],
        ["2026.01.05 10:00", "11", "EURUSD", "buy", "in", "1", "1.1", "-2.00", "0.00", "0.00", "0.00"],
        ["2026.01.05 11:00", "12", "EURUSD", "sell", "out", "1", "1.2", "-2.00", "0.00", "0.50", "100.00"],
        ["2026.01.05 11:30", "13", "EURUSD", "sell", "out by", "0.5", "1.2", "0", "0", "0", "-50"],
        ["2026.01.05 12:00", "14", "EURUSD", "buy", "in/out", "2", "1.3", "-1.50", "-0.25", "-0.75", "40.00"],
        ["2026.01.05 12:00", "15", "EURUSD", "buy", "", "1", "1.2", "0", "0", "0", "0"],
        ["2026.01.05 12:30", "16", "EURUSD", "buy", "reverse", "1", "1.2", "0", "0", "0", "0"],
      ]),
      ACC,
      "ReportHistory.html",
    );
    expect(result.format).toBe(FORMAT_DEALS);
    expect(result.warnings).toEqual([WARN_MT5, WARN_DATES]);
    expect(result.rejected).toEqual([
      "Ligne 7 : direction MT5 non prise en charge (absente).",
      "Ligne 8 : direction MT5 non prise en charge (reverse).",
    ]);
    // An entry has its deal's side; an exit, that of the position it closes (the other one).
    expect(result.trades.map((t) => [t.id, t.kind, t.side, t.net, t.entry, t.exit])).toEqual([
      ["acc-1:deal:10", "cash", "", 1000, null, null],
      ["acc-1:deal:11", "entry", "buy", -2, null, 1.1],
      ["acc-1:deal:12", "close", "buy", 98.5, null, 1.2],
      ["acc-1:deal:13", "close", "buy", -50, null, 1.2],
      ["acc-1:deal:14", "close", "sell", 37.5, null, 1.3],
    ]);
    // A netting reversal realises its profit and all its costs, as an exit.
    expect(result.trades[4]).toMatchObject({
      lots: 2,
      profit: 40,
      commission: -1.5,
      fee: -0.25,
      swap: -0.75,
    });
  });

  test("with a deals table present, a positions table without direction is ignored", () => {
    const positions =
      "<table><tr><td>Time</td><td>Position</td><td>Symbol</td><td>Type</td><td>Volume</td><td>Close Time</td><td>Profit</td></tr>" +
      "<tr><td>2026.01.05</td><td>99</td><td>EURUSD</td><td>buy</td><td>1</td><td>2026.01.05</td><td>5</td></tr></table>";
    const deals = dealsHtml([["2026.01.06", "1", "EURUSD", "sell", "out", "1", "1.2", "0", "0", "0", "7"]]);
    const result = parseReport(positions + "<tr><td></td></tr>" + deals, ACC, "r.html");
    expect(result.trades.map((t) => t.id)).toEqual(["acc-1:deal:1"]);
    expect(mapHeader(["Time", "Deal", "Order", "Type", "Volume"])).toMatchObject({
      ticket: 1,
      side: 3,
      lots: 4,
      time: 0,
    });
  });
});

describe("table boundaries in HTML statements", () => {
  const HEADER =
    "<tr><td>Ticket</td><td>Open Time</td><td>Type</td><td>Size</td><td>Item</td><td>Price</td>" +
    "<td>Close Time</td><td>Price</td><td>Commission</td><td>Taxes</td><td>Swap</td><td>Profit</td></tr>";
  const trade = (ticket: string, profit: string) =>
    `<tr><td>${ticket}</td><td>2026.01.05 09:00</td><td>buy</td><td>1.00</td><td>eurusd</td><td>1.1000</td>` +
    `<td>2026.01.05 10:00</td><td>1.1010</td><td>-1.00</td><td>0.00</td><td>-0.50</td><td>${profit}</td></tr>`;

  test("a spacer row of one empty cell ends a table and the next header starts one", () => {
    const html = `<table>${HEADER}${trade("1", "10.00")}<tr><td></td></tr>${trade("2", "20.00")}${HEADER}${trade("3", "30.00")}</table>`;
    const result = parseReport(html, ACC, "Statement.htm");
    expect(result.trades.map((t) => t.ticket)).toEqual(["1", "3"]);
    expect(result.trades[0]).toMatchObject({
      net: 8.5,
      entry: 1.1,
      exit: 1.101,
      openedAt: "2026-01-05T09:00:00",
    });
    expect(result.warnings).toEqual([WARN_DATES]);
  });

  // MetaTrader 4 writes a deposit with one cell spanning the trade columns, and comment lines
  // under a trade as two cells spanning the whole table. Both belong to the table.
  test("a deposit row with a spanning comment is a cash movement dated by its only time", () => {
    const html =
      `<table>${HEADER}` +
      "<tr><td>50</td><td>2026.01.02 08:00:00</td><td>balance</td><td colspan=8>Deposit</td><td class=mspt>5 000.00</td></tr>" +
      `${trade("1", "10.00")}` +
      '<tr><td colspan="9">&nbsp;</td><td colspan=3>[sl]</td></tr>' +
      `${trade("2", "20.00")}</table>`;
    const result = parseReport(html, ACC, "Statement.htm");
    expect(result.rejected).toEqual([]);
    expect(result.trades.map((t) => [t.ticket, t.kind, t.closedAt, t.net])).toEqual([
      ["50", "cash", "2026-01-02T08:00:00", 5000],
      ["1", "close", "2026-01-05T10:00:00", 8.5],
      ["2", "close", "2026-01-05T10:00:00", 18.5],
    ]);
  });
});

describe("decoding", () => {
  const utf16 = (text: string, bigEndian: boolean): Uint8Array => {
    const out = new Uint8Array(2 + text.length * 2);
    out.set(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]);
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      out[2 + i * 2 + (bigEndian ? 1 : 0)] = code & 0xff;
      out[2 + i * 2 + (bigEndian ? 0 : 1)] = code >> 8;
    }
    return out;
  };

  test("UTF-16 LE and BE with their mark read the same as UTF-8; bad bytes become U+FFFD", () => {
    const text = "Ticket;Close Time;Symbol;Type;Lots;Profit\n1;2026.01.05;ÉURUSD€;buy;1;5\n";
    const utf8 = new TextEncoder().encode(text);
    expect(decodeReportBytes(utf16(text, false))).toBe(text);
    expect(decodeReportBytes(utf16(text, true))).toBe(text);
    expect(decodeReportBytes(new Uint8Array([0xef, 0xbb, 0xbf, ...utf8]))).toBe(text);
    expect(decodeReportBytes(new Uint8Array([0x41, 0xff, 0x42]))).toBe("A\ufffdB");
    const le = parseReport(decodeReportBytes(utf16(text, false)), ACC, "r.csv");
    const plain = parseReport(text, ACC, "r.csv");
    expect(le.trades.map((t) => ({ ...t, importedAt: "" }))).toEqual(
      plain.trades.map((t) => ({ ...t, importedAt: "" })),
    );
  });

  test("readReportFile refuses a file above the cap before reading it", async () => {
    let read = false;
    const big = {
      name: "big.htm",
      size: MAX_REPORT_BYTES + 1,
      arrayBuffer: async () => ((read = true), new ArrayBuffer(0)),
    };
    await expect(readReportFile(big, ACC)).rejects.toThrow(MSG_FILE_TOO_LARGE);
    expect(read).toBe(false);
    const ok = new Blob([CSV_TEMPLATE_TEXT]);
    const result = await readReportFile(Object.assign(ok, { name: "modele.csv" }), ACC);
    expect(result.trades).toHaveLength(2);
  });
});

describe("one pass over the rows", () => {
  // A closings table read as such until the MT5 deals table below shows the file is an MT5
  // report, where only the deals are read: the walk is done again, and a sink hears it restart.
  const text = [
    "Ticket;Time;Symbol;Type;Volume;Profit",
    "1;2026.01.05 10:00;EURUSD;buy;1;5",
    "Time;Deal;Symbol;Type;Direction;Volume;Price;Profit",
    "2026.01.06 10:00;2;EURUSD;sell;out;1;1.1;7",
  ].join("\n");

  test("a table read before the MT5 deals header is dropped, kept trades or sink", () => {
    const kept = parseReport(text, ACC, "export.csv");
    expect(kept.trades.map((t) => t.id)).toEqual([`${ACC}:deal:2`]);
    expect(kept.net).toBe(7);
    const heard: string[] = [];
    const sunk = parseReport(text, ACC, "export.csv", undefined, {
      add: (trade) => heard.push(trade.id),
      restart: () => heard.push("restart"),
    });
    expect(sunk.trades).toEqual([]);
    // The deals of a table go once it is read: the first walk, stopped before, gave none.
    expect(heard).toEqual([`${ACC}:position:1`, "restart", `${ACC}:deal:2`]);
    expect({ ...sunk, trades: [] }).toEqual({ ...kept, trades: [] });
  });

  test("without the deals table, the closings are read in that one pass", () => {
    const heard: string[] = [];
    const closings = text.split("\n").slice(0, 2).join("\n");
    parseReport(closings, ACC, "export.csv", undefined, {
      add: (trade) => heard.push(trade.id),
      restart: () => heard.push("restart"),
    });
    expect(heard).toEqual([`${ACC}:position:1`]);
  });
});
