// "Regrouper les symboles": the report symbols of the journal, each with the instrument its
// results are grouped under, which the trader may correct (MT4's "eurusd" and MT5's "EURUSD"
// are already one; a broker's own name for an index may not be).
import { escapeHtml, openDialog, showToast, errorMessage } from "../shell/helpers";
import { dispatch, getState } from "../store/state";
import { setInstrumentCorrections } from "../store/instrument-edits";
import { instrumentOf } from "../trades/instrument";

export const MSG_GROUPS_SAVED = "Regroupement des symboles enregistré.";

interface SymbolRow {
  /** The symbol in upper case, the key of a correction. */
  key: string;
  /** The ways the reports write it. */
  written: string[];
  automatic: string;
  current: string;
}

function symbolRows(): SymbolRow[] {
  const { trades, instrumentCorrections } = getState().workspace;
  const rows = new Map<string, SymbolRow>();
  const seen = new Set<string>();
  for (const trade of trades) {
    if (trade.kind === "cash" || seen.has(trade.symbol)) continue;
    seen.add(trade.symbol);
    const key = trade.symbol.trim().toUpperCase();
    if (key === "") continue;
    let row = rows.get(key);
    if (row === undefined) {
      row = {
        key,
        written: [],
        automatic: instrumentOf(trade.symbol),
        current: instrumentOf(trade.symbol, instrumentCorrections),
      };
      rows.set(key, row);
    }
    row.written.push(trade.symbol.trim());
  }
  return [...rows.values()].sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}

function rowHtml(row: SymbolRow, k: number): string {
  return `<tr><td>${escapeHtml(row.written.join(", "))}</td><td><input type="text" class="input" maxlength="40" id="instrument-${k}" data-symbol="${escapeHtml(row.key)}" data-automatic="${escapeHtml(row.automatic)}" value="${escapeHtml(row.current)}" aria-label="${escapeHtml(`Instrument de ${row.written.join(", ")}`)}"></td></tr>`;
}

/** The corrections the fields give: only where a field differs from the automatic instrument. */
export function correctionsOf(fields: Iterable<HTMLInputElement>): Record<string, string> {
  const corrections: Record<string, string> = {};
  for (const field of fields) {
    const value = field.value.trim().toUpperCase();
    const symbol = field.dataset.symbol ?? "";
    if (symbol !== "" && value !== "" && value !== field.dataset.automatic) corrections[symbol] = value;
  }
  return corrections;
}

export function openInstrumentGroups(): void {
  const rows = symbolRows();
  const body =
    rows.length === 0
      ? `<p class="muted">Aucun symbole dans le journal pour l’instant.</p>`
      : `<div class="table-wrap instrument-groups"><table><thead><tr><th>Symbole du rapport</th><th>Regroupé sous</th></tr></thead><tbody>${rows.map(rowHtml).join("")}</tbody></table></div>`;
  const dialog = openDialog(`
<div class="eyebrow">MES RÉSULTATS</div>
<h2>Regrouper les symboles</h2>
<p>Les résultats d’un même instrument sont additionnés, quelle que soit l’écriture du courtier (« eurusd », « EURUSD. », « EURUSDm »). Corrige un regroupement en tapant l’instrument voulu ; un champ vide revient au regroupement automatique.</p>
${body}
<div class="button-row"><button type="button" class="button primary" id="save-instrument-groups"${rows.length === 0 ? " disabled" : ""}>Enregistrer</button></div>`);
  const save = dialog.querySelector<HTMLButtonElement>("#save-instrument-groups");
  save?.addEventListener("click", () => {
    save.disabled = true;
    const corrections = correctionsOf(dialog.querySelectorAll<HTMLInputElement>("input[data-symbol]"));
    dispatch(setInstrumentCorrections(corrections)).then(
      () => {
        dialog.close();
        showToast(MSG_GROUPS_SAVED);
      },
      (error: unknown) => {
        save.disabled = false;
        showToast(errorMessage(error), "error");
      },
    );
  });
}

/** Wires the contribution panel's button. */
export function bindInstrumentGroups(body: ParentNode): void {
  body.querySelector("#instrument-groups")?.addEventListener("click", openInstrumentGroups);
}
