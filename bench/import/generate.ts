// Synthetic inputs for the import benchmarks: an MT5 deals report, a CSV of closings and a
// workspace of many trades, all shaped like the genuine exports.
import type { Trade, Workspace } from "../../ui/store/workspace";
import { DEALS, POSITIONS } from "../../tests/ui/fixtures/mt5-report";

const SYMBOLS = ["EURUSD", "GBPUSD", "USDJPY", "XAUUSD", "NAS100", "USDCHF", "AUDUSD"];

/** MetaTrader's writing of the time `seconds` after the start of 2024. */
function timeAt(seconds: number): string {
  const d = new Date(Date.UTC(2024, 0, 1) + seconds * 1000);
  return d.toISOString().slice(0, 19).replace("T", " ").replaceAll("-", ".");
}

function stamp(i: number): string {
  return timeAt(i * 137);
}

function amount(i: number): string {
  const v = ((i * 7919) % 200001) / 100 - 1000;
  const [int, frac] = Math.abs(v).toFixed(2).split(".");
  const grouped = (int ?? "0").replace(/\B(?=(\d{3})+(?!\d))/g, " ");
  return `${v < 0 ? "-" : ""}${grouped}.${frac}`;
}

/** An MT5 "Trade History Report" with a deals table of about `chars` characters. */
export function mt5Report(chars: number): string {
  const head =
    '<html><head><title>Trade History Report</title></head><body><div align="center"><table cellspacing="1" cellpadding="3">\r\n' +
    '<tr align="center"><th colspan="14"><div><b>Deals</b></div></th></tr>\r\n' +
    '<tr align="center" bgcolor="#E5F0FC"><td nowrap><b>Time</b></td><td nowrap><b>Deal</b></td><td nowrap><b>Symbol</b></td>' +
    "<td nowrap><b>Type</b></td><td nowrap><b>Direction</b></td><td nowrap><b>Volume</b></td><td nowrap><b>Price</b></td>" +
    '<td nowrap><b>Order</b></td><td nowrap class="hidden"><b>Cost</b></td><td nowrap><b>Commission</b></td><td nowrap><b>Fee</b></td>' +
    "<td nowrap><b>Swap</b></td><td nowrap><b>Profit</b></td><td nowrap><b>Balance</b></td><td nowrap><b>Comment</b></td></tr>\r\n";
  const parts = [head];
  let size = head.length;
  const tail = "</table></div></body></html>";
  for (let i = 0; size + tail.length < chars; i++) {
    const entry = i % 2 === 0;
    const row =
      `<tr bgcolor="${entry ? "#FFFFFF" : "#F7F7F7"}" align="right"><td nowrap>${stamp(i)}</td><td nowrap>${52577631737 + i}</td>` +
      `<td nowrap>${SYMBOLS[i % SYMBOLS.length]}</td><td nowrap>${i % 3 === 0 ? "sell" : "buy"}</td><td nowrap>${entry ? "in" : "out"}</td>` +
      `<td nowrap>0.${(i % 9) + 1}</td><td nowrap>1.${14475 + (i % 500)}</td><td nowrap>${52628135520 + i}</td><td nowrap class="hidden"></td>` +
      `<td nowrap>-0.70</td><td nowrap>0.00</td><td nowrap>0.00</td><td nowrap>${entry ? "0.00" : amount(i)}</td>` +
      `<td nowrap>100 000.00</td><td nowrap>tp 1.${14500 + (i % 400)}</td></tr>\r\n`;
    if (size + row.length + tail.length > chars) break;
    parts.push(row);
    size += row.length;
  }
  parts.push(tail);
  return parts.join("");
}

/**
 * An MT5 report of a hedging account as the terminal writes one, of about `chars` characters:
 * the head's account line, the table of closed positions, then the deals (an opening and a
 * closing deal per position, the opening one under the position's id as its order), so that
 * the reading groups the deals by the table's rows.
 */
export function mt5HedgingReport(chars: number): string {
  const td = (cells: (string | number)[], bg: string) =>
    `<tr bgcolor="${bg}" align="right">${cells.map((c) => `<td nowrap>${c}</td>`).join("")}</tr>\r\n`;
  const title = (cells: string[]) =>
    td(
      cells.map((c) => `<b>${c}</b>`),
      "#E5F0FC",
    );
  const section = (name: string) =>
    `<tr align="center"><th colspan="14"><div><b>${name}</b></div></th></tr>\r\n`;
  const head =
    '<html><head><title>Trade History Report</title></head><body><div align="center"><table cellspacing="1" cellpadding="3">\r\n' +
    '<tr align="left"><th colspan="3">Account:</th><th colspan="10"><b>5000001 (USD, MetaQuotes-Demo, demo, Hedge)</b></th></tr>\r\n' +
    section("Positions") +
    title(POSITIONS);
  const dealsHead =
    '<tr><td colspan="14" style="height: 30px"></td></tr>\r\n' + section("Deals") + title(DEALS);
  const tail = "</table></div></body></html>";
  const positions: string[] = [];
  const deals: string[] = [];
  let size = head.length + dealsHead.length + tail.length;
  let balance = 100000;
  for (let i = 0; ; i++) {
    const id = 1500000000 + i;
    const symbol = SYMBOLS[i % SYMBOLS.length] as string;
    const buy = i % 3 !== 0;
    const open = i * 600;
    const close = open + 300 + (i % 50) * 7;
    const entry = `1.${14475 + (i % 500)}`;
    const exit = `1.${14475 + ((i * 7) % 500)}`;
    const profit = amount(i);
    const net = Number(profit.replaceAll(" ", "")) - 0.7;
    const row = td(
      [
        timeAt(open),
        id,
        symbol,
        buy ? "buy" : "sell",
        "0.10",
        entry,
        "",
        "",
        timeAt(close),
        exit,
        "-0.70",
        "0.00",
        profit,
      ],
      i % 2 ? "#F7F7F7" : "#FFFFFF",
    );
    const opening = td(
      [
        timeAt(open),
        2000000000 + 2 * i,
        symbol,
        buy ? "buy" : "sell",
        "in",
        "0.10",
        entry,
        id,
        "-0.35",
        "0.00",
        "0.00",
        "0.00",
        balance.toFixed(2),
        "",
      ],
      "#FFFFFF",
    );
    const closing = td(
      [
        timeAt(close),
        2000000001 + 2 * i,
        symbol,
        buy ? "sell" : "buy",
        "out",
        "0.10",
        exit,
        1600000000 + i,
        "-0.35",
        "0.00",
        "0.00",
        profit,
        (balance + net).toFixed(2),
        "",
      ],
      "#F7F7F7",
    );
    if (size + row.length + opening.length + closing.length > chars) break;
    balance += net;
    positions.push(row);
    deals.push(opening, closing);
    size += row.length + opening.length + closing.length;
  }
  return head + positions.join("") + dealsHead + deals.join("") + tail;
}

/** A semicolon CSV of closings with a close-time column, about `chars` characters. */
export function closingsCsv(chars: number): string {
  const parts = ["Ticket;Open Time;Close Time;Symbol;Type;Lots;Price;Price;Profit;Commission;Swap;Fees\n"];
  let size = parts[0]?.length ?? 0;
  for (let i = 0; ; i++) {
    const row = `${1000 + i};${stamp(i)};${stamp(i + 3)};${SYMBOLS[i % SYMBOLS.length]};${i % 2 ? "sell" : "buy"};0.${(i % 9) + 1}0;1.1${i % 1000};1.1${(i + 7) % 1000};"${amount(i).replace(".", ",")}";-0,70;0;0\n`;
    if (size + row.length > chars) break;
    parts.push(row);
    size += row.length;
  }
  return parts.join("");
}

export function manyTrades(count: number, accountId: string, prefix = "position"): Trade[] {
  const trades: Trade[] = new Array(count);
  for (let i = 0; i < count; i++) {
    const kind = i % 50 === 0 ? "cash" : i % 7 === 0 ? "entry" : "close";
    const profit = kind === "entry" ? 0 : Math.round(Math.sin(i) * 10000) / 100;
    const commission = kind === "cash" ? 0 : -0.7;
    // Times in shuffled order (a permutation of the slots), as after several imports.
    const slot = (i * 7919) % count;
    const d = new Date(Date.UTC(2020, 0, 1) + slot * 611_000);
    trades[i] = {
      id: `${accountId}:${prefix}:${100000 + i}`,
      accountId,
      ticket: String(100000 + i),
      symbol: kind === "cash" ? "Mouvement de fonds" : (SYMBOLS[i % SYMBOLS.length] ?? "EURUSD"),
      side: kind === "cash" ? "" : i % 2 ? "sell" : "buy",
      kind,
      closedAt: d.toISOString().slice(0, 19),
      openedAt: null,
      lots: kind === "cash" ? 0 : 0.1,
      entry: null,
      exit: 1.1,
      profit,
      commission,
      swap: 0,
      fee: 0,
      net: Math.round((profit + commission) * 1e8) / 1e8,
      source: "ReportHistory.html",
      importedAt: "2026-01-05T10:00:00.000Z",
      note: i % 3 === 0 ? "Plan respecté, sortie au niveau" : "",
      strategy: i % 5 === 0 ? "Retest" : "",
      emotion: "",
      risk: null,
    };
  }
  return trades;
}

export function benchWorkspace(count: number): Workspace {
  const accountId = "0b7c1b52-3c1f-4f5e-9d3a-5a8b2e7c9d10";
  return {
    version: 1,
    accounts: [
      {
        id: accountId,
        name: "Compte principal",
        broker: "",
        currency: "EUR",
        type: "real",
        initialBalance: null,
      },
    ],
    trades: manyTrades(count, accountId),
    imports: [],
    selectedAccount: accountId,
    checklist: {},
  };
}
