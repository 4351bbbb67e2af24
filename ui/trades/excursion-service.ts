// MAE / MFE of the journal's closes, kept up to date as operations or histories change: each
// close is matched with the finest stored series of its instrument that covers it, and only the
// closes whose signature (times, prices, stop, risk, series) changed are sent to the worker again.
// Listeners hear when new results are in.
import {
  CANDLE_PERIODS,
  reportTimeSeconds,
  type CandlePeriod,
  type CandleSeriesInfo,
  type CandleSource,
} from "../candles/series";
import type { Trade } from "../store/workspace";
import { instrumentOf } from "./instrument";
import { candleGeneration } from "./excursion-source";
import {
  OP_STRIDE,
  RESULT_STRIDE,
  excursionAt,
  excursionsInto,
  pointSize,
  type Excursion,
} from "./excursion";
import type { ExcursionAnswer, ExcursionQuestion } from "./excursion-protocol";

export interface TradeExcursion extends Excursion {
  /** The period of the bars it was measured on, in minutes. */
  period: CandlePeriod;
  instrument: string;
}

/** What the MAE/MFE read of an operation: a trade, with the stop that newer records carry. */
export type ExcursionTrade = Pick<
  Trade,
  "id" | "kind" | "symbol" | "side" | "openedAt" | "closedAt" | "entry" | "exit" | "profit" | "risk"
> & { stopLoss?: number | null };

interface Kept {
  series: string;
  own: string;
  span: { open: number; close: number };
  /** The refresh that last found the operation. */
  seen: number;
  result: TradeExcursion | null;
}

const kept = new Map<string, Kept>();
const listeners = new Set<() => void>();
let version = 0;

/** The MAE/MFE of an operation, null when no stored bars cover it, undefined when not known yet. */
export function excursionOf(tradeId: string): TradeExcursion | null | undefined {
  return kept.get(tradeId)?.result;
}

/** Grows each time new results are in. */
export function excursionVersion(): number {
  return version;
}

export function onExcursions(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** A stop as newer records carry it; anything else is no stop. */
export function stopOf(trade: object): number | null {
  return levelOf(trade, "stopLoss");
}

/** A target as newer records carry it; anything else is no target. */
export function targetOf(trade: object): number | null {
  return levelOf(trade, "takeProfit");
}

function levelOf(trade: object, key: "stopLoss" | "takeProfit"): number | null {
  const v = (trade as Partial<Record<typeof key, unknown>>)[key];
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

const digit = (text: string, at: number): number => text.charCodeAt(at) - 48;
const two = (text: string, at: number): number => digit(text, at) * 10 + digit(text, at + 1);

/**
 * A stored trade time on the bars' axis (as reportTimeSeconds), read by its digits: a journal
 * of 100 000 operations reads 200 000 of them, which Date.parse takes several times longer for.
 */
export function timeSeconds(text: string): number {
  if (!/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/.test(text)) return reportTimeSeconds(text);
  const year = two(text, 0) * 100 + two(text, 2);
  const month = two(text, 5);
  const day = two(text, 8);
  const hour = two(text, 11);
  const minute = two(text, 14);
  const second = two(text, 17);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return NaN;
  const t = Date.UTC(year, month - 1, day, hour, minute, second);
  // A day past its month's end (31 April) is no date.
  return new Date(t).getUTCDate() === day ? t / 1000 : NaN;
}

/** Open and close of an operation on the bars' axis, or null when either is missing. */
export function tradeSpan(
  trade: Pick<Trade, "openedAt" | "closedAt">,
): { open: number; close: number } | null {
  if (!trade.openedAt) return null;
  const open = reportTimeSeconds(trade.openedAt);
  const close = reportTimeSeconds(trade.closedAt);
  return Number.isFinite(open) && Number.isFinite(close) && close >= open ? { open, close } : null;
}

/** The finest stored series of an instrument whose bars cover [open, close]. */
export function coveringSeries(
  infos: readonly CandleSeriesInfo[],
  instrument: string,
  open: number,
  close: number,
): CandleSeriesInfo | null {
  let best: CandleSeriesInfo | null = null;
  for (const info of infos) {
    if (info.instrument !== instrument || info.bars === 0) continue;
    if (open < info.first || close >= info.last + info.period * 60) continue;
    if (best === null || info.period < best.period) best = info;
  }
  return best;
}

/** A series as measured: a change of the stored history makes every key new. */
const seriesKey = (s: CandleSeriesInfo) =>
  `${candleGeneration()}|${s.instrument}|${s.period}|${s.bars}|${s.first}|${s.last}`;

// ---------------------------------------------------------------------------------------------
// The worker, started on first use; where none can start, the same work runs on the page.

let worker: Worker | null | undefined;
const sentToWorker = new Set<string>();
const waiting = new Map<number, (answer: ExcursionAnswer) => void>();
let nextId = 1;

function startWorker(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  if (typeof Worker === "undefined") return null;
  try {
    const started = new Worker(new URL("./excursion-worker.ts", import.meta.url), {
      type: "module",
      name: "excursions",
    });
    started.onmessage = (event: MessageEvent<ExcursionAnswer>) => {
      waiting.get(event.data.id)?.(event.data);
      waiting.delete(event.data.id);
    };
    started.onerror = () => {
      // Its script could not run: the page computes from now on.
      worker = null;
      for (const [id, answer] of waiting) answer({ id, missing: true });
      waiting.clear();
    };
    worker = started;
  } catch {
    worker = null;
  }
  return worker;
}

type Bars = { time: Float64Array; high: Float64Array; low: Float64Array };

async function measure(
  key: string,
  bars: () => Promise<Bars | null>,
  period: number,
  point: number,
  ops: Float64Array,
): Promise<Float64Array | null> {
  const w = startWorker();
  if (w !== null) {
    const ask = async (withSeries: boolean): Promise<ExcursionAnswer> => {
      // Copies handed over rather than cloned: a memcpy on the page instead of the clone's
      // serialising (tens of milliseconds for a long series). The page keeps its own arrays for
      // a second ask and for measuring itself should the worker fail; a source may share them.
      const question: ExcursionQuestion = { id: nextId++, key, ops: ops.slice() };
      const moved: ArrayBuffer[] = [question.ops.buffer as ArrayBuffer];
      if (withSeries) {
        const b = await bars();
        if (b === null) return { id: 0, missing: true };
        const time = b.time.slice();
        const high = b.high.slice();
        const low = b.low.slice();
        question.series = { time, high, low, period, point };
        moved.push(time.buffer, high.buffer, low.buffer);
      }
      return new Promise((resolve) => {
        waiting.set(question.id, resolve);
        w.postMessage(question, moved);
      });
    };
    let answer = await ask(!sentToWorker.has(key));
    // The worker let the series go (it keeps a few): send it again once.
    if ("missing" in answer) answer = await ask(true);
    if ("out" in answer) {
      sentToWorker.add(key);
      return answer.out;
    }
    if (worker !== null) return null;
  }
  const b = await bars();
  if (b === null) return null;
  const out = new Float64Array((ops.length / OP_STRIDE) * RESULT_STRIDE);
  excursionsInto({ bars: b, period, point }, ops, out);
  return out;
}

// ---------------------------------------------------------------------------------------------

/** What an operation's results depend on besides its series; read once per trade object (an
 * edit replaces the object, so a kept one is unchanged). */
interface Facts {
  span: { open: number; close: number } | null;
  own: string;
}

const factsKept = new WeakMap<object, Facts>();

function factsOf(t: ExcursionTrade): Facts {
  let facts = factsKept.get(t);
  if (facts === undefined) {
    facts = {
      span: tradeSpan(t),
      own: `${t.side}|${t.entry}|${t.exit}|${stopOf(t)}|${t.risk ?? ""}|${t.profit}|${t.symbol}`,
    };
    factsKept.set(t, facts);
  }
  return facts;
}

/** The page's thread is given back (to draw, to answer the trader) after this long. */
const SLICE_MS = 8;
let refreshes = 0;
const pause = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Runs one at a time: a refresh asked for while one runs waits for it, and the latest wins. */
let running: Promise<void> = Promise.resolve();

/**
 * Brings the results up to date with the trades and the stored series: closes that lost their
 * series or left the list are dropped, closes whose signature changed are measured again.
 * Listeners hear once when anything changed.
 */
export function refreshExcursions(
  trades: readonly ExcursionTrade[],
  source: CandleSource,
  corrections?: Readonly<Record<string, string>>,
): Promise<void> {
  running = running.then(() => refresh(trades, source, corrections)).catch(() => undefined);
  return running;
}

async function refresh(
  trades: readonly ExcursionTrade[],
  source: CandleSource,
  corrections?: Readonly<Record<string, string>>,
): Promise<void> {
  const infos = (await source.list()).filter((i) => (CANDLE_PERIODS as readonly number[]).includes(i.period));
  const instruments = new Map<string, string>();
  const keys = new Map<CandleSeriesInfo, string>();
  const keyOf = (info: CandleSeriesInfo): string => {
    let key = keys.get(info);
    if (key === undefined) {
      key = seriesKey(info);
      keys.set(info, key);
    }
    return key;
  };
  const stamp = ++refreshes;
  let changed = false;
  let slice = performance.now();
  const todo = new Map<string, { info: CandleSeriesInfo; trades: ExcursionTrade[]; facts: Facts[] }>();
  for (let i = 0; i < trades.length; i++) {
    if ((i & 1023) === 0 && performance.now() - slice > SLICE_MS) {
      await pause();
      slice = performance.now();
    }
    const t = trades[i] as ExcursionTrade;
    if (t.kind !== "close" || (t.side !== "buy" && t.side !== "sell") || t.entry === null) continue;
    const facts = factsOf(t);
    const span = facts.span;
    if (span === null) continue;
    let instrument = instruments.get(t.symbol);
    if (instrument === undefined) {
      instrument = instrumentOf(t.symbol, corrections);
      instruments.set(t.symbol, instrument);
    }
    const info = coveringSeries(infos, instrument, span.open, span.close);
    if (info === null) continue;
    const key = keyOf(info);
    const before = kept.get(t.id);
    if (
      before !== undefined &&
      before.series === key &&
      before.own === facts.own &&
      before.span.open === span.open &&
      before.span.close === span.close
    ) {
      before.seen = stamp;
      continue;
    }
    const group = todo.get(key) ?? { info, trades: [], facts: [] };
    group.trades.push(t);
    group.facts.push(facts);
    todo.set(key, group);
  }
  for (const [id, k] of kept)
    if (k.seen !== stamp) {
      kept.delete(id);
      changed = true;
    }
  for (const [key, { info, trades: group, facts }] of todo) {
    const ops = new Float64Array(group.length * OP_STRIDE);
    for (let k = 0; k < group.length; k++) {
      const t = group[k] as ExcursionTrade;
      const span = (facts[k] as Facts).span as { open: number; close: number };
      const o = k * OP_STRIDE;
      ops[o] = t.side === "buy" ? 1 : -1;
      ops[o + 1] = t.entry ?? NaN;
      ops[o + 2] = t.exit ?? NaN;
      ops[o + 3] = span.open;
      ops[o + 4] = span.close;
      ops[o + 5] = stopOf(t) ?? NaN;
      ops[o + 6] = t.risk ?? NaN;
      ops[o + 7] = t.profit;
    }
    const first = group[0] as ExcursionTrade;
    const point = pointSize(info.digits, first.entry ?? NaN, first.exit ?? NaN);
    const bars = async () => (await source.load(info.instrument, info.period))?.columns ?? null;
    const out = await measure(key, bars, info.period * 60, point, ops);
    slice = performance.now();
    if (out === null) continue;
    for (let k = 0; k < group.length; k++) {
      if ((k & 1023) === 0 && performance.now() - slice > SLICE_MS) {
        await pause();
        slice = performance.now();
      }
      const t = group[k] as ExcursionTrade;
      const f = facts[k] as Facts;
      const e = excursionAt(out, k);
      kept.set(t.id, {
        series: key,
        own: f.own,
        span: f.span as { open: number; close: number },
        seen: stamp,
        result: e === null ? null : { ...e, period: info.period, instrument: info.instrument },
      });
    }
    changed = true;
  }
  if (changed) {
    version++;
    for (const listener of listeners) listener();
  }
}

/** Forgets every result (a restored journal, a test). */
export function resetExcursions(): void {
  kept.clear();
  sentToWorker.clear();
  version++;
}
