// The operation on its chart, in the trade detail: the imported history of its instrument at a
// period that fits its length, its entry, exit, stop and target, the account's other trades
// around it, a replay of the bars from the entry to the exit, and its MAE/MFE. Says so when no
// history covers it, and when a price lies outside its candle (a history from another broker).
import { errorMessage, escapeHtml, formatNumber, showToast } from "../shell/helpers";
import { dispatch, getState } from "../store/state";
import { setInstrumentCorrections } from "../store/instrument-edits";
import type { Trade } from "../store/workspace";
import type { CandleSeries, CandleSeriesInfo } from "../candles/series";
import { BAR_CLOCK_MARK } from "../candles/format-text";
import { barAt, firstBarFrom } from "../chart/candle-reduce";
import type { TradeMark } from "../chart/trade-chart";
import { tradeChartView, type TradeChartView } from "../chart/trade-chart-view";
import {
  fittingSeries,
  frameTimes,
  periodName,
  pricesOutside,
  type OutsideCandle,
} from "../chart/trade-frame";
import { instrumentOf } from "../trades/instrument";
import { candleSource } from "../trades/excursion-source";
import { coveringSeries, stopOf, targetOf, tradeSpan } from "../trades/excursion-service";
import {
  OP_STRIDE,
  RESULT_STRIDE,
  excursionAt,
  excursionsInto,
  pointSize,
  type Excursion,
} from "../trades/excursion";

export const CHART_HEIGHT = 300;
/** Under the chart: its time axis is the bars' clock, the report's times placed on it as written. */
export const BAR_CLOCK_NOTE = `Axe du temps : ${BAR_CLOCK_MARK}, sans conversion ; les heures du rapport y sont placées telles quelles.`;
/** The whole replay lasts about this long, each bar at least REPLAY_MIN_STEP apart. */
const REPLAY_MS = 8000;
const REPLAY_MIN_STEP = 40;
const REPLAY_MAX_STEP = 400;

function dayText(t: number): string {
  return new Date(t * 1000).toISOString().slice(0, 16).replace("T", " ");
}

/** A bar's time under the chart: hour and minute within a day, else day and month. */
function timeTextFor(period: number): (t: number) => string {
  return (t) => {
    const d = new Date(t * 1000);
    const two = (n: number) => String(n).padStart(2, "0");
    return period >= 1440
      ? `${two(d.getUTCDate())}/${two(d.getUTCMonth() + 1)}`
      : `${two(d.getUTCDate())}/${two(d.getUTCMonth() + 1)} ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
  };
}

function digitsOf(info: CandleSeriesInfo, trade: Trade): number {
  return Math.round(-Math.log10(pointSize(info.digits, trade.entry ?? NaN, trade.exit ?? NaN)));
}

/** The sentence for prices outside their candle. */
export function outsideText(outside: readonly OutsideCandle[], period: string, digits: number): string {
  const parts = outside.map(
    (o) =>
      `le prix ${o.which === "entry" ? "d’entrée" : "de sortie"} ${formatNumber(o.price, digits)} est hors de sa bougie ${period} (${formatNumber(o.low, digits)} – ${formatNumber(o.high, digits)})`,
  );
  const joined = parts.join(" et ");
  return `${joined.charAt(0).toUpperCase()}${joined.slice(1)} : l’historique vient sans doute d’un autre courtier (ou d’une autre heure de serveur) que le rapport. L’opération est montrée telle quelle.`;
}

/** What to say when no stored history covers the operation: what to import. */
export function noHistoryText(
  instrument: string,
  open: number,
  close: number,
  stored: readonly CandleSeriesInfo[],
): string {
  const need = `Aucun historique importé ne couvre cette opération. Importe les bougies ${instrument} du ${dayText(open).slice(0, 10)} au ${dayText(close).slice(0, 10)} (fichier .hst de MetaTrader 4, export des barres de MetaTrader 5 ou fichier CSV) dans « Sauvegarde & données ».`;
  const own = stored
    .filter((s) => s.instrument === instrument)
    .map((s) => `${periodName(s.period)} du ${dayText(s.first)} au ${dayText(s.last)}`);
  return own.length > 0 ? `${need} Historique ${instrument} déjà importé : ${own.join(", ")}.` : need;
}

/** MAE/MFE lines of the operation measured on `period`. */
export function excursionLinesHtml(e: Excursion, period: string, digits: number): string {
  const r = (v: number | null) => (v === null ? "" : ` · ${formatNumber(v, 2)} R`);
  const line = (label: string, value: string) =>
    `<div><span>${escapeHtml(label)}</span><strong>${escapeHtml(value)}</strong></div>`;
  return (
    `<div class="result-lines excursion-lines">` +
    line(
      "Pire prix atteint (MAE)",
      `${formatNumber(e.worst, digits)} · ${formatNumber(e.adversePoints, 1)} points${r(e.adverseR)}`,
    ) +
    line(
      "Meilleur prix atteint (MFE)",
      `${formatNumber(e.best, digits)} · ${formatNumber(e.favourablePoints, 1)} points${r(e.favourableR)}`,
    ) +
    line(
      "Efficacité de sortie",
      e.efficiency === null ? "—" : `${formatNumber(e.efficiency * 100, 0)} % du meilleur mouvement gardé`,
    ) +
    `</div><p class="footnote">Mesuré sur les bougies ${escapeHtml(period)} : la bougie de l’ouverture et celle de la clôture comptent entières, le pire et le meilleur prix peuvent donc dater d’un peu avant l’entrée ou d’un peu après la sortie.${
      e.adverseR === null ? " R inconnu : ni stop ni risque prévu sur cette opération." : ""
    }</p>`
  );
}

/** The MAE/MFE of one operation on loaded bars. */
export function measureOne(
  series: CandleSeries,
  trade: Trade,
  open: number,
  close: number,
): Excursion | null {
  if (trade.side !== "buy" && trade.side !== "sell") return null;
  const ops = new Float64Array([
    trade.side === "buy" ? 1 : -1,
    trade.entry ?? NaN,
    trade.exit ?? NaN,
    open,
    close,
    stopOf(trade) ?? NaN,
    trade.risk ?? NaN,
    trade.profit,
  ]);
  const out = new Float64Array(RESULT_STRIDE * (ops.length / OP_STRIDE));
  const point = pointSize(series.digits, trade.entry ?? NaN, trade.exit ?? NaN);
  excursionsInto({ bars: series.columns, period: series.period * 60, point }, ops, out);
  return excursionAt(out, 0);
}

function notice(text: string, warning = false): string {
  return `<div class="notice${warning ? " warning" : ""}">${escapeHtml(text)}</div>`;
}

/**
 * Where another stored instrument covers the operation (a broker that names the pair otherwise),
 * the trader may match the report's symbol to it: one correction, kept on the journal, that the
 * results' grouping of symbols reads too.
 */
function matchFormHtml(
  symbol: string,
  instrument: string,
  infos: readonly CandleSeriesInfo[],
  span: { open: number; close: number },
): string {
  const others = [...new Set(infos.map((i) => i.instrument))].filter(
    (other) => other !== instrument && coveringSeries(infos, other, span.open, span.close) !== null,
  );
  if (others.length === 0) return "";
  const options = others.map((o) => `<option value="${escapeHtml(o)}">${escapeHtml(o)}</option>`).join("");
  return (
    `<form class="trade-chart-match"><label class="field"><span>${escapeHtml(`Historique à utiliser pour ${symbol.trim()}`)}</span>` +
    `<select name="instrument">${options}</select></label>` +
    `<div class="button-row"><button type="submit" class="button compact">Associer cet historique</button></div></form>`
  );
}

function wireMatchForm(section: HTMLElement, trade: Trade, onReplay: (stop: () => void) => void): void {
  const form = section.querySelector<HTMLFormElement>(".trade-chart-match");
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    const chosen = (form.elements.namedItem("instrument") as HTMLSelectElement | null)?.value ?? "";
    if (chosen === "") return;
    const key = trade.symbol.trim().toUpperCase();
    const corrections = { ...(getState().workspace.instrumentCorrections ?? {}), [key]: chosen };
    dispatch(setInstrumentCorrections(corrections)).then(
      () => {
        showToast(`${trade.symbol.trim()} est associé à l’historique ${chosen}.`);
        void fill(section, trade, onReplay);
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
}

/** Adds the chart section to an open trade detail, under its result lines. */
export function mountTradeChart(dialog: HTMLDialogElement, trade: Trade): void {
  if (trade.kind !== "close") return;
  const section = document.createElement("section");
  section.className = "trade-chart-panel";
  section.setAttribute("aria-label", "Graphique de l’opération");
  section.innerHTML = `<h3>Sur le graphique</h3><p class="muted" aria-busy="true">Lecture de l’historique…</p>`;
  const anchor = dialog.querySelector(".result-lines");
  if (anchor) anchor.after(section);
  else dialog.append(section);
  let stopReplay = () => {};
  dialog.addEventListener("close", () => stopReplay(), { once: true });
  void fill(section, trade, (stop) => (stopReplay = stop));
}

async function fill(section: HTMLElement, trade: Trade, onReplay: (stop: () => void) => void): Promise<void> {
  const span = tradeSpan(trade);
  if (span === null || trade.entry === null) {
    section.innerHTML = `<h3>Sur le graphique</h3>${notice("Le rapport ne donne pas l’heure d’ouverture ou le prix d’entrée de cette opération : elle ne peut pas être placée sur un graphique.")}`;
    return;
  }
  const workspace = getState().workspace;
  const corrections = workspace.instrumentCorrections;
  const instrument = instrumentOf(trade.symbol, corrections);
  const source = candleSource();
  const infos = await source.list();
  const fit = fittingSeries(infos, instrument, span.open, span.close);
  if (fit === null) {
    section.innerHTML =
      `<h3>Sur le graphique</h3>${notice(noHistoryText(instrument, span.open, span.close, infos))}` +
      matchFormHtml(trade.symbol, instrument, infos, span);
    wireMatchForm(section, trade, onReplay);
    return;
  }
  const periods = infos
    .filter((i) => coveringSeries([i], instrument, span.open, span.close) !== null)
    .sort((a, b) => a.period - b.period);
  const finest = coveringSeries(infos, instrument, span.open, span.close) as CandleSeriesInfo;
  const measured = await source.load(instrument, finest.period, span.open - finest.period * 60, span.close);
  const excursion = measured ? measureOne(measured, trade, span.open, span.close) : null;
  const others = workspace.trades.filter(
    (t) =>
      t.id !== trade.id &&
      t.accountId === trade.accountId &&
      t.kind === "close" &&
      instrumentOf(t.symbol, corrections) === instrument,
  );
  const digits = digitsOf(finest, trade);
  let chart: TradeChartView | null = null;

  const show = async (info: CandleSeriesInfo, focusPeriod = false): Promise<void> => {
    stopReplayNow();
    const { from, to } = frameTimes(span.open, span.close, info.period);
    const series = await source.load(instrument, info.period, from, to);
    if (!section.isConnected) return;
    // A loaded part of a series: its info still counts the whole series' bars.
    if (series === null || series.columns.time.length === 0) {
      section.innerHTML = `<h3>Sur le graphique</h3>${notice(noHistoryText(instrument, span.open, span.close, infos))}`;
      return;
    }
    const name = periodName(info.period);
    const seconds = info.period * 60;
    const bars = series.columns;
    const outside = pricesOutside(bars, seconds, { ...span, entry: trade.entry, exit: trade.exit });
    const buttons = periods
      .map(
        (p) =>
          `<button type="button" class="tf-btn${p.period === info.period ? " active" : ""}" data-period="${p.period}" aria-pressed="${p.period === info.period}">${escapeHtml(periodName(p.period))}</button>`,
      )
      .join("");
    section.innerHTML =
      `<div class="trade-chart-head"><h3>Sur le graphique</h3><span class="badge neutral">${escapeHtml(`${instrument} · ${name} · historique importé`)}</span></div>` +
      `<div class="trade-chart-tools"><div class="tf-group" role="group" aria-label="Période des bougies">${buttons}</div>` +
      `<button type="button" class="button compact" id="trade-replay" aria-pressed="false">Rejouer</button>` +
      `<span class="muted" id="trade-replay-status" aria-live="polite"></span></div>` +
      `<div class="trade-chart-holder"></div>` +
      `<p class="trade-chart-clock muted">${escapeHtml(BAR_CLOCK_NOTE)}</p>` +
      (outside.length > 0 ? notice(outsideText(outside, name, digits), true) : "") +
      (excursion
        ? excursionLinesHtml(excursion, periodName(finest.period), digits)
        : `<p class="muted">MAE / MFE : pas assez de bougies autour de l’opération pour les mesurer.</p>`);
    chart = tradeChartView(CHART_HEIGHT, `Graphique ${instrument} ${name} de l’opération #${trade.ticket}`, {
      priceText: (p) => formatNumber(p, digits),
      timeText: timeTextFor(info.period),
    });
    section.querySelector(".trade-chart-holder")?.append(chart.svg);
    // The account's other trades that meet the frame, placed once (a replay draws them each step).
    const frameEnd = (bars.time[bars.time.length - 1] as number) + seconds;
    const around: TradeMark[] = [];
    for (const t of others) {
      const s = tradeSpan(t);
      if (s === null || (t.side !== "buy" && t.side !== "sell")) continue;
      if (s.close < (bars.time[0] as number) || s.open >= frameEnd) continue;
      around.push({ side: t.side, open: s.open, close: s.close, entry: t.entry, exit: t.exit });
    }
    const marks = (until: number | null): TradeMark[] => {
      const list = around.slice();
      const running = until === null ? trade.exit : (bars.close[until] as number);
      const close = until === null ? span.close : (bars.time[until] as number);
      list.push({
        side: trade.side,
        open: span.open,
        close,
        entry: trade.entry,
        exit: running,
        current: true,
        title: `#${trade.ticket}`,
      });
      return list;
    };
    const draw = (until: number | null) =>
      chart?.draw({
        bars,
        period: seconds,
        start: 0,
        end: bars.time.length,
        shownUntil: until === null ? undefined : until + 1,
        columns: 0,
        trades: marks(until),
        stop: stopOf(trade),
        target: targetOf(trade),
      });
    draw(null);
    for (const button of section.querySelectorAll<HTMLButtonElement>("button[data-period]"))
      button.addEventListener("click", () => {
        const chosen = periods.find((p) => String(p.period) === button.dataset.period);
        if (chosen) void show(chosen, true);
      });
    // A period chosen from the keyboard keeps the focus on its button, drawn again.
    if (focusPeriod) section.querySelector<HTMLButtonElement>("button[data-period].active")?.focus();
    wireReplay(section, bars, seconds, span, draw, (stop) => {
      stopReplayNow = stop;
      onReplay(stop);
    });
  };
  let stopReplayNow = () => {};
  await show(fit);
}

/** "Rejouer": the bars from the entry's to the exit's, one by one; pressed again, it stops. */
function wireReplay(
  section: HTMLElement,
  bars: CandleSeries["columns"],
  seconds: number,
  span: { open: number; close: number },
  draw: (until: number | null) => void,
  onStop: (stop: () => void) => void,
): void {
  const button = section.querySelector<HTMLButtonElement>("#trade-replay");
  const status = section.querySelector<HTMLElement>("#trade-replay-status");
  if (!button || !status) return;
  const first = Math.max(0, barAt(bars.time, span.open, seconds));
  const lastBar = barAt(bars.time, span.close, seconds);
  const last = lastBar < 0 ? Math.max(first, firstBarFrom(bars.time, span.close) - 1) : lastBar;
  const steps = last - first + 1;
  button.title =
    steps === 1
      ? "Rejouer la bougie de l’entrée et de la sortie"
      : `Rejouer les ${steps} bougies de l’entrée à la sortie`;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = (finished = false) => {
    clearTimeout(timer);
    timer = undefined;
    button.textContent = "Rejouer";
    button.setAttribute("aria-pressed", "false");
    status.textContent = finished ? "Relecture terminée." : "";
    draw(null);
  };
  onStop(() => stop());
  button.addEventListener("click", () => {
    if (timer !== undefined) {
      stop();
      return;
    }
    const delay = Math.min(REPLAY_MAX_STEP, Math.max(REPLAY_MIN_STEP, REPLAY_MS / steps));
    button.textContent = "Arrêter la relecture";
    button.setAttribute("aria-pressed", "true");
    let at = first;
    const step = () => {
      if (!section.isConnected) {
        clearTimeout(timer);
        return;
      }
      if (at > last) {
        stop(true);
        return;
      }
      draw(at);
      status.textContent = `Bougie ${at - first + 1} sur ${steps}`;
      at++;
      timer = setTimeout(step, delay);
    };
    step();
  });
}
