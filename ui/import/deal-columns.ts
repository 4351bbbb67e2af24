// The deals of one table, held by column until the table ends. A deal kept as a trade object
// (two dozen keys, its texts, its link) takes about 550 bytes in V8 and twice that in WebKit, and a
// large report holds a hundred thousand of them at once; here a deal is about 140 bytes: its
// amounts, its tickets and its time as numbers in typed arrays filled chunk by chunk (no copy
// when they grow), its repeated texts as indices into one table. The trade is rebuilt, key for
// key as the reader wrote it, only when it is handed on.
import { giveBack } from "./give-back";
import type { Trade } from "../store/workspace";
import type { DealLink } from "./positions";

const CHUNK_BITS = 12;
export const CHUNK = 1 << CHUNK_BITS;
const MASK = CHUNK - 1;

// Numbers per deal. NaN stands for null (or an absent key); TEXT_ASIDE for a text kept aside.
const LOTS = 0;
const ENTRY = 1;
const EXIT = 2;
const PROFIT = 3;
const COMMISSION = 4;
const SWAP = 5;
const FEE = 6;
const NET = 7;
const STOP = 8;
const TARGET = 9;
const TICKET = 10;
const ORDER = 11;
const CLOSED = 12;
const OPENED = 13;
const NUMBERS = 14;

// Indices into the word table per deal; 0 is "absent".
const SYMBOL = 0;
const SIDE = 1;
const KIND = 2;
const CASH_KIND = 3;
const DIRECTION = 4;
const TYPE = 5;
const WORDS = 6;

const TEXT_ASIDE = -1;

/** Digits without a leading zero, short enough for a double: the number, else TEXT_ASIDE. */
function digitsCode(text: string): number {
  const n = text.length;
  if (n === 0 || n > 15 || (n > 1 && text.charCodeAt(0) === 48)) return TEXT_ASIDE;
  let value = 0;
  for (let k = 0; k < n; k++) {
    const c = text.charCodeAt(k) - 48;
    if (c < 0 || c > 9) return TEXT_ASIDE;
    value = value * 10 + c;
  }
  return value;
}

/** Digits of `text` from `at` to before `end` as a number, or -1 where one is no digit. */
function digitsIn(text: string, at: number, end: number, value: number): number {
  for (let k = at; k < end; k++) {
    const c = text.charCodeAt(k) - 48;
    if (c < 0 || c > 9) return -1;
    value = value * 10 + c;
  }
  return value;
}

/** YYYY-MM-DDTHH:MM:SS (the reader's one form) as the number YYYYMMDDHHMMSS, else TEXT_ASIDE. */
function dateCode(text: string): number {
  if (
    text.length !== 19 ||
    text.charCodeAt(4) !== 45 ||
    text.charCodeAt(7) !== 45 ||
    text.charCodeAt(10) !== 84 ||
    text.charCodeAt(13) !== 58 ||
    text.charCodeAt(16) !== 58
  )
    return TEXT_ASIDE;
  let value = digitsIn(text, 0, 4, 0);
  for (let at = 5; at < 19 && value >= 0; at += 3) value = digitsIn(text, at, at + 2, value);
  return value < 0 ? TEXT_ASIDE : value;
}

function dateText(code: number): string {
  // Two digits at a time from the right: YYYY MM DD HH MM SS.
  const s = code % 100;
  const mi = Math.floor(code / 100) % 100;
  const h = Math.floor(code / 1e4) % 100;
  const d = Math.floor(code / 1e6) % 100;
  const mo = Math.floor(code / 1e8) % 100;
  const y = Math.floor(code / 1e10);
  return String.fromCharCode(
    48 + Math.floor(y / 1000),
    48 + (Math.floor(y / 100) % 10),
    48 + (Math.floor(y / 10) % 10),
    48 + (y % 10),
    45,
    48 + Math.floor(mo / 10),
    48 + (mo % 10),
    45,
    48 + Math.floor(d / 10),
    48 + (d % 10),
    84,
    48 + Math.floor(h / 10),
    48 + (h % 10),
    58,
    48 + Math.floor(mi / 10),
    48 + (mi % 10),
    58,
    48 + Math.floor(s / 10),
    48 + (s % 10),
  );
}

function keyCount(trade: Trade): number {
  let count = 0;
  // Counted without a list of keys: this runs for every deal.
  for (const key in trade) if (key !== "") count++;
  return count;
}

/** The number of keys the reader writes on such a trade: id … risk, then the optional ones. */
function expectedKeys(trade: Trade): number {
  let count = 22;
  if (trade.cashKind !== undefined) count++;
  if (trade.stopLoss !== undefined) count++;
  if (trade.takeProfit !== undefined) count++;
  return count;
}

/** The keys that every deal of a table shares (those of its first deal). */
interface Shared {
  idPrefix: string;
  accountId: string;
  source: string;
  importedAt: string;
  note: string;
  strategy: string;
  emotion: string;
}

/** Numbers and texts of the deals of one table, by the deal's place in it. */
export class DealColumns {
  size = 0;
  private readonly numbers: (Float64Array | null)[] = [];
  private readonly words: (Uint32Array | null)[] = [];
  private readonly wordList: (string | undefined)[] = [undefined];
  private readonly wordAt = new Map<string, number>();
  private readonly lastWord: (string | null)[] = new Array<string | null>(WORDS).fill(null);
  private readonly lastIndex = new Uint32Array(WORDS);
  private shared: Shared | null = null;
  /** Deals that do not fit the columns, kept as they are (none from the reader today). */
  private readonly whole = new Map<number, Trade>();
  /** Texts that are no plain number or date, by `place * NUMBERS + field`. */
  private readonly aside = new Map<number, string>();
  private readonly closeBys = new Map<number, readonly string[]>();

  /** Adds a deal (a row kept as it is has no link); returns its place. */
  add(trade: Trade, link: DealLink | null): number {
    const i = this.size++;
    if ((i & MASK) === 0) {
      this.numbers.push(new Float64Array(CHUNK * NUMBERS));
      this.words.push(new Uint32Array(CHUNK * WORDS));
    }
    const n = (i & MASK) * NUMBERS;
    const w = (i & MASK) * WORDS;
    const numbers = this.numbers[i >>> CHUNK_BITS] as Float64Array;
    const words = this.words[i >>> CHUNK_BITS] as Uint32Array;
    // What grouping reads is kept for every deal, whole or not.
    numbers[n + LOTS] = trade.lots;
    numbers[n + EXIT] = trade.exit ?? NaN;
    words[w + SYMBOL] = this.word(SYMBOL, trade.symbol);
    words[w + SIDE] = this.word(SIDE, trade.side);
    words[w + KIND] = this.word(KIND, trade.kind);
    if (link !== null) {
      words[w + DIRECTION] = this.word(DIRECTION, link.direction);
      words[w + TYPE] = this.word(TYPE, link.type);
      const order = link.order === "" ? NaN : digitsCode(link.order);
      numbers[n + ORDER] = order;
      if (order === TEXT_ASIDE) this.aside.set(i * NUMBERS + ORDER, link.order);
      if (link.closeBy.length > 0) this.closeBys.set(i, link.closeBy);
    }
    if (!this.fits(trade)) {
      this.whole.set(i, trade);
      numbers[n + CLOSED] = TEXT_ASIDE;
      this.aside.set(i * NUMBERS + CLOSED, trade.closedAt);
      return i;
    }
    numbers[n + ENTRY] = trade.entry ?? NaN;
    numbers[n + PROFIT] = trade.profit;
    numbers[n + COMMISSION] = trade.commission;
    numbers[n + SWAP] = trade.swap;
    numbers[n + FEE] = trade.fee;
    numbers[n + NET] = trade.net;
    numbers[n + STOP] = trade.stopLoss ?? NaN;
    numbers[n + TARGET] = trade.takeProfit ?? NaN;
    const ticket = digitsCode(trade.ticket);
    numbers[n + TICKET] = ticket;
    if (ticket === TEXT_ASIDE) this.aside.set(i * NUMBERS + TICKET, trade.ticket);
    const closed = dateCode(trade.closedAt);
    numbers[n + CLOSED] = closed;
    if (closed === TEXT_ASIDE) this.aside.set(i * NUMBERS + CLOSED, trade.closedAt);
    const opened = trade.openedAt === null ? NaN : dateCode(trade.openedAt);
    numbers[n + OPENED] = opened;
    if (opened === TEXT_ASIDE) this.aside.set(i * NUMBERS + OPENED, trade.openedAt as string);
    if (trade.cashKind !== undefined) words[w + CASH_KIND] = this.word(CASH_KIND, trade.cashKind);
    return i;
  }

  /**
   * Whether the trade is one the columns rebuild exactly: the keys the reader writes, those it
   * shares with the table's first deal equal, its id the table's prefix and its ticket, a number
   * for every amount.
   */
  private fits(trade: Trade): boolean {
    const { id, ticket } = trade;
    let shared = this.shared;
    const first = shared === null;
    if (shared === null) {
      if (!id.endsWith(ticket)) return false;
      shared = {
        idPrefix: id.slice(0, id.length - ticket.length),
        accountId: trade.accountId,
        source: trade.source,
        importedAt: trade.importedAt,
        note: trade.note,
        strategy: trade.strategy,
        emotion: String(trade.emotion),
      };
      this.shared = shared;
    }
    return (
      id.length === shared.idPrefix.length + ticket.length &&
      id.startsWith(shared.idPrefix) &&
      id.endsWith(ticket) &&
      trade.accountId === shared.accountId &&
      trade.source === shared.source &&
      trade.importedAt === shared.importedAt &&
      trade.note === shared.note &&
      trade.strategy === shared.strategy &&
      trade.emotion === shared.emotion &&
      trade.risk === null &&
      !Number.isNaN(trade.entry) &&
      !Number.isNaN(trade.exit) &&
      trade.stopLoss !== null &&
      trade.takeProfit !== null &&
      !Number.isNaN(trade.stopLoss) &&
      !Number.isNaN(trade.takeProfit) &&
      trade.partialCloses === undefined &&
      trade.tags === undefined &&
      trade.manual === undefined &&
      trade.playbook === undefined &&
      trade.rulesFollowed === undefined &&
      trade.mistakes === undefined &&
      // The reader writes one shape: its keys are counted on the first deal and where optional
      // ones are set (counting them on every deal costs a fifth of the reading of a row).
      ((!first &&
        trade.cashKind === undefined &&
        trade.stopLoss === undefined &&
        trade.takeProfit === undefined) ||
        keyCount(trade) === expectedKeys(trade))
    );
  }

  /** The index of `text` in the word table; most deals repeat the previous one's, field by field. */
  private word(field: number, text: string): number {
    if (this.lastWord[field] === text) return this.lastIndex[field] as number;
    let at = this.wordAt.get(text);
    if (at === undefined) {
      at = this.wordList.length;
      this.wordList.push(text);
      this.wordAt.set(text, at);
    }
    this.lastWord[field] = text;
    this.lastIndex[field] = at;
    return at;
  }

  /**
   * Drops the chunk of deals `chunk` (deals chunk * CHUNK to the next chunk's first): once its
   * operations are handed on, the worker need not hold it while the page takes the rest.
   */
  release(chunk: number): void {
    const numbers = this.numbers[chunk];
    const words = this.words[chunk];
    this.numbers[chunk] = null;
    this.words[chunk] = null;
    if (numbers) giveBack(numbers);
    if (words) giveBack(words);
  }

  private number(i: number, field: number): number {
    return (this.numbers[i >>> CHUNK_BITS] as Float64Array)[(i & MASK) * NUMBERS + field] as number;
  }

  private wordOf(i: number, field: number): string {
    const at = (this.words[i >>> CHUNK_BITS] as Uint32Array)[(i & MASK) * WORDS + field] as number;
    return this.wordList[at] ?? "";
  }

  private textOf(i: number, field: number, decode: (code: number) => string): string {
    const value = this.number(i, field);
    if (Number.isNaN(value)) return "";
    return value === TEXT_ASIDE ? (this.aside.get(i * NUMBERS + field) as string) : decode(value);
  }

  lots(i: number): number {
    return this.number(i, LOTS);
  }

  /** The deal's price (its exit column), NaN for none. */
  price(i: number): number {
    return this.number(i, EXIT);
  }

  symbol(i: number): string {
    return this.wordOf(i, SYMBOL);
  }

  closedAt(i: number): string {
    return this.textOf(i, CLOSED, dateText);
  }

  ticket(i: number): string {
    return this.whole.get(i)?.ticket ?? this.textOf(i, TICKET, String);
  }

  id(i: number): string {
    return this.whole.get(i)?.id ?? (this.shared as Shared).idPrefix + this.ticket(i);
  }

  /** Whether the deal is a row kept as it is (no link). */
  kept(i: number): boolean {
    return this.wordOf(i, DIRECTION) === "";
  }

  direction(i: number): DealLink["direction"] {
    return this.wordOf(i, DIRECTION) as DealLink["direction"];
  }

  type(i: number): DealLink["type"] {
    return this.wordOf(i, TYPE) as DealLink["type"];
  }

  order(i: number): string {
    return this.textOf(i, ORDER, String);
  }

  closeBy(i: number): readonly string[] {
    return this.closeBys.get(i) ?? [];
  }

  /** The amounts that a position adds up: profit, commission, swap, fee. */
  amounts(i: number): [number, number, number, number] {
    const trade = this.whole.get(i);
    if (trade !== undefined) return [trade.profit, trade.commission, trade.swap, trade.fee];
    return [this.number(i, PROFIT), this.number(i, COMMISSION), this.number(i, SWAP), this.number(i, FEE)];
  }

  /** The deal's trade, a new object with the keys in the reader's order. */
  trade(i: number): Trade {
    if (this.whole.size > 0) {
      const whole = this.whole.get(i);
      if (whole !== undefined) return whole;
    }
    const shared = this.shared as Shared;
    // Read straight from the deal's chunk: this runs for every operation handed on.
    const numbers = this.numbers[i >>> CHUNK_BITS] as Float64Array;
    const words = this.words[i >>> CHUNK_BITS] as Uint32Array;
    const n = (i & MASK) * NUMBERS;
    const w = (i & MASK) * WORDS;
    const list = this.wordList;
    const code = numbers[n + TICKET] as number;
    const ticket = code === TEXT_ASIDE ? (this.aside.get(i * NUMBERS + TICKET) as string) : String(code);
    const closed = numbers[n + CLOSED] as number;
    const opened = numbers[n + OPENED] as number;
    const entry = numbers[n + ENTRY] as number;
    const exit = numbers[n + EXIT] as number;
    const trade: Trade = {
      id: shared.idPrefix + ticket,
      accountId: shared.accountId,
      ticket,
      symbol: list[words[w + SYMBOL] as number] as string,
      side: list[words[w + SIDE] as number] as Trade["side"],
      kind: list[words[w + KIND] as number] as Trade["kind"],
      closedAt: closed === TEXT_ASIDE ? (this.aside.get(i * NUMBERS + CLOSED) as string) : dateText(closed),
      openedAt: Number.isNaN(opened) ? null : this.textOf(i, OPENED, dateText),
      lots: numbers[n + LOTS] as number,
      entry: Number.isNaN(entry) ? null : entry,
      exit: Number.isNaN(exit) ? null : exit,
      profit: numbers[n + PROFIT] as number,
      commission: numbers[n + COMMISSION] as number,
      swap: numbers[n + SWAP] as number,
      fee: numbers[n + FEE] as number,
      net: numbers[n + NET] as number,
      source: shared.source,
      importedAt: shared.importedAt,
      note: shared.note,
      strategy: shared.strategy,
      emotion: shared.emotion,
      risk: null,
    };
    const cashKind = words[w + CASH_KIND] as number;
    if (cashKind !== 0) trade.cashKind = list[cashKind] as string;
    const stop = numbers[n + STOP] as number;
    const target = numbers[n + TARGET] as number;
    if (!Number.isNaN(stop)) trade.stopLoss = stop;
    if (!Number.isNaN(target)) trade.takeProfit = target;
    return trade;
  }
}
