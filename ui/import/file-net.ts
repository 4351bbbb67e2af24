// The result of a file's operations, as the journal's statistics give it for that list of trades:
// the nets of the operations (cash movements left out) added up in ascending order of closing
// time, equal times in list order. Worked out while the file is read, so that the
// review does not sort a large import on the page's thread. Reports list their rows in time
// order, so the sort is usually skipped. The times are kept as numbers (the reader writes them
// as YYYY-MM-DDTHH:MM:SS, whose text order is their numeric order), not as texts.
import type { Trade } from "../store/workspace";
import { timeKey } from "../trades/time-order";

export class FileNet {
  private times: number[] = [];
  private nets: number[] = [];
  /** The operations so far are already in that order. */
  private ordered = true;
  /** A time written otherwise was met: no figure is given (the review sums the trades itself). */
  private unknown = false;

  add(trade: Pick<Trade, "kind" | "closedAt" | "net">): void {
    if (trade.kind === "cash" || this.unknown) return;
    const time = timeKey(trade.closedAt);
    if (time !== time) {
      this.unknown = true;
      return;
    }
    const last = this.times.length - 1;
    if (this.ordered && last >= 0) {
      const before = this.times[last] as number;
      if (time < before) this.ordered = false;
    }
    this.times.push(time);
    this.nets.push(trade.net);
  }

  /** Forgets the operations added: the reading starts again. */
  clear(): void {
    this.times = [];
    this.nets = [];
    this.ordered = true;
    this.unknown = false;
  }

  /** The sum, or undefined when some time was not written as the reader writes times. */
  value(): number | undefined {
    if (this.unknown) return undefined;
    const { times, nets } = this;
    let total = 0;
    if (this.ordered) {
      for (const net of nets) total += net;
      return total;
    }
    const order = Array.from({ length: nets.length }, (_, i) => i);
    order.sort((a, b) => {
      const ta = times[a] as number;
      const tb = times[b] as number;
      return ta !== tb ? ta - tb : a - b;
    });
    for (const i of order) total += nets[i] as number;
    return total;
  }
}
