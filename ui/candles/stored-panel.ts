// The stored history in "Sauvegarde & données": what is kept (symbol, period, first and last bar,
// bars, size), an import button, and the deletion of a series after a confirmation.
import {
  buttonHtml,
  errorMessage,
  escapeHtml,
  formatNumber,
  iconSvg,
  openDialog,
  showToast,
} from "../shell/helpers";
import { isHosted } from "../shell/host";
import { CANDLES_CHANGED, deleteCandles, MAX_STORED_BARS, storedCandles } from "./database";
import { barTimeLabel, barsText, periodText, sizeText } from "./format-text";
import { CANDLE_FILE_ACCEPT, importCandleFiles } from "./import-dialog";
import type { CandleSeriesInfo } from "./series";

/**
 * Dropping files works where the engine hands the page the files themselves; the desktop
 * application's (WebKitGTK) gives only their addresses, so there the panel does not offer it.
 */
export const CANDLES_DROP_HINT = "Tu peux aussi déposer les fichiers sur la fenêtre.";

export const CANDLES_NOT_IN_BACKUP =
  "La sauvegarde ne contient pas l’historique de prix : tes fichiers MetaTrader le gardent, réimporte-les sur un autre appareil.";

function rowMarkup(s: CandleSeriesInfo, index: number): string {
  const symbol = s.symbol === s.instrument ? s.instrument : `${s.instrument} (${s.symbol})`;
  return (
    `<tr><td>${escapeHtml(symbol)}</td><td>${escapeHtml(periodText(s.period))}</td>` +
    `<td>${escapeHtml(barTimeLabel(s.first))}</td><td>${escapeHtml(barTimeLabel(s.last))}</td>` +
    `<td class="num">${escapeHtml(formatNumber(s.bars, 0))}</td><td class="num">${escapeHtml(sizeText(s.bytes))}</td>` +
    `<td><button type="button" class="button candle-delete" data-index="${index}" aria-label="Supprimer ${escapeHtml(s.instrument)} ${escapeHtml(periodText(s.period))}">${iconSvg("close")}Supprimer</button></td></tr>`
  );
}

/** The panel's content for the series kept (or the failure to read them). */
export function storedMarkup(series: readonly CandleSeriesInfo[] | string): string {
  let body: string;
  if (typeof series === "string") body = `<p class="notice error">${escapeHtml(series)}</p>`;
  else if (series.length === 0) body = `<p class="muted">Aucun historique importé.</p>`;
  else {
    const bars = series.reduce((sum, s) => sum + s.bars, 0);
    const bytes = series.reduce((sum, s) => sum + s.bytes, 0);
    body =
      `<div class="table-wrap"><table class="candle-store-table"><thead><tr><th>Symbole</th><th>Période</th><th>Première barre</th>` +
      `<th>Dernière barre</th><th class="num">Barres</th><th class="num">Taille</th><th><span class="visually-hidden">Action</span></th></tr></thead>` +
      `<tbody>${series.map(rowMarkup).join("")}</tbody></table></div>` +
      `<p class="candle-note">${escapeHtml(barsText(bars))} sur ${escapeHtml(formatNumber(MAX_STORED_BARS, 0))} possibles · ${escapeHtml(sizeText(bytes))}.</p>`;
  }
  return (
    `<div class="panel-head"><h2>Historique de prix</h2>${iconSvg("chart")}</div>` +
    `<p>Les bougies de tes fichiers MetaTrader (.hst, Centre d’historique, export de barres MT5), gardées sur cet appareil pour le terminal et les graphiques de tes opérations.${isHosted() ? "" : ` ${CANDLES_DROP_HINT}`}</p>` +
    `<div class="button-row"><input type="file" id="candle-file" class="file-input" multiple accept="${CANDLE_FILE_ACCEPT}" />` +
    `<label for="candle-file" class="button">${iconSvg("upload")}Importer un historique</label></div>` +
    body +
    `<p class="candle-note">${escapeHtml(CANDLES_NOT_IN_BACKUP)}</p>`
  );
}

function confirmDelete(s: CandleSeriesInfo): void {
  const name = `${s.instrument} ${periodText(s.period)}`;
  const dialog = openDialog(
    `<h2>Supprimer l’historique ${escapeHtml(name)} ?</h2>` +
      `<p>${escapeHtml(barsText(s.bars))} du ${escapeHtml(barTimeLabel(s.first))} au ${escapeHtml(barTimeLabel(s.last))} seront effacées de cet appareil. Tes fichiers d’origine ne sont pas touchés.</p>` +
      `<div class="button-row">${buttonHtml("Annuler", "candle-keep")}${buttonHtml("Supprimer l’historique", "candle-confirm-delete", true)}</div>`,
  );
  dialog.querySelector("#candle-keep")?.addEventListener("click", () => dialog.close());
  dialog.querySelector("#candle-confirm-delete")?.addEventListener("click", () => {
    deleteCandles(s.instrument, s.period).then(
      () => {
        dialog.close();
        showToast(`Historique ${name} supprimé.`);
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
}

/** Fills the panel and keeps it current while it stays on the page. */
export function mountStoredCandles(panel: HTMLElement): void {
  let shown: readonly CandleSeriesInfo[] = [];
  const render = async () => {
    let series: readonly CandleSeriesInfo[] | string;
    try {
      series = await storedCandles.list();
    } catch (error) {
      series = errorMessage(error);
    }
    shown = typeof series === "string" ? [] : series;
    panel.innerHTML = storedMarkup(series);
    const input = panel.querySelector<HTMLInputElement>("#candle-file");
    input?.addEventListener("change", () => {
      const files = Array.from(input.files ?? []);
      input.value = "";
      void importCandleFiles(files);
    });
  };
  const onChange = () => {
    if (!panel.isConnected) return stop();
    void render();
  };
  const stop = () => {
    window.removeEventListener(CANDLES_CHANGED, onChange);
  };
  window.addEventListener(CANDLES_CHANGED, onChange);
  panel.addEventListener("click", (event) => {
    const button = (event.target as Element | null)?.closest<HTMLElement>(".candle-delete");
    const s = shown[Number(button?.dataset.index)];
    if (button && s) confirmDelete(s);
  });
  void render();
}
