// The journal's CSV export, for spreadsheets set to French: French headers, dates as
// dd/mm/yyyy hh:mm:ss, amounts rounded to the cent with a decimal comma, texts quoted and defused
// (see ../shell/csv-fr). The journal's own columns come first, then the tags, the planned risk and
// the state of mind, then what the report tells of the position: its stop, its target (prices as
// written, up to 8 decimals) and the deals that closed it in parts. Columns are only ever added
// at the end, so that a sheet built on an older export keeps its references.
import { csvDate, csvFile, csvLine, csvNumber, csvText } from "../shell/csv-fr";
import type { Trade } from "../store/workspace";
import { cashKindLabel } from "../trades/cash-kind";

export const JOURNAL_CSV_NAME = "qel-journal.csv";
export const JOURNAL_CSV_TYPE = "text/csv;charset=utf-8";

const SIDES: Record<string, string> = { buy: "Achat", sell: "Vente" };
const KINDS: Record<string, string> = { close: "Clôture", entry: "Entrée", cash: "Mouvement de fonds" };

const money = (value: number | null | undefined) => csvNumber(value, 2);
const price = (value: number | null | undefined) => csvNumber(value, 8, true);

const COLUMNS: readonly [string, (trade: Trade) => string][] = [
  ["Ticket", (t) => csvText(t.ticket)],
  ["Date de clôture", (t) => csvDate(t.closedAt)],
  ["Instrument", (t) => csvText(t.symbol)],
  ["Sens", (t) => csvText(SIDES[t.side] ?? t.side)],
  ["Type", (t) => csvText(t.kind === "cash" ? cashKindLabel(t.cashKind) : (KINDS[t.kind] ?? t.kind))],
  ["Lots", (t) => csvNumber(t.lots, 8, true)],
  ["Profit", (t) => money(t.profit)],
  ["Commission", (t) => money(t.commission)],
  ["Swap", (t) => money(t.swap)],
  ["Frais", (t) => money(t.fee)],
  ["Net", (t) => money(t.net)],
  ["Stratégie", (t) => csvText(t.strategy)],
  ["Note", (t) => csvText(t.note)],
  ["Étiquettes", (t) => csvText((t.tags ?? []).join(", "))],
  ["Risque prévu", (t) => money(t.risk)],
  ["État d’esprit", (t) => csvText(t.emotion)],
  ["Stop (S/L)", (t) => price(t.stopLoss)],
  ["Objectif (T/P)", (t) => price(t.takeProfit)],
  ["Sorties partielles", (t) => csvNumber(t.partialCloses, 0)],
];

/** The whole file text, byte-order mark included. */
export function journalCsvText(trades: readonly Trade[]): string {
  const lines = [csvLine(COLUMNS.map(([name]) => csvText(name)))];
  for (const trade of trades) lines.push(csvLine(COLUMNS.map(([, cell]) => cell(trade))));
  return csvFile(lines);
}
