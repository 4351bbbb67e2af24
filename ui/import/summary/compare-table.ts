// The side-by-side of MetaTrader's printed summary and the same figures computed from a file's
// operations, as a table: shown by the import review and by the history of imports.
import type { ComparedFigure, ValueKind } from "./compare";
import { escapeHtml, formatAccountMoney, formatNumber } from "../../shell/helpers";

function valueText(kind: ValueKind, value: number | null): string {
  if (value === null) return "—";
  if (kind === "money") return formatAccountMoney(value);
  if (kind === "percent") return `${formatNumber(value, 2)} %`;
  if (kind === "ratio") return formatNumber(value, 2);
  return formatNumber(value, Number.isInteger(value) ? 0 : 1);
}

/** "11 (45,45 %)": the first value, the others in parentheses. */
function valuesText(kinds: readonly ValueKind[], values: readonly (number | null)[]): string {
  const [first, ...rest] = values.map((value, k) => valueText(kinds[k] as ValueKind, value));
  return rest.length === 0 ? (first ?? "—") : `${first} (${rest.join(" · ")})`;
}

function rowHtml(row: ComparedFigure): string {
  const verdict = row.same ? "Égal" : row.reason;
  return (
    `<tr class="${row.same ? "same" : "differs"}"><th scope="row">${escapeHtml(row.label)}</th>` +
    `<td class="numeric">${escapeHtml(valuesText(row.kinds, row.printed))}</td>` +
    `<td class="numeric">${escapeHtml(valuesText(row.kinds, row.ours))}</td>` +
    `<td>${escapeHtml(verdict)}</td></tr>`
  );
}

/** The table of `rows`, with how many agree. */
export function comparedTableHtml(rows: readonly ComparedFigure[]): string {
  const same = rows.filter((row) => row.same).length;
  return `<p class="muted">${escapeHtml(`${same} chiffres sur ${rows.length} égaux, calculés sur les opérations du fichier.`)}</p>
<div class="table-wrap"><table class="summary-compare"><thead><tr><th>Chiffre</th><th class="numeric">MetaTrader</th><th class="numeric">QEL Vaza</th><th>Écart</th></tr></thead>
<tbody>${rows.map(rowHtml).join("")}</tbody></table></div>`;
}
