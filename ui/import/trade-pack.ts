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
  /** Keys that few trades have (a cash row's kind), by the trade's place in the batch. */
  extras: [number, Partial<Trade>][];
}

const WORD_FIELDS = [
  "accountId",
  "symbol",
  "side",
  "kind",
  "source",
  "importedAt",
  "note",
  "strategy",
  "emotion",
] as const;
const NUMBER_FIELDS = [
  "lots",
  "entry",
  "exit",
  "profit",
  "commission",
  "swap",
  "fee",
  "net",
  "risk",
] as const;

/** Packs trades one at a time into a batch of at most `capacity`, handed over by `take`. */
export class TradePacker {
  private words: string[] = [];
  private wordAt = new Map<string, number>();
  private wordIndex: Uint32Array;
  private numbers: Float64Array;
  private ids: string[] = [];
  private tickets: string[] = [];
  private closedAt: string[] = [];
  private openedAt: string[] = [];
  private extras: [number, Partial<Trade>][] = [];
  /** Each field's last text and its index in this batch's table. */
  private lastWords: (string | null)[] = WORD_FIELDS.map(() => null);
  private lastIndex = new Uint32Array(WORD_FIELDS.length);
  count = 0;

  constructor(readonly capacity: number) {
    this.wordIndex = new Uint32Array(capacity * WORD_FIELDS.length);
    this.numbers = new Float64Array(capacity * NUMBER_FIELDS.length);
  }

  get full(): boolean {
    return this.count >= this.capacity;
  }

  add(trade: Trade): void {
    const i = this.count++;
    this.ids.push(trade.id);
    this.tickets.push(trade.ticket);
    this.closedAt.push(trade.closedAt);
    this.openedAt.push(trade.openedAt ?? "");
    // Each field by its own name (in WORD_FIELDS' and NUMBER_FIELDS' order): a field looked up by
    // a computed name costs much more per trade.
    const w = i * WORD_FIELDS.length;
    const wordIndex = this.wordIndex;
    wordIndex[w] = this.wordOf(0, trade.accountId);
    wordIndex[w + 1] = this.wordOf(1, trade.symbol);
    wordIndex[w + 2] = this.wordOf(2, trade.side);
    wordIndex[w + 3] = this.wordOf(3, trade.kind);
    wordIndex[w + 4] = this.wordOf(4, trade.source);
    wordIndex[w + 5] = this.wordOf(5, trade.importedAt);
    wordIndex[w + 6] = this.wordOf(6, trade.note);
    wordIndex[w + 7] = this.wordOf(7, trade.strategy);
    wordIndex[w + 8] = this.wordOf(8, trade.emotion);
    const n = i * NUMBER_FIELDS.length;
    const numbers = this.numbers;
    numbers[n] = trade.lots;
    numbers[n + 1] = trade.entry ?? NaN;
    numbers[n + 2] = trade.exit ?? NaN;
    numbers[n + 3] = trade.profit;
    numbers[n + 4] = trade.commission;
    numbers[n + 5] = trade.swap;
    numbers[n + 6] = trade.fee;
    numbers[n + 7] = trade.net;
    numbers[n + 8] = trade.risk ?? NaN;
    if (trade.cashKind !== undefined) this.extras.push([i, { cashKind: trade.cashKind }]);
    // A position's optional keys, in the order the reader writes them.
    if (trade.partialCloses !== undefined || trade.stopLoss !== undefined || trade.takeProfit !== undefined) {
      const extra: Partial<Trade> = {};
      if (trade.partialCloses !== undefined) extra.partialCloses = trade.partialCloses;
      if (trade.stopLoss !== undefined) extra.stopLoss = trade.stopLoss;
      if (trade.takeProfit !== undefined) extra.takeProfit = trade.takeProfit;
      this.extras.push([i, extra]);
    }
  }

  /** The index in this batch's table of field `f`'s text. */
  private wordOf(f: number, value: unknown): number {
    const word = String(value);
    // Most fields repeat the previous trade's text (account, file, time of import, empty notes).
    if (word === this.lastWords[f]) return this.lastIndex[f] as number;
    let at = this.wordAt.get(word);
    this.lastWords[f] = word;
    if (at === undefined) {
      at = this.words.length;
      this.words.push(word);
      this.wordAt.set(word, at);
    }
    this.lastIndex[f] = at;
    return at;
  }

  /** The batch packed so far; the packer starts a new one. */
  take(): PackedTrades {
    const { count, words, ids, tickets, closedAt, openedAt, extras } = this;
    const full = count === this.capacity;
    const wordIndex = full ? this.wordIndex : this.wordIndex.slice(0, count * WORD_FIELDS.length);
    const numbers = full ? this.numbers : this.numbers.slice(0, count * NUMBER_FIELDS.length);
    if (full) {
      // The full arrays leave with the batch (they are transferred): the next batch has its own.
      this.wordIndex = new Uint32Array(this.capacity * WORD_FIELDS.length);
      this.numbers = new Float64Array(this.capacity * NUMBER_FIELDS.length);
    }
    this.words = [];
    this.wordAt = new Map();
    this.lastWords.fill(null);
    this.ids = [];
    this.tickets = [];
    this.closedAt = [];
    this.openedAt = [];
    this.extras = [];
    this.count = 0;
    return { count, ids, tickets, closedAt, openedAt, words, wordIndex, numbers, extras };
  }
}

export function packTrades(trades: readonly Trade[]): PackedTrades {
  const packer = new TradePacker(trades.length);
  for (const trade of trades) packer.add(trade);
  return packer.take();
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
  const start = into.length;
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
  for (const [i, extra] of packed.extras) Object.assign(into[start + i] as Trade, extra);
}
