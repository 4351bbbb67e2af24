// The deals of one table, held by column until the table ends. A deal kept as a trade object
// (two dozen keys, its texts, its link) takes about 600 bytes in V8 and twice that in WebKit, and a
// large report holds a hundred thousand of them at once; here a deal is about 130 bytes: its
// amounts, its tickets and its time as numbers in typed arrays filled chunk by chunk (no copy
// when they grow), its repeated texts as indices into one table. The trade is rebuilt, key for
// key as the reader wrote it, only when it is handed on.
import type { Trade } from "../store/workspace";
import type { DealLink } from "./positions";

const CHUNK_BITS = 12;
const CHUNK = 1 << CHUNK_BITS;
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

const DATE_DIGITS = [0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18];
const DATE_MARKS: readonly [number, number][] = [
  [4, 45],
  [7, 45],
  [10, 84],
  [13, 58],
  [16, 58],
];

/** YYYY-MM-DDTHH:MM:SS (the reader's one form) as the number YYYYMMDDHHMMSS, else TEXT_ASIDE. */
function dateCode(text: string): number {
  if (text.length !== 19) return TEXT_ASIDE;
  for (const [at, mark] of DATE_MARKS) if (text.charCodeAt(at) !== mark) return TEXT_ASIDE;
  let value = 0;
  for (const at of DATE_DIGITS) {
    const c = text.charCodeAt(at) - 48;
    if (c < 0 || c > 9) return TEXT_ASIDE;
    value = value * 10 + c;
  }
  return value;
}

function dateText(code: number): string {
  const d = (divisor: number): number => 48 + (Math.floor(code / divisor) % 10);
  return String.fromCharCode(
    d(1e13),
    d(1e12),
    d(1e11),
    d(1e10),
    45,
    d(1e9),
    d(1e8),
    45,
    d(1e7),
    d(1e6),
    84,
    d(1e5),
    d(1e4),
    58,
    d(1e3),
    d(100),
    58,
    d(10),
    d(1),
  );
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
  private readonly numbers: Float64Array[] = [];
  private readonly words: Uint32Array[] = [];
  private readonly wordList: (string | undefined)[] = [undefined];
  private readonly wordAt = new Map<string, number>();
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
    words[w + SYMBOL] = this.word(trade.symbol);
    words[w + SIDE] = this.word(trade.side);
    words[w + KIND] = this.word(trade.kind);
    if (link !== null) {
      words[w + DIRECTION] = this.word(link.direction);
      words[w + TYPE] = this.word(link.type);
      this.text(i, ORDER, numbers, n, link.order, digitsCode);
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
    this.text(i, TICKET, numbers, n, trade.ticket, digitsCode);
    this.text(i, CLOSED, numbers, n, trade.closedAt, dateCode);
    if (trade.openedAt === null) numbers[n + OPENED] = NaN;
    else this.text(i, OPENED, numbers, n, trade.openedAt, dateCode);
    if (trade.cashKind !== undefined) words[w + CASH_KIND] = this.word(trade.cashKind);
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
      Object.keys(trade).length === this.keyCount(trade)
    );
  }

  /** The number of keys the reader writes on such a trade. */
  private keyCount(trade: Trade): number {
    // id … risk, as the reader writes them; then the optional ones.
    let count = 22;
    if (trade.cashKind !== undefined) count++;
    if (trade.stopLoss !== undefined) count++;
    if (trade.takeProfit !== undefined) count++;
    return count;
  }

  private word(text: string): number {
    let at = this.wordAt.get(text);
    if (at === undefined) {
      at = this.wordList.length;
      this.wordList.push(text);
      this.wordAt.set(text, at);
    }
    return at;
  }

  private text(
    i: number,
    field: number,
    numbers: Float64Array,
    n: number,
    text: string,
    code: (text: string) => number,
  ): void {
    const value = text === "" ? NaN : code(text);
    numbers[n + field] = value;
    if (value === TEXT_ASIDE) this.aside.set(i * NUMBERS + field, text);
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
    const whole = this.whole.get(i);
    if (whole !== undefined) return whole;
    const shared = this.shared as Shared;
    const ticket = this.ticket(i);
    const nullable = (field: number): number | null => {
      const value = this.number(i, field);
      return Number.isNaN(value) ? null : value;
    };
    const opened = this.number(i, OPENED);
    const trade: Trade = {
      id: shared.idPrefix + ticket,
      accountId: shared.accountId,
      ticket,
      symbol: this.symbol(i),
      side: this.wordOf(i, SIDE) as Trade["side"],
      kind: this.wordOf(i, KIND) as Trade["kind"],
      closedAt: this.closedAt(i),
      openedAt: Number.isNaN(opened) ? null : this.textOf(i, OPENED, dateText),
      lots: this.number(i, LOTS),
      entry: nullable(ENTRY),
      exit: nullable(EXIT),
      profit: this.number(i, PROFIT),
      commission: this.number(i, COMMISSION),
      swap: this.number(i, SWAP),
      fee: this.number(i, FEE),
      net: this.number(i, NET),
      source: shared.source,
      importedAt: shared.importedAt,
      note: shared.note,
      strategy: shared.strategy,
      emotion: shared.emotion,
      risk: null,
    };
    const cashKind = this.wordOf(i, CASH_KIND);
    if (cashKind !== "") trade.cashKind = cashKind;
    const stop = nullable(STOP);
    const target = nullable(TARGET);
    if (stop !== null) trade.stopLoss = stop;
    if (target !== null) trade.takeProfit = target;
    return trade;
  }
}
