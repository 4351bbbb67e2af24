// The parsing worker's warm-up: a worker started when the import area opens reads a small report
// of its own through the real reader (decoder, row scanner, walk, trade packer), in UTF-16 as
// MetaTrader writes it and in UTF-8, and drops the result. The engine then has the parser's code
// compiled before the trader's file comes, instead of compiling it on that file's first megabytes.
import type { ImportResult } from "./messages";
import { ReportReader, type TradeSink } from "./parse";
import { ReportDecoder } from "./read";
import { TradePacker } from "./trade-pack";
import type { WarmQuestion } from "./worker-protocol";

/** Deals in the built-in report: enough for the row loop's code to be compiled, small enough to
 * read in a few tens of ms on a cold worker. */
export const WARM_ROWS = 600;
/** The bytes go to the decoder in pieces of this size, as a file's stream hands them. */
const PIECE = 64 * 1024;

const SYMBOLS = ["EURUSD", "GBPUSD", "USDJPY", "XAUUSD", "US500", "USDCHF"];

function cell(text: string): string {
  return `<td nowrap>${text}</td>`;
}

/** A time of the sample, "yyyy.mm.dd hh:mm:ss", `i` steps of 97 s after its start. */
function stamp(i: number): string {
  return new Date(Date.UTC(2025, 2, 3) + i * 97_000).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", ".");
}

/** An amount as MetaTrader prints it: a space between thousands, two decimals. */
function money(cents: number): string {
  const text = (Math.abs(cents) / 100).toFixed(2);
  const [whole = "0", decimals = "00"] = text.split(".");
  return `${cents < 0 ? "-" : ""}${whole.replace(/\B(?=(\d{3})+(?!\d))/g, " ")}.${decimals}`;
}

/**
 * The built-in report: an MT5 "Trade History Report" with an orders table, `rows` deals (a deposit,
 * then entries and exits with costs and comments), the deals' totals row and the results' net, as
 * the terminal writes them.
 */
export function warmReportText(rows: number): string {
  const head = (title: string) => `<tr align="center">\r\n<th colspan="13" style="height: 25px"><div style="font: 10pt Tahoma"><b>${title}</b></div></th>\r\n</tr>\r\n`;
  const titles = (names: string[]) => `<tr align="center" bgcolor="#E5F0FC">${names.map((name) => `<td nowrap><b>${name}</b></td>`).join("")}</tr>\r\n`;
  const parts = [
    '<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">\r\n<html>\r\n<head><title>1000001: Demo - Trade History Report</title></head>\r\n<body>\r\n<div align="center">\r\n<table cellspacing="1" cellpadding="3" border="0">\r\n',
    '<tr align="center"><td colspan="13"><div style="font: 14pt Tahoma"><b>Trade History Report</b><br></div></td></tr>\r\n',
    '<tr align="left"><th colspan="3" nowrap align="right">Account:</th><th colspan="10" nowrap align="left"><b>1000001&nbsp;(USD,&nbsp;1:100,&nbsp;Demo,&nbsp;demo)</b></th></tr>\r\n',
    head("Orders"),
    titles(["Open Time", "Order", "Symbol", "Type", "Volume", "Price", "S / L", "T / P", "Time", "State", "Comment"]),
  ];
  for (let i = 0; i < 8; i++) {
    parts.push(
      `<tr bgcolor="${i % 2 ? "#F7F7F7" : "#FFFFFF"}" align="right">${cell(stamp(i))}${cell(String(5_100_000 + i))}${cell(SYMBOLS[i % SYMBOLS.length] as string)}${cell(i % 2 ? "sell" : "buy")}` +
        `${cell("0.10 / 0.10")}${cell("1.0843")}${cell("")}${cell("")}${cell(stamp(i))}${cell("filled")}${cell("")}</tr>\r\n`,
    );
  }
  parts.push(head("Deals"), titles(["Time", "Deal", "Symbol", "Type", "Direction", "Volume", "Price", "Order", "Commission", "Swap", "Profit", "Balance", "Comment"]));
  let balance = 1_000_000;
  let commissions = 0;
  let swaps = 0;
  let profits = balance;
  parts.push(
    `<tr bgcolor="#FFFFFF" align="right">${cell(stamp(0))}${cell("4000000")}${cell("")}${cell("balance")}${cell("")}${cell("")}${cell("")}${cell("")}` +
      `${cell("0.00")}${cell("0.00")}${cell(money(balance))}${cell(money(balance))}${cell("Deposit")}</tr>\r\n`,
  );
  for (let i = 1; i < rows; i++) {
    const entry = i % 2 === 1;
    const commission = -70 - (i % 3) * 10;
    const swap = entry ? 0 : ((i * 37) % 41) - 20;
    const profit = entry ? 0 : ((i * 7919) % 60001) - 30000;
    commissions += commission;
    swaps += swap;
    profits += profit;
    balance += commission + swap + profit;
    const comment = entry ? "" : i % 5 === 0 ? `[sl 1.${(8000 + i) % 10000}]` : i % 7 === 0 ? `[tp 1.${(8100 + i) % 10000}]` : "";
    parts.push(
      `<tr bgcolor="${i % 2 ? "#F7F7F7" : "#FFFFFF"}" align="right">${cell(stamp(i))}${cell(String(4_000_000 + i))}${cell(SYMBOLS[(i >> 1) % SYMBOLS.length] as string)}` +
        `${cell((i >> 1) % 3 === 0 ? "sell" : "buy")}${cell(entry ? "in" : "out")}${cell(`${(i % 9) + 1}.00`)}${cell(`1.${10_000 + ((i * 131) % 90_000)}`)}` +
        `${cell(String(5_200_000 + i))}${cell(money(commission))}${cell(money(swap))}${cell(money(profit))}${cell(money(balance))}${cell(comment)}</tr>\r\n`,
    );
  }
  parts.push(
    `<tr align="right"><td nowrap colspan="8"></td><td nowrap><b>${money(commissions)}</b></td><td nowrap><b>${money(swaps)}</b></td>` +
      `<td nowrap><b>${money(profits)}</b></td><td nowrap><b>${money(balance)}</b></td><td nowrap></td></tr>\r\n`,
    '<tr align="center"><td colspan="13" align="center"><div style="font: 10pt Tahoma"><b>Results</b></div></td></tr>\r\n',
    `<tr align="right"><td nowrap colspan="3">Total Net Profit:</td><td nowrap><b>${money(profits - 1_000_000 + commissions + swaps)}</b></td></tr>\r\n`,
    "</table>\r\n</div>\r\n</body>\r\n</html>\r\n",
  );
  return parts.join("");
}

/** The text as UTF-16 LE bytes after their byte-order mark, as MetaTrader saves a report. */
function utf16le(text: string): Uint8Array {
  const units = new Uint16Array(text.length + 1);
  units[0] = 0xfeff;
  for (let i = 0; i < text.length; i++) units[i + 1] = text.charCodeAt(i);
  return new Uint8Array(units.buffer);
}

/** Reads the bytes as the parsing worker reads a file: decoded piece by piece, trades packed. */
function readSample(bytes: Uint8Array): ImportResult & { packed: number } {
  const packer = new TradePacker(2000);
  let packed = 0;
  const sink: TradeSink = {
    add(trade) {
      packer.add(trade);
      if (packer.full) packed += packer.take().count;
    },
    restart() {
      packer.take();
      packed = 0;
    },
  };
  const decoder = new ReportDecoder();
  const reader = new ReportReader("warm-up", "ReportHistory.html", () => undefined, sink);
  for (let at = 0; at < bytes.length; at += PIECE) reader.add(decoder.push(bytes.subarray(at, at + PIECE)));
  reader.add(decoder.end());
  const result = reader.end();
  packed += packer.take().count;
  return { ...result, packed };
}

/** Reads the built-in report in UTF-16 LE, then in UTF-8; the results, for checking. */
export function warmUpReader(rows = WARM_ROWS): (ImportResult & { packed: number })[] {
  const text = warmReportText(rows);
  return [readSample(utf16le(text)), readSample(new TextEncoder().encode(text))];
}

function isWarmQuestion(data: unknown): data is WarmQuestion {
  return typeof data === "object" && data !== null && (data as { kind?: unknown }).kind === "warm";
}

// In the parsing worker (this module is loaded before the worker's own listener), the warm-up
// question is taken here and goes no further.
const workerScope = (globalThis as { WorkerGlobalScope?: abstract new () => unknown }).WorkerGlobalScope;
if (workerScope !== undefined && globalThis instanceof workerScope) {
  globalThis.addEventListener("message", (event: MessageEvent<unknown>) => {
    if (!isWarmQuestion(event.data)) return;
    event.stopImmediatePropagation();
    try {
      warmUpReader();
    } catch (error) {
      // A warm-up that fails costs only its speed-up; the trader's file is read as always.
      console.error("report reader warm-up:", error);
    }
  });
}
