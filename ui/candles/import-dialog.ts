// Importing candle files: read in a worker, then a review where the trader confirms (or corrects)
// each file's symbol and period before anything is kept. A refused file is listed with its
// reason and none of it is stored.
import { buttonHtml, errorMessage, escapeHtml, openDialog, showToast } from "../shell/helpers";
import { getState } from "../store/state";
import { instrumentOf } from "../trades/instrument";
import type { SavedSeries } from "./database";
import { barTimeLabel, barsText, periodText } from "./format-text";
import { readCandleFiles } from "./reading/client";
import { isCandlePeriod } from "./reading/file-name";
import type { FileOutcome, FileSummary, SaveChoice } from "./reading/protocol";
import { FORMAT_LABELS } from "./reading/result";
import { CANDLE_PERIODS, PERIOD_CODES, type CandlePeriod } from "./series";
import "./candles.css";

/** What the file input accepts: history files and the text exports of bars. */
export const CANDLE_FILE_ACCEPT = "application/x-metatrader-history,.hst,.csv,.txt";

export const MSG_NO_SYMBOL = (name: string) => `Indique le symbole de « ${name} ».`;
export const MSG_NO_PERIOD = (name: string) => `Choisis la période de « ${name} ».`;
export const MSG_PERIOD_TOO_LONG = (name: string, gap: number, period: CandlePeriod) =>
  `« ${name} » a des barres à ${gapText(gap)} d’intervalle : elles ne peuvent pas être des barres ${PERIOD_CODES[period]}. Choisis la période du fichier.`;

/** The shortest time two bars of a period can be apart: a month can be 28 days. */
function shortestBarGap(period: CandlePeriod): number {
  return period === 43200 ? 28 * 86400 : period * 60;
}

function gapText(seconds: number): string {
  if (seconds % 86400 === 0) return `${seconds / 86400} j`;
  if (seconds % 3600 === 0) return `${seconds / 3600} h`;
  if (seconds % 60 === 0) return `${seconds / 60} min`;
  return `${seconds} s`;
}

function periodOptions(selected: number | null): string {
  const none = selected === null ? `<option value="" selected>—</option>` : "";
  return (
    none +
    CANDLE_PERIODS.map(
      (p) => `<option value="${p}"${p === selected ? " selected" : ""}>${PERIOD_CODES[p]}</option>`,
    ).join("")
  );
}

function fileRow(file: FileSummary, index: number): string {
  return (
    `<tr data-index="${index}">` +
    `<td>${escapeHtml(file.name)}<small class="muted">${escapeHtml(FORMAT_LABELS[file.format])}</small></td>` +
    `<td><input class="candle-symbol" aria-label="Symbole de ${escapeHtml(file.name)}" value="${escapeHtml(file.symbol ?? "")}" spellcheck="false" /></td>` +
    `<td><select class="candle-period" aria-label="Période de ${escapeHtml(file.name)}">${periodOptions(file.period)}</select></td>` +
    `<td class="num">${escapeHtml(barsText(file.bars))}</td>` +
    `<td>${escapeHtml(barTimeLabel(file.first))}</td>` +
    `<td>${escapeHtml(barTimeLabel(file.last))}</td>` +
    `</tr>`
  );
}

/** The review's markup: the files read, those refused, and the buttons. */
export function reviewMarkup(outcomes: readonly FileOutcome[]): string {
  const read = outcomes.flatMap((o, i) => (o.kind === "read" ? [fileRow(o.file, i)] : []));
  const refused = outcomes.flatMap((o) =>
    o.kind === "refused" ? [`<li>${escapeHtml(o.message)}</li>`] : [],
  );
  const table = read.length
    ? `<div class="table-wrap"><table class="candle-review-table"><thead><tr><th>Fichier</th><th>Symbole</th><th>Période</th>` +
      `<th class="num">Barres</th><th>Première barre</th><th>Dernière barre</th></tr></thead><tbody>${read.join("")}</tbody></table></div>`
    : "";
  const refusals = refused.length
    ? `<div class="notice error candle-refused"><strong>${refused.length < 2 ? "Fichier refusé" : "Fichiers refusés"} (rien n’en est enregistré)</strong><ul>${refused.join("")}</ul></div>`
    : "";
  return (
    `<h2>Importer un historique de prix</h2>` +
    `<p>Vérifie le symbole et la période de chaque fichier avant de l’enregistrer. Les heures sont celles du serveur de ton courtier ; ` +
    `une série déjà enregistrée est complétée, et à heure égale la barre du nouveau fichier remplace l’ancienne.</p>` +
    table +
    refusals +
    `<p class="candle-review-error" role="alert" hidden></p>` +
    `<div class="button-row">${buttonHtml("Annuler", "candle-cancel")}` +
    (read.length ? buttonHtml("Enregistrer l’historique", "candle-save", true) : "") +
    `</div>`
  );
}

/**
 * The confirmed series of the review, or the message of the first field to fix. Each series is
 * kept under the instrument its symbol means to the trader (his corrections first), so that it
 * meets the trades he matched the same way.
 */
export function confirmedSeries(
  outcomes: readonly FileOutcome[],
  fields: ReadonlyMap<number, { symbol: string; period: string }>,
  corrections?: Readonly<Record<string, string>>,
): SaveChoice[] | string {
  const series: SaveChoice[] = [];
  for (const [index, outcome] of outcomes.entries()) {
    if (outcome.kind !== "read") continue;
    const field = fields.get(index);
    const symbol = field?.symbol.trim() ?? "";
    const period = Number(field?.period);
    if (symbol === "") return MSG_NO_SYMBOL(outcome.file.name);
    if (!field?.period || !isCandlePeriod(period)) return MSG_NO_PERIOD(outcome.file.name);
    if (outcome.file.shortestGap !== null && outcome.file.shortestGap < shortestBarGap(period)) {
      return MSG_PERIOD_TOO_LONG(outcome.file.name, outcome.file.shortestGap, period);
    }
    series.push({ index, instrument: instrumentOf(symbol, corrections), symbol, period });
  }
  return series;
}

export function savedText(saved: readonly SavedSeries[]): string {
  const parts = saved.map((s) => `${s.instrument} ${periodText(s.period)} (${barsText(s.bars)})`);
  return `Historique enregistré : ${parts.join(", ")}.`;
}

/** Reads the files and opens their review; nothing is kept until the trader confirms. */
export async function importCandleFiles(files: readonly File[]): Promise<void> {
  if (files.length === 0) return;
  openDialog(
    `<h2>Importer un historique de prix</h2><p class="candle-reading" aria-live="polite">Lecture de ${files.length < 2 ? "l’historique" : `${files.length} fichiers`}…</p>`,
  );
  const reading = await readCandleFiles(files);
  const { outcomes } = reading;
  const dialog = openDialog(reviewMarkup(outcomes));
  // The bars read (tens of megabytes for a long history) are let go as soon as the review closes.
  dialog.addEventListener("close", () => reading.close(), { once: true });
  const problem = dialog.querySelector<HTMLElement>(".candle-review-error");
  dialog.querySelector("#candle-cancel")?.addEventListener("click", () => dialog.close());
  const save = dialog.querySelector<HTMLButtonElement>("#candle-save");
  save?.addEventListener("click", () => {
    const fields = new Map<number, { symbol: string; period: string }>();
    for (const row of dialog.querySelectorAll<HTMLElement>("tr[data-index]")) {
      fields.set(Number(row.dataset.index), {
        symbol: row.querySelector<HTMLInputElement>(".candle-symbol")?.value ?? "",
        period: row.querySelector<HTMLSelectElement>(".candle-period")?.value ?? "",
      });
    }
    const series = confirmedSeries(outcomes, fields, getState().workspace.instrumentCorrections);
    if (typeof series === "string") {
      if (problem) {
        problem.textContent = series;
        problem.hidden = false;
      }
      return;
    }
    save.disabled = true;
    void reading.save(series).then(
      (saved) => {
        dialog.close();
        showToast(savedText(saved));
      },
      (error: unknown) => {
        save.disabled = false;
        if (problem) {
          problem.textContent = errorMessage(error);
          problem.hidden = false;
        }
        showToast(errorMessage(error), "error");
      },
    );
  });
}
