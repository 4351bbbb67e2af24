// The result of a file's operations, as the journal's statistics give it for that list of trades:
// the nets of the operations (cash movements left out) added up in ascending order of closing
// time, equal times by id, then in list order. Worked out while the file is read, so that the
// review does not sort a large import on the page's thread. Reports list their rows in time
// order, so the sort is usually skipped.
import type { Trade } from "../store/workspace";

export class FileNet {
  private times: string[] = [];
  private ids: string[] = [];
  private nets: number[] = [];
  /** The operations so far are already in that order. */
  private ordered = true;

  add(trade: Pick<Trade, "kind" | "closedAt" | "id" | "net">): void {
    if (trade.kind === "cash") return;
    const last = this.times.length - 1;
    if (this.ordered && last >= 0) {
      const time = this.times[last] as string;
      if (trade.closedAt < time || (trade.closedAt === time && trade.id < (this.ids[last] as string))) this.ordered = false;
    }
    this.times.push(trade.closedAt);
    this.ids.push(trade.id);
    this.nets.push(trade.net);
  }

  /** Forgets the operations added: the reading starts again. */
  clear(): void {
    this.times = [];
    this.ids = [];
    this.nets = [];
    this.ordered = true;
  }

  value(): number {
    const { times, ids, nets } = this;
    let total = 0;
    if (this.ordered) {
      for (const net of nets) total += net;
      return total;
    }
    const order = Array.from({ length: nets.length }, (_, i) => i);
    order.sort((a, b) => {
      const ta = times[a] as string;
      const tb = times[b] as string;
      if (ta !== tb) return ta < tb ? -1 : 1;
      const ia = ids[a] as string;
      const ib = ids[b] as string;
      if (ia !== ib) return ia < ib ? -1 : 1;
      return a - b;
    });
    for (const i of order) total += nets[i] as number;
    return total;
  }
}
