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

export interface GroupedDeals {
  /** The operations, in the order of the deal that completes each (time order). */
  trades: Trade[];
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

interface Deal {
  trade: Trade;
  link: DealLink;
  /** Place in the table: the operations keep the order of the deals that complete them. */
  at: number;
}

/** An exit of a position: its deal, and the volume it closed (part of an in/out deal's). */
interface Exit {
  deal: Deal;
  volume: number;
}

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
  deals: Deal[];
  exits: Exit[];
  /** Its row in the report's table of closed positions. */
  row: PositionRow | undefined;
}

const EPSILON = 1e-9;
const volume = (value: number): number => roundHalfAway(value, 8);
const other = (side: "buy" | "sell"): "buy" | "sell" => (side === "buy" ? "sell" : "buy");
const price = (deal: Deal): number => deal.trade.exit ?? NaN;

function openPosition(
  id: string,
  deal: Deal,
  lots: number,
  row: PositionRow | undefined,
  own: boolean,
): Position {
  const p = price(deal);
  return {
    id,
    symbol: deal.trade.symbol,
    side: deal.link.type,
    openedAt: deal.trade.closedAt,
    opened: lots,
    openedValue: p * lots,
    remaining: lots,
    deals: own ? [deal] : [],
    exits: [],
    row,
  };
}

/** The operation of a position closed in full; `order` the levels of its opening order, if known. */
function closedTrade(position: Position, order: Levels | undefined): Trade {
  const last = (position.exits[position.exits.length - 1] as Exit).deal.trade;
  let profit = 0;
  let commission = 0;
  let swap = 0;
  let fee = 0;
  for (const { trade } of position.deals) {
    profit += trade.profit;
    commission += trade.commission;
    swap += trade.swap;
    fee += trade.fee;
  }
  let lots = 0;
  let value = 0;
  for (const exit of position.exits) {
    lots += exit.volume;
    value += price(exit.deal) * exit.volume;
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
  private readonly deals: Deal[] = [];
  /** Rows that are not grouped (cash movements), kept in place among the operations. */
  private readonly others: Deal[] = [];

  constructor(
    private readonly rows: ReadonlyMap<string, PositionRow>,
    private readonly mode: AccountMode = null,
    private readonly orders: ReadonlyMap<string, Levels> = new Map(),
  ) {}

  add(trade: Trade, link: DealLink): void {
    this.deals.push({ trade, link, at: this.deals.length + this.others.length });
  }

  /** A row kept as it is, in its place. */
  keep(trade: Trade): void {
    this.others.push({
      trade,
      link: { direction: "in", type: "buy", order: "", closeBy: [] },
      at: this.deals.length + this.others.length,
    });
  }

  get size(): number {
    return this.deals.length + this.others.length;
  }

  /**
   * The operations. The report's table of positions is followed where every exit finds its
   * position by it; else netting where every deal fits it (a netting account's later entries
   * are no positions of the table); else the table as far as it goes; else the deals, with the
   * close-by pairs that their comments name. A head that says Hedge rules netting out.
   */
  finish(): GroupedDeals {
    const byRows = this.rows.size > 0 ? this.byPositionRows() : null;
    if (byRows !== null && (byRows.unmatched === 0 || this.mode === "hedge")) return byRows;
    return (this.mode === "hedge" ? null : this.byNetting()) ?? byRows ?? this.byCloseBy();
  }

  /** The operations: closed positions by the place of their last deal, the rest in place. */
  private result(
    positions: readonly Position[],
    alone: readonly Deal[],
    grouping: Grouping,
    unmatched: number,
  ): GroupedDeals {
    // Each operation in the slot of its place: no sort (a large file's deals are many).
    const slots = new Array<Trade | undefined>(this.size);
    for (const { at, trade } of this.others) slots[at] = trade;
    let partial = 0;
    let open = 0;
    const made: PositionDeals[] = [];
    for (const position of positions) {
      if (position.remaining > EPSILON) {
        open++;
        for (const deal of position.deals) slots[deal.at] = deal.trade;
        continue;
      }
      if (position.exits.length > 1) partial++;
      const trade = closedTrade(position, this.orders.get(position.id));
      slots[(position.exits[position.exits.length - 1] as Exit).deal.at] = trade;
      made.push({ id: trade.id, deals: position.deals.map((deal) => deal.trade.id) });
    }
    for (const deal of alone) slots[deal.at] = deal.trade;
    const trades: Trade[] = [];
    for (const trade of slots) if (trade !== undefined) trades.push(trade);
    return {
      trades,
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
  private byCloseBy(): GroupedDeals {
    const named = new Set<string>();
    for (const { link } of this.deals)
      if (link.direction === "outby") for (const id of link.closeBy) named.add(id);
    const byId = new Map<string, Position>();
    const positions: Position[] = [];
    const alone: Deal[] = [];
    for (const deal of this.deals) {
      const { trade, link } = deal;
      if (link.direction === "in" && named.has(link.order) && !byId.has(link.order)) {
        const position = openPosition(link.order, deal, trade.lots, undefined, true);
        positions.push(position);
        byId.set(position.id, position);
        continue;
      }
      const position = link.direction === "outby" ? this.closedBy(deal, byId) : null;
      if (position === null) {
        alone.push(deal);
        continue;
      }
      position.deals.push(deal);
      position.exits.push({ deal, volume: trade.lots });
      position.remaining = volume(position.remaining - trade.lots);
    }
    return this.result(positions, alone, "deals", 0);
  }

  /**
   * Netting: one position per symbol at a time, entries of its side adding to it, exits of the
   * other closing it, an in/out closing it and opening the other side with the rest. Null as
   * soon as a deal does not fit (an entry against the open position, an exit larger than it, a
   * close-by): the account hedges.
   */
  private byNetting(): GroupedDeals | null {
    const current = new Map<string, Position>();
    const positions: Position[] = [];
    for (const deal of this.deals) {
      const { trade, link } = deal;
      const held = current.get(trade.symbol);
      if (link.direction === "outby") return null;
      if (link.direction === "in") {
        if (held === undefined) {
          // A position is named by its opening order, else (no order column) by its first deal.
          const position = openPosition(
            link.order === "" ? trade.ticket : link.order,
            deal,
            trade.lots,
            undefined,
            true,
          );
          positions.push(position);
          current.set(trade.symbol, position);
        } else if (held.side === link.type) {
          held.opened += trade.lots;
          held.openedValue += price(deal) * trade.lots;
          held.remaining = volume(held.remaining + trade.lots);
          held.deals.push(deal);
        } else return null;
        continue;
      }
      if (held === undefined || held.side === link.type) return null;
      if (link.direction === "out") {
        if (trade.lots > held.remaining + EPSILON) return null;
        held.deals.push(deal);
        held.exits.push({ deal, volume: trade.lots });
        held.remaining = volume(held.remaining - trade.lots);
        if (held.remaining <= EPSILON) current.delete(trade.symbol);
        continue;
      }
      // in/out: the deal's amounts are the closed position's; the rest of its volume opens the next.
      const rest = volume(trade.lots - held.remaining);
      if (rest <= EPSILON) return null;
      held.deals.push(deal);
      held.exits.push({ deal, volume: held.remaining });
      held.remaining = 0;
      const next = openPosition(link.order === "" ? trade.ticket : link.order, deal, rest, undefined, false);
      positions.push(next);
      current.set(trade.symbol, next);
    }
    // A file with no exit at all tells nothing of positions.
    if (!positions.some((position) => position.exits.length > 0)) return null;
    return this.result(positions, [], "netting", 0);
  }

  /** Hedging, with the report's table of closed positions. */
  private byPositionRows(): GroupedDeals {
    const byId = new Map<string, Position>();
    const bySymbol = new Map<string, Position[]>();
    const positions: Position[] = [];
    const alone: Deal[] = [];
    let unmatched = 0;
    for (const deal of this.deals) {
      const { trade, link } = deal;
      if (link.direction === "in") {
        if (link.order === "" || byId.has(link.order)) {
          alone.push(deal);
          continue;
        }
        const position = openPosition(link.order, deal, trade.lots, this.rows.get(link.order), true);
        positions.push(position);
        byId.set(position.id, position);
        const list = bySymbol.get(trade.symbol);
        if (list === undefined) bySymbol.set(trade.symbol, [position]);
        else list.push(position);
        continue;
      }
      const position =
        link.direction === "outby"
          ? this.closedBy(deal, byId)
          : this.closedByRow(deal, bySymbol.get(trade.symbol) ?? []);
      if (position === null) {
        alone.push(deal);
        unmatched++;
        continue;
      }
      position.deals.push(deal);
      position.exits.push({ deal, volume: trade.lots });
      position.remaining = volume(position.remaining - trade.lots);
    }
    return this.result(positions, alone, "positions", unmatched);
  }

  /** The open position of the other side than the deal's among the two of a close-by. */
  private closedBy(deal: Deal, byId: ReadonlyMap<string, Position>): Position | null {
    for (const id of deal.link.closeBy) {
      const position = byId.get(id);
      if (position !== undefined && this.fits(position, deal)) return position;
    }
    return null;
  }

  /**
   * The open position that an exit closes: the first whose row closes then with that volume
   * left, else the first closed later (this exit closes it in part).
   */
  private closedByRow(deal: Deal, open: readonly Position[]): Position | null {
    if (deal.link.direction !== "out") return null;
    const { closedAt, lots } = deal.trade;
    let later: Position | null = null;
    for (const position of open) {
      if (!this.fits(position, deal) || position.row === undefined) continue;
      if (position.row.closedAt === closedAt && Math.abs(position.remaining - lots) <= EPSILON)
        return position;
      if (later === null && position.row.closedAt > closedAt) later = position;
    }
    return later;
  }

  private fits(position: Position, deal: Deal): boolean {
    return (
      position.side === other(deal.link.type) &&
      position.symbol === deal.trade.symbol &&
      position.remaining + EPSILON >= deal.trade.lots
    );
  }
}
