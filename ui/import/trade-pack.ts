// Trades packed by column for the trip from the reading worker to the page. A structured clone of
// trade objects writes every key of every object and a copy of every text; packed, the amounts
// travel as transferred Float64Arrays, the texts that repeat (account, file, time of import, type,
// symbol, state of mind) once per batch, and the page rebuilds the objects with shared texts. That
// keeps the page's share of the work (its longest task while a large report is read) small.
import type { Trade } from "../store/workspace";

export interface PackedTrades {
  count: number;
  /** Texts that differ from trade to trade. */
  ids: string[];
  tickets: string[];
  closedAt: string[];
  /** The opening time, or the empty text for none. */
  openedAt: string[];
  /** Texts that repeat: one table, and each trade's index into it for each such field. */
  words: string[];
  wordIndex: Uint32Array;
  /** lots, entry, exit, profit, commission, swap, fee, net, risk per trade; NaN for null. */
  numbers: Float64Array;
}

const WORD_FIELDS = ["accountId", "symbol", "side", "kind", "source", "importedAt", "note", "strategy", "emotion"] as const;
const NUMBER_FIELDS = ["lots", "entry", "exit", "profit", "commission", "swap", "fee", "net", "risk"] as const;

export function packTrades(trades: readonly Trade[]): PackedTrades {
  const count = trades.length;
  const words: string[] = [];
  const wordAt = new Map<string, number>();
  const wordIndex = new Uint32Array(count * WORD_FIELDS.length);
  const numbers = new Float64Array(count * NUMBER_FIELDS.length);
  const ids: string[] = new Array(count);
  const tickets: string[] = new Array(count);
  const closedAt: string[] = new Array(count);
  const openedAt: string[] = new Array(count);
  for (let i = 0; i < count; i++) {
    const trade = trades[i] as Trade;
    ids[i] = trade.id;
    tickets[i] = trade.ticket;
    closedAt[i] = trade.closedAt;
    openedAt[i] = trade.openedAt ?? "";
    for (let f = 0; f < WORD_FIELDS.length; f++) {
      const word = String(trade[WORD_FIELDS[f] as (typeof WORD_FIELDS)[number]]);
      let at = wordAt.get(word);
      if (at === undefined) {
        at = words.length;
        words.push(word);
        wordAt.set(word, at);
      }
      wordIndex[i * WORD_FIELDS.length + f] = at;
    }
    for (let f = 0; f < NUMBER_FIELDS.length; f++) {
      const value = trade[NUMBER_FIELDS[f] as (typeof NUMBER_FIELDS)[number]];
      numbers[i * NUMBER_FIELDS.length + f] = value === null ? NaN : value;
    }
  }
  return { count, ids, tickets, closedAt, openedAt, words, wordIndex, numbers };
}

/** The buffers that can be moved rather than copied. */
export function packedTransfer(packed: PackedTrades): ArrayBuffer[] {
  return [packed.wordIndex.buffer as ArrayBuffer, packed.numbers.buffer as ArrayBuffer];
}

/** Appends the packed trades to `into`, as trade objects with the keys in their usual order. */
export function unpackTrades(packed: PackedTrades, into: Trade[]): void {
  const { words, wordIndex, numbers } = packed;
  const w = WORD_FIELDS.length;
  const n = NUMBER_FIELDS.length;
  const word = (i: number, f: number) => words[wordIndex[i * w + f] as number] as string;
  const number = (i: number, f: number) => numbers[i * n + f] as number;
  const nullable = (value: number) => (Number.isNaN(value) ? null : value);
  for (let i = 0; i < packed.count; i++) {
    const opened = packed.openedAt[i] as string;
    into.push({
      id: packed.ids[i] as string,
      accountId: word(i, 0),
      ticket: packed.tickets[i] as string,
      symbol: word(i, 1),
      side: word(i, 2) as Trade["side"],
      kind: word(i, 3) as Trade["kind"],
      closedAt: packed.closedAt[i] as string,
      openedAt: opened === "" ? null : opened,
      lots: number(i, 0),
      entry: nullable(number(i, 1)),
      exit: nullable(number(i, 2)),
      profit: number(i, 3),
      commission: number(i, 4),
      swap: number(i, 5),
      fee: number(i, 6),
      net: number(i, 7),
      source: word(i, 4),
      importedAt: word(i, 5),
      note: word(i, 6),
      strategy: word(i, 7),
      emotion: word(i, 8),
      risk: nullable(number(i, 8)),
    });
  }
}
