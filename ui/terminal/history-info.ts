// The information column's block for a symbol with stored history: what it is (imported, not
// live), its period, its last bar and close, and its daily change.
import { barTimeLabel, periodText } from "../candles/format-text";
import { escapeHtml } from "../shell/helpers";
import { priceText } from "./catalogue";
import { HISTORY_LABEL, type HistoryState } from "./history-provider";
import { percentText } from "./quote-text";

export function historyBlockHtml(state: HistoryState): string {
  const kv = (key: string, value: string, cls = "") =>
    `<div class="kv"><span class="k">${escapeHtml(key)}</span><span class="v${cls ? ` ${cls}` : ""}">${escapeHtml(value)}</span></div>`;
  const change = state.dayChange;
  const tone = change === null ? "" : change >= 0 ? "pos" : "neg";
  const changeText =
    change === null || state.dayChangePct === null
      ? "—"
      : `${change >= 0 ? "+" : "−"}${priceText(Math.abs(change), state.instrument)} (${percentText(state.dayChangePct, change >= 0)})`;
  return (
    `<div class="info-block history-block"><h4>${escapeHtml(HISTORY_LABEL)}</h4>` +
    kv("Série", `${state.instrument} ${periodText(state.period)}`) +
    kv("Dernière barre", barTimeLabel(state.last.t)) +
    kv("Dernière clôture", priceText(state.last.c, state.instrument)) +
    kv("Variation du jour", changeText, tone) +
    `</div>`
  );
}
