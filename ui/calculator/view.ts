// "Calculateur de lot": sizes a position from the stop and the broker's contract specification.
// Recomputes at every keystroke; the typed values live for the life of the page, never stored.
import {
  buttonHtml,
  escapeHtml,
  formatAccountMoney,
  formatNumber,
  nounFor,
  setPageActions,
  showToast,
} from "../shell/helpers";
import { accountCurrency } from "../store/select";
import {
  CALCULATOR_KEYS,
  DEFAULT_VALUES,
  EXAMPLE_VALUES,
  summaryText,
  toSizeInput,
  type CalculatorValues,
} from "./form";
import { computePositionSize, lotDecimals, type PositionSize } from "./position-size";
import { openLinkDialog } from "./link-trade";

const MQL5_SYMBOL_PROPERTIES = "https://www.mql5.com/en/docs/constants/environment_state/marketinfoconstants";

let calculatorValues: CalculatorValues = { ...DEFAULT_VALUES };
// The last successful sizing, for "Copier le résumé".
let lastSize: PositionSize | null = null;

interface FieldSpec {
  key: Exclude<keyof CalculatorValues, "side">;
  label: string;
  hint?: string;
  placeholder?: string;
  plain?: boolean;
  /** Money the trader types: masked while "Mode discret" is on. */
  amount?: boolean;
}

function fieldHtml(spec: FieldSpec): string {
  const id = `calc-${spec.key}`;
  const keypad = (spec.amount ? " data-amount" : "") + (spec.plain ? "" : ' inputmode="decimal"');
  const placeholder = spec.placeholder ? ` placeholder="${escapeHtml(spec.placeholder)}"` : "";
  const hint = spec.hint ? `<small>${escapeHtml(spec.hint)}</small>` : "";
  return `<div class="field"><label for="${id}">${escapeHtml(spec.label)}</label>
    <input id="${id}" name="${spec.key}" type="text" autocomplete="off" spellcheck="false"${keypad}${placeholder}
      value="${escapeHtml(calculatorValues[spec.key])}">${hint}</div>`;
}

function sideFieldHtml(): string {
  const option = (value: string, label: string) =>
    `<option value="${value}"${calculatorValues.side === value ? " selected" : ""}>${label}</option>`;
  return `<div class="field"><label for="calc-side">Sens</label>
    <select id="calc-side" name="side">${option("buy", "Achat")}${option("sell", "Vente")}</select></div>`;
}

function formHtml(currency: string): string {
  const scenario: FieldSpec[] = [
    {
      key: "capital",
      label: `Capital de référence (${currency})`,
      hint: "Valeur utilisée pour calculer le risque.",
      amount: true,
    },
    { key: "riskPct", label: "Risque choisi (%)", hint: "Un pourcentage de ce capital." },
    {
      key: "symbol",
      label: "Instrument",
      plain: true,
      placeholder: "Ex. EURUSD, XAUUSD, NAS100",
      hint: "Utilise le symbole exact de ton courtier.",
    },
  ];
  const prices: FieldSpec[] = [
    { key: "entry", label: "Prix d’entrée" },
    { key: "stop", label: "Prix du stop" },
    { key: "target", label: "Prix cible · facultatif" },
  ];
  const contract: FieldSpec[] = [
    { key: "tickSize", label: "Taille d’un tick", hint: "Variation de prix minimale du contrat." },
    {
      key: "tickValue",
      label: `Valeur d’un tick / lot (${currency})`,
      hint: "Valeur pour une perte, selon le courtier.",
    },
    { key: "minLot", label: "Lot minimum" },
    { key: "lotStep", label: "Pas de volume" },
    { key: "maxLot", label: "Lot maximum" },
    {
      key: "commission",
      label: `Frais aller-retour / lot (${currency})`,
      hint: "Montant positif. Ajouté au risque estimé.",
    },
    {
      key: "slippageTicks",
      label: "Marge de glissement (ticks)",
      hint: "Ajoutée à la distance jusqu’au stop.",
    },
  ];
  return `<form id="size-form" class="panel" novalidate>
    <div class="panel-head"><h2>Ton scénario</h2><span class="badge neutral">Estimation</span></div>
    <div class="form-grid">
      ${scenario.map(fieldHtml).join("")}${sideFieldHtml()}${prices.map(fieldHtml).join("")}
    </div>
    <div class="section-divider"></div>
    <h3>Spécifications du courtier</h3>
    <p class="muted">MT4/MT5 → clic droit sur le symbole → Spécification. La valeur du tick doit être exprimée dans la devise du compte, pour 1 lot.</p>
    <div class="form-grid">${contract.map(fieldHtml).join("")}</div>
  </form>`;
}

function explanationHtml(): string {
  return `<div class="notice"><strong>Avant de passer l’ordre</strong>
      <p>Le résultat dépend des spécifications saisies. Un gap ou une exécution différente du stop peut produire une perte plus élevée. La marge nécessaire et le levier ne sont pas calculés ici.</p></div>
    <section class="panel">
      <div class="panel-head"><h2>Le calcul, en clair</h2></div>
      <p>Budget = capital × risque.</p>
      <p>Perte par lot = ticks jusqu’au stop × valeur du tick + frais et glissement.</p>
      <p>Volume = budget ÷ perte par lot, arrondi au pas inférieur.</p>
      <a class="text-link" href="${MQL5_SYMBOL_PROPERTIES}" target="_blank" rel="noopener noreferrer">Référence des spécifications MetaTrader ↗</a>
    </section>`;
}

function resultLine(label: string, value: string): string {
  return `<div><span>${escapeHtml(label)}</span><strong>${escapeHtml(value)}</strong></div>`;
}

function successHtml(size: PositionSize): string {
  const lots = formatNumber(size.lots, lotDecimals(calculatorValues.lotStep));
  const badge = size.reason
    ? '<span class="badge warning">Volume incompatible</span>'
    : '<span class="badge gold">Arrondi au pas inférieur</span>';
  const ratio = size.rewardRisk === null ? "Cible non renseignée" : `${formatNumber(size.rewardRisk, 2)} R`;
  const tail = size.reason
    ? `<p class="warning-text">${escapeHtml(size.reason)}</p>`
    : `<div class="button-row">${buttonHtml("Copier le résumé", "copy-size", true, "copy")}${buttonHtml("Associer à une opération", "link-size", false, "journal")}</div>`;
  return `<p class="eyebrow">VOLUME CALCULÉ</p>
    <div class="lot-value">${escapeHtml(lots)}<small>${nounFor(size.lots, "lot", "lots")}</small></div>
    ${badge}
    <div class="result-lines">
      ${resultLine("Budget de risque", formatAccountMoney(size.budget))}
      ${resultLine("Perte estimée au stop", formatAccountMoney(size.estimatedLoss))}
      ${resultLine("Budget non utilisé", formatAccountMoney(size.unused))}
      ${resultLine("Ratio cible / risque brut", ratio)}
    </div>
    ${tail}`;
}

function failureHtml(message: string): string {
  return `<p class="eyebrow">VOLUME CALCULÉ</p>
    <div class="lot-value">—<small>lots</small></div>
    <h3>Complète ton scénario.</h3>
    <p>${escapeHtml(message)}</p>
    <p class="muted">Le résultat apparaîtra ici dès que les valeurs sont cohérentes.</p>`;
}

function readForm(form: HTMLFormElement): CalculatorValues {
  const values = { ...calculatorValues };
  for (const key of CALCULATOR_KEYS) {
    const control = form.elements.namedItem(key);
    if (control instanceof HTMLInputElement || control instanceof HTMLSelectElement) {
      values[key] = control.value;
    }
  }
  return values;
}

function recompute(form: HTMLFormElement, result: HTMLElement): void {
  calculatorValues = readForm(form);
  try {
    const size = computePositionSize(toSizeInput(calculatorValues));
    lastSize = size;
    result.innerHTML = successHtml(size);
  } catch (error) {
    lastSize = null;
    result.innerHTML = failureHtml(error instanceof Error ? error.message : String(error));
  }
}

async function copySummary(): Promise<void> {
  if (!lastSize || lastSize.reason) return;
  const text = summaryText(calculatorValues, lastSize, formatAccountMoney);
  try {
    await navigator.clipboard.writeText(text);
    showToast("Résumé copié.");
  } catch {
    showToast("Le presse-papiers est indisponible.", "error");
  }
}

export function renderCalculator(body: HTMLElement | null = document.getElementById("page-body")): void {
  if (!body) return;
  setPageActions(buttonHtml("Charger un exemple EURUSD", "example"));
  document.getElementById("example")?.addEventListener("click", () => {
    calculatorValues = { ...EXAMPLE_VALUES };
    renderCalculator(body);
    showToast("Exemple pédagogique en USD chargé. Adapte les spécifications à ton courtier.", "info");
  });

  body.innerHTML = `<div class="two-columns calculator-layout">
    ${formHtml(accountCurrency())}
    <div class="calculator-right">
      <section id="size-result" class="result-panel" aria-live="polite"></section>
      ${explanationHtml()}
    </div>
  </div>`;

  const form = body.querySelector<HTMLFormElement>("#size-form");
  const result = body.querySelector<HTMLElement>("#size-result");
  if (!form || !result) return;
  form.addEventListener("submit", (event) => event.preventDefault());
  form.addEventListener("input", () => recompute(form, result));
  form.addEventListener("change", () => recompute(form, result));
  result.addEventListener("click", (event) => {
    if (!(event.target instanceof Element)) return;
    if (event.target.closest("#copy-size")) void copySummary();
    if (event.target.closest("#link-size") && lastSize && !lastSize.reason)
      openLinkDialog(lastSize.estimatedLoss, calculatorValues.symbol);
  });
  recompute(form, result);
}
