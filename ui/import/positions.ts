// MT5 positions rebuilt from the deals of a report: one operation per closed position, with its
// side, opening time and price, closing time, volume-weighted closing price, closed volume and the
// sum of all its deals. The deals stay what the reconciliation reads; here they are only grouped,
// so the operations always add up to the deals to the cent. How deals are grouped:
//   - hedging, with the report's table of closed positions: each entry opens the position of its
//     order, a close-by names its two positions, any other exit closes the open position that the
//     table says closes then (else the one it closes later, in part);
//   - netting (every deal fits one position per symbol, in time order): by symbol, flat to flat;
//   - otherwise one close per exit deal, as the deals are.
// Positions still open at the report's end are no closes: their deals stay as they are.
import type { PositionDeals } from "../store/position-swap";
import type { Trade } from "../store/workspace";

export type { PositionDeals };
import { roundHalfAway } from "../readers/rounding";
import { CHUNK, DealColumns } from "./deal-columns";

/** How a deal moves a position, beyond what its trade row holds. */
export interface DealLink {
  direction: "in" | "out" | "inout" | "outby";
  /** The deal's own type: an exit's trade already carries the other side, its position's. */
  type: "buy" | "sell";
  /** The order that made the deal: a hedging position's id is its opening order's. */
  order: string;
  /** The two positions of a close-by ("#A by #B" in its comment), else empty. */
  closeBy: readonly string[];
}

/** A stop and a target; null where none is set. */
export interface Levels {
  stopLoss: number | null;
  takeProfit: number | null;
}

/** A row of the report's table of closed positions. */
export interface PositionRow extends Levels {
  id: string;
  symbol: string;
  side: "buy" | "sell";
  closedAt: string;
  lots: number;
}

/** How the deals were grouped, for the review. */
export type Grouping = "netting" | "positions" | "deals";

/** The account's mode as the report's head prints it ("…, demo, Hedge)"), or null where it does not. */
export type AccountMode = "hedge" | "netting" | null;

/** What the grouping made; its operations went to `finish`'s `emit`, in the order of the deal that completes each. */
export interface GroupedDeals {
  /** For each position made, the deals it groups: a journal that stored them can swap them for it. */
  positions: PositionDeals[];
  grouping: Grouping;
  mode: AccountMode;
  /** Closed positions made, of them closed in several parts, positions left open, exits left alone. */
  closed: number;
  partial: number;
  open: number;
  unmatched: number;
}

/** "…(USD, MetaQuotes-Demo, demo, Hedge)": the last word of the account's line, in any language. */
const MODE_AT_END = /[,(]\s*(hedge|hedging|netting)\s*\)\s*$/i;

/** The account mode that a row of the report's head prints, or null. */
export function accountModeOf(cells: readonly string[]): AccountMode {
  for (const cell of cells) {
    // Only a short text can be the account's line; a long one is never searched.
    if (cell.length > 200 || !cell.endsWith(")")) continue;
    const word = MODE_AT_END.exec(cell)?.[1]?.toLowerCase();
    if (word !== undefined) return word === "netting" ? "netting" : "hedge";
  }
  return null;
}

/** An exit of a position: its deal, and the volume it closed (part of an in/out deal's). */
interface Exit {
  deal: number;
  volume: number;
}

/** A position being rebuilt; its deals are places in the table's columns. */
interface Position {
  id: string;
  symbol: string;
  side: "buy" | "sell";
  openedAt: string;
  /** Volume opened and its price times volume, for the volume-weighted opening price. */
  opened: number;
  openedValue: number;
  remaining: number;
  /** Every deal whose amounts belong to the position (not the in/out that opened it). */
  deals: number[];
  exits: Exit[];
  /** Its row in the report's table of closed positions. */
  row: PositionRow | undefined;
}

/** What a way of grouping made, before any operation is built. */
interface Plan {
  positions: Position[];
  /** Deals that stay as they are. */
  alone: number[];
  grouping: Grouping;
  unmatched: number;
}

const EPSILON = 1e-9;

/** A symbol's positions: all of them, and those that may still be open (some may have closed
 * since the list was last cleared: `closed` counts them). */
interface OpenList {
  all: Position[];
  open: Position[];
  closed: number;
}
const volume = (value: number): number => roundHalfAway(value, 8);
const other = (side: "buy" | "sell"): "buy" | "sell" => (side === "buy" ? "sell" : "buy");

function openPosition(
  deals: DealColumns,
  id: string,
  deal: number,
  lots: number,
  row: PositionRow | undefined,
  own: boolean,
): Position {
  return {
    id,
    symbol: deals.symbol(deal),
    side: deals.type(deal),
    openedAt: deals.closedAt(deal),
    opened: lots,
    openedValue: deals.price(deal) * lots,
    remaining: lots,
    deals: own ? [deal] : [],
    exits: [],
    row,
  };
}

const lastExit = (position: Position): number => (position.exits[position.exits.length - 1] as Exit).deal;

/** The operation of a position closed in full; `order` the levels of its opening order, if known. */
function closedTrade(deals: DealColumns, position: Position, order: Levels | undefined): Trade {
  const last = deals.trade(lastExit(position));
  let profit = 0;
  let commission = 0;
  let swap = 0;
  let fee = 0;
  for (const deal of position.deals) {
    const amounts = deals.amounts(deal);
    profit += amounts[0];
    commission += amounts[1];
    swap += amounts[2];
    fee += amounts[3];
  }
  let lots = 0;
  let value = 0;
  for (const exit of position.exits) {
    lots += exit.volume;
    value += deals.price(exit.deal) * exit.volume;
  }
  const entry = position.openedValue / position.opened;
  const exit = value / lots;
  const trade: Trade = {
    ...last,
    ticket: position.id,
    symbol: position.symbol,
    side: position.side,
    kind: "close",
    openedAt: position.openedAt,
    lots: volume(lots),
    entry: Number.isFinite(entry) ? roundHalfAway(entry, 8) : null,
    exit: Number.isFinite(exit) ? roundHalfAway(exit, 8) : null,
    profit: roundHalfAway(profit, 8),
    commission: roundHalfAway(commission, 8),
    swap: roundHalfAway(swap, 8),
    fee: roundHalfAway(fee, 8),
    net: roundHalfAway(profit + commission + swap + fee, 8),
  };
  if (position.exits.length > 1) trade.partialCloses = position.exits.length;
  // The table prints the levels the position had at its end; the order, those it was opened with.
  const stop = position.row?.stopLoss ?? order?.stopLoss ?? null;
  const target = position.row?.takeProfit ?? order?.takeProfit ?? null;
  if (stop !== null) trade.stopLoss = stop;
  if (target !== null) trade.takeProfit = target;
  return trade;
}

/** Collects the deals of one deals table and groups them once the table is read. */
export class PositionBuilder {
  /** Every row of the table, deals and rows kept as they are (cash movements), in table order. */
  private readonly deals = new DealColumns();

  constructor(
    private readonly rows: ReadonlyMap<string, PositionRow>,
    private readonly mode: AccountMode = null,
    private readonly orders: ReadonlyMap<string, Levels> = new Map(),
    /** False: `positions` stays empty (the deals of each position are not needed). */
    private readonly listDeals = true,
  ) {}

  add(trade: Trade, link: DealLink): void {
    this.deals.add(trade, link);
  }

  /** A row kept as it is, in its place. */
  keep(trade: Trade): void {
    this.deals.add(trade, null);
  }

  get size(): number {
    return this.deals.size;
  }

  /**
   * The operations, each handed to `emit` as soon as it is built, in table order. The report's
   * table of positions is followed where every exit finds its position by it; else netting where
   * every deal fits it (a netting account's later entries are no positions of the table); else the
   * table as far as it goes; else the deals, with the close-by pairs that their comments name. A
   * head that says Hedge rules netting out.
   */
  finish(emit: (trade: Trade) => void): GroupedDeals {
    const byRows = this.rows.size > 0 ? this.byPositionRows() : null;
    const plan =
      byRows !== null && (byRows.unmatched === 0 || this.mode === "hedge")
        ? byRows
        : ((this.mode === "hedge" ? null : this.byNetting()) ?? byRows ?? this.byCloseBy());
    return this.result(plan, emit);
  }

  /** The operations: closed positions at the place of their last deal, the rest in place. */
  private result(
    { positions, alone, grouping, unmatched }: Plan,
    emit: (trade: Trade) => void,
  ): GroupedDeals {
    const deals = this.deals;
    // What each place hands on: nothing, its own row, or the closed position of that index. No
    // sort (a large file's deals are many), and no operation built before its turn.
    const NOTHING = -1;
    const ITSELF = -2;
    const slots = new Int32Array(deals.size).fill(NOTHING);
    for (let i = 0; i < deals.size; i++) if (deals.kept(i)) slots[i] = ITSELF;
    let partial = 0;
    let open = 0;
    const made: PositionDeals[] = [];
    positions.forEach((position, p) => {
      if (position.remaining > EPSILON) {
        open++;
        for (const deal of position.deals) slots[deal] = ITSELF;
        return;
      }
      if (position.exits.length > 1) partial++;
      const last = lastExit(position);
      slots[last] = p;
      if (this.listDeals)
        made.push({ id: deals.id(last), deals: position.deals.map((deal) => deals.id(deal)) });
    });
    for (const deal of alone) slots[deal] = ITSELF;
    // The last place whose operation reads each chunk: a position's deals are read when its last
    // exit is handed on. Past it the chunk is dropped, so the worker's share of a large read falls
    // as the page's grows.
    const chunks = Math.ceil(deals.size / CHUNK);
    const neededUntil = new Int32Array(chunks);
    for (let c = 0; c < chunks; c++) neededUntil[c] = Math.min(deals.size, (c + 1) * CHUNK) - 1;
    for (const position of positions) {
      if (position.remaining > EPSILON) continue;
      const last = lastExit(position);
      for (const deal of position.deals) {
        const c = Math.floor(deal / CHUNK);
        if ((neededUntil[c] as number) < last) neededUntil[c] = last;
      }
    }
    let kept = 0;
    for (let i = 0; i < slots.length; i++) {
      const slot = slots[i] as number;
      if (slot === ITSELF) emit(deals.trade(i));
      else if (slot >= 0) {
        const position = positions[slot] as Position;
        emit(closedTrade(deals, position, this.orders.get(position.id)));
      }
      while (kept < chunks && (neededUntil[kept] as number) <= i) deals.release(kept++);
    }
    return {
      positions: made,
      grouping,
      mode: this.mode,
      closed: positions.length - open,
      partial,
      open,
      unmatched,
    };
  }

  /**
   * Hedging without the table: an ordinary exit names no position, but a close-by's comment names
   * both of its own ("#A by #B", A and B their opening orders). Those pairs are rebuilt; every
   * other deal stays as it is, an exit being one close with its position's side.
   */
  private byCloseBy(): Plan {
    const deals = this.deals;
    const named = new Set<string>();
    for (let deal = 0; deal < deals.size; deal++)
      if (deals.direction(deal) === "outby") for (const id of deals.closeBy(deal)) named.add(id);
    const byId = new Map<string, Position>();
    const positions: Position[] = [];
    const alone: number[] = [];
    for (let deal = 0; deal < deals.size; deal++) {
      if (deals.kept(deal)) continue;
      const direction = deals.direction(deal);
      if (direction === "in") {
        const order = deals.order(deal);
        if (named.has(order) && !byId.has(order)) {
          const position = openPosition(deals, order, deal, deals.lots(deal), undefined, true);
          positions.push(position);
          byId.set(position.id, position);
          continue;
        }
      }
      const position = direction === "outby" ? this.closedBy(deal, byId) : null;
      if (position === null) {
        alone.push(deal);
        continue;
      }
      const lots = deals.lots(deal);
      position.deals.push(deal);
      position.exits.push({ deal, volume: lots });
      position.remaining = volume(position.remaining - lots);
    }
    return { positions, alone, grouping: "deals", unmatched: 0 };
  }

  /**
   * Netting: one position per symbol at a time, entries of its side adding to it, exits of the
   * other closing it, an in/out closing it and opening the other side with the rest. Null as
   * soon as a deal does not fit (an entry against the open position, an exit larger than it, a
   * close-by): the account hedges.
   */
  private byNetting(): Plan | null {
    const deals = this.deals;
    const current = new Map<string, Position>();
    const positions: Position[] = [];
    // A position is named by its opening order, else (no order column) by its first deal.
    const nameOf = (deal: number): string => {
      const order = deals.order(deal);
      return order === "" ? deals.ticket(deal) : order;
    };
    for (let deal = 0; deal < deals.size; deal++) {
      if (deals.kept(deal)) continue;
      const direction = deals.direction(deal);
      const type = deals.type(deal);
      const symbol = deals.symbol(deal);
      const lots = deals.lots(deal);
      const held = current.get(symbol);
      if (direction === "outby") return null;
      if (direction === "in") {
        if (held === undefined) {
          const position = openPosition(deals, nameOf(deal), deal, lots, undefined, true);
          positions.push(position);
          current.set(symbol, position);
        } else if (held.side === type) {
          held.opened += lots;
          held.openedValue += deals.price(deal) * lots;
          held.remaining = volume(held.remaining + lots);
          held.deals.push(deal);
        } else return null;
        continue;
      }
      if (held === undefined || held.side === type) return null;
      if (direction === "out") {
        if (lots > held.remaining + EPSILON) return null;
        held.deals.push(deal);
        held.exits.push({ deal, volume: lots });
        held.remaining = volume(held.remaining - lots);
        if (held.remaining <= EPSILON) current.delete(symbol);
        continue;
      }
      // in/out: the deal's amounts are the closed position's; the rest of its volume opens the next.
      const rest = volume(lots - held.remaining);
      if (rest <= EPSILON) return null;
      held.deals.push(deal);
      held.exits.push({ deal, volume: held.remaining });
      held.remaining = 0;
      const next = openPosition(deals, nameOf(deal), deal, rest, undefined, false);
      positions.push(next);
      current.set(symbol, next);
    }
    // A file with no exit at all tells nothing of positions.
    if (!positions.some((position) => position.exits.length > 0)) return null;
    return { positions, alone: [], grouping: "netting", unmatched: 0 };
  }

  /** Hedging, with the report's table of closed positions. */
  private byPositionRows(): Plan {
    const deals = this.deals;
    const byId = new Map<string, Position>();
    // Each symbol's positions in opening order; the closed ones are dropped now and then, since
    // no exit of a volume can close them again (an exit looks only among the open ones, or a
    // report of many positions takes a time of their count squared).
    const bySymbol = new Map<string, OpenList>();
    const positions: Position[] = [];
    const alone: number[] = [];
    let unmatched = 0;
    for (let deal = 0; deal < deals.size; deal++) {
      if (deals.kept(deal)) continue;
      const direction = deals.direction(deal);
      const symbol = deals.symbol(deal);
      const lots = deals.lots(deal);
      if (direction === "in") {
        const order = deals.order(deal);
        if (order === "" || byId.has(order)) {
          alone.push(deal);
          continue;
        }
        const position = openPosition(deals, order, deal, lots, this.rows.get(order), true);
        positions.push(position);
        byId.set(position.id, position);
        const list = bySymbol.get(symbol);
        if (list === undefined) bySymbol.set(symbol, { all: [position], open: [position], closed: 0 });
        else {
          list.all.push(position);
          list.open.push(position);
        }
        continue;
      }
      const list = bySymbol.get(symbol);
      // An exit of no volume fits a closed position too: it looks among all of them.
      const among = list === undefined ? [] : lots > EPSILON ? list.open : list.all;
      const position = direction === "outby" ? this.closedBy(deal, byId) : this.closedByRow(deal, among);
      if (position === null) {
        alone.push(deal);
        unmatched++;
        continue;
      }
      position.deals.push(deal);
      position.exits.push({ deal, volume: lots });
      const was = position.remaining;
      position.remaining = volume(position.remaining - lots);
      const own = bySymbol.get(position.symbol);
      if (
        own !== undefined &&
        was > EPSILON &&
        position.remaining <= EPSILON &&
        ++own.closed * 2 > own.open.length
      ) {
        own.open = own.open.filter((p) => p.remaining > EPSILON);
        own.closed = 0;
      }
    }
    return { positions, alone, grouping: "positions", unmatched };
  }

  /** The open position of the other side than the deal's among the two of a close-by. */
  private closedBy(deal: number, byId: ReadonlyMap<string, Position>): Position | null {
    for (const id of this.deals.closeBy(deal)) {
      const position = byId.get(id);
      if (position !== undefined && this.fits(position, deal)) return position;
    }
    return null;
  }

  /**
   * The open position that an exit closes: the first whose row closes then with that volume
   * left, else the first closed later (this exit closes it in part).
   */
  private closedByRow(deal: number, open: readonly Position[]): Position | null {
    const deals = this.deals;
    if (deals.direction(deal) !== "out") return null;
    const closedAt = deals.closedAt(deal);
    const lots = deals.lots(deal);
    let later: Position | null = null;
    for (const position of open) {
      if (!this.fits(position, deal) || position.row === undefined) continue;
      if (position.row.closedAt === closedAt && Math.abs(position.remaining - lots) <= EPSILON)
        return position;
      if (later === null && position.row.closedAt > closedAt) later = position;
    }
    return later;
  }

  private fits(position: Position, deal: number): boolean {
    const deals = this.deals;
    return (
      position.side === other(deals.type(deal)) &&
      position.symbol === deals.symbol(deal) &&
      position.remaining + EPSILON >= deals.lots(deal)
    );
  }
}
