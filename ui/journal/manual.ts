// An operation entered by hand (a broker without MetaTrader): the form, and the checks that a row
// read from a report passes (a real date, an instrument, lots above 0, readable amounts whose sum
// is finite, a ticket of digits), giving a trade marked as manual.
import { parseAmount } from "../readers/amount";
import { parseReportDate } from "../readers/date";
import { roundHalfAway } from "../readers/rounding";
import { type DateField, dateFieldHtml } from "../shell/date-field";
import { addDays, localToday } from "../shell/date-text";
import { errorMessage, escapeHtml, openDialog, showToast } from "../shell/helpers";
import { dispatch, getState } from "../store/state";
import type { Trade } from "../store/workspace";
import { addManualTrade } from "../store/workspace-edits";
import { CASH_KINDS, cashKindLabel, isCashKind } from "../trades/cash-kind";

export const MANUAL_SOURCE = "Saisie manuelle";
export const CASH_SYMBOL = "Mouvement de fonds";

export const MSG_MANUAL_DATE = "Indique la date et l’heure de l’opération.";
export const MSG_MANUAL_SYMBOL = "Indique l’instrument (par exemple EURUSD).";
export const MSG_MANUAL_LOTS = "Le volume doit être un nombre de lots supérieur à 0.";
export const MSG_MANUAL_TICKET = "Le ticket ne contient que des chiffres.";
export const MSG_MANUAL_TICKET_TAKEN = "Une opération saisie à la main porte déjà ce ticket sur ce compte.";
export const MSG_MANUAL_SUM = "La somme des montants est trop grande pour être enregistrée.";
export const MSG_MANUAL_NO_ACCOUNT = "Choisis d’abord le compte de cette opération.";
export const MSG_MANUAL_FUTURE =
  "Cette opération serait clôturée dans le futur : vérifie la date et l’heure.";

/**
 * How far past the machine's clock a close may lie: report times are the broker's clock, which
 * can run up to a day ahead of the trader's own zone.
 */
export const FUTURE_MARGIN_MS = 24 * 3600 * 1000;

/** A Date as report time text, YYYY-MM-DDTHH:MM:SS in the machine's clock. */
function localTimeText(date: Date): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${p(date.getMonth() + 1)}-${p(date.getDate())}T${p(date.getHours())}:${p(date.getMinutes())}:${p(date.getSeconds())}`;
}

export type ManualKind = "buy" | "sell" | "cash";

export interface ManualInput {
  kind: ManualKind;
  closedAt: string;
  symbol: string;
  lots: string;
  profit: string;
  commission: string;
  swap: string;
  fee: string;
  ticket: string;
  /** A cash movement's kind ("deposit"…); "" or absent when the trader does not say. */
  cashKind?: string;
}

const AMOUNT_LABELS = { profit: "Profit", commission: "Commission", swap: "Swap", fee: "Frais" } as const;

function amount(text: string, label: string): number {
  if (text.trim() === "") return 0;
  const value = parseAmount(text);
  if (value === null || !Number.isFinite(value))
    throw new Error(`« ${label} » n’est pas un montant lisible.`);
  return value;
}

/** The id a manual operation takes: its own namespace, so that it never meets an imported row. */
export function manualTradeId(accountId: string, ticket: string): string {
  return `${accountId}:manual:${ticket}`;
}

/**
 * Checks the form's values and builds the trade, or throws with the first problem. Without a
 * ticket, one is made from the time of entry (digits, unique on the account).
 */
export function manualTrade(
  input: ManualInput,
  accountId: string,
  takenIds: ReadonlySet<string>,
  now = new Date(),
): Trade {
  const closedAt = parseReportDate(input.closedAt);
  if (closedAt === null) throw new Error(MSG_MANUAL_DATE);
  if (closedAt > localTimeText(new Date(now.getTime() + FUTURE_MARGIN_MS)))
    throw new Error(MSG_MANUAL_FUTURE);
  const cash = input.kind === "cash";
  const symbol = cash ? CASH_SYMBOL : input.symbol.trim();
  if (symbol === "") throw new Error(MSG_MANUAL_SYMBOL);
  let lots = 0;
  if (!cash) {
    const parsed = parseAmount(input.lots);
    if (parsed === null || !Number.isFinite(parsed) || parsed <= 0) throw new Error(MSG_MANUAL_LOTS);
    lots = parsed;
  }
  const profit = amount(input.profit, AMOUNT_LABELS.profit);
  const commission = amount(input.commission, AMOUNT_LABELS.commission);
  const swap = amount(input.swap, AMOUNT_LABELS.swap);
  const fee = amount(input.fee, AMOUNT_LABELS.fee);
  const sum = profit + commission + swap + fee;
  if (!Number.isFinite(sum)) throw new Error(MSG_MANUAL_SUM);
  let ticket = input.ticket.trim();
  if (ticket !== "" && !/^\d+$/.test(ticket)) throw new Error(MSG_MANUAL_TICKET);
  if (ticket !== "" && takenIds.has(manualTradeId(accountId, ticket)))
    throw new Error(MSG_MANUAL_TICKET_TAKEN);
  if (ticket === "") {
    let next = now.getTime();
    while (takenIds.has(manualTradeId(accountId, String(next)))) next++;
    ticket = String(next);
  }
  return {
    id: manualTradeId(accountId, ticket),
    accountId,
    ticket,
    symbol,
    side: input.kind === "cash" ? "" : input.kind,
    kind: cash ? "cash" : "close",
    closedAt,
    openedAt: null,
    lots,
    entry: null,
    exit: null,
    profit,
    commission,
    swap,
    fee,
    net: roundHalfAway(sum, 8),
    source: MANUAL_SOURCE,
    importedAt: now.toISOString(),
    note: "",
    strategy: "",
    emotion: "",
    risk: null,
    manual: true,
    ...(cash && isCashKind(input.cashKind) ? { cashKind: input.cashKind } : {}),
  };
}

function fieldHtml(name: string, label: string, attributes = ""): string {
  return `<label class="field"><span>${escapeHtml(label)}</span><input name="${name}" autocomplete="off" ${attributes}></label>`;
}

/** The entry form for the selected account; saving adds the operation through the commit. */
export function openManualEntry(): void {
  const accountId = getState().workspace.selectedAccount;
  const account = getState().workspace.accounts.find((a) => a.id === accountId);
  if (!account) {
    showToast(MSG_MANUAL_NO_ACCOUNT, "error");
    return;
  }
  const dialog = openDialog(`
<div class="eyebrow">SAISIE MANUELLE</div>
<h2>Saisir une opération</h2>
<p>${escapeHtml(account.name)} · montants en ${escapeHtml(account.currency)}, signés comme sur ton relevé (un coût est négatif).</p>
<form id="manual-form" novalidate>
  <div class="form-grid">
    <label class="field"><span>Opération</span>
      <select name="kind"><option value="buy">Achat clôturé</option><option value="sell">Vente clôturée</option><option value="cash">Dépôt ou retrait</option></select></label>
    <label class="field" id="manual-cash-kind" hidden><span>Nature du mouvement</span>
      <select name="cashKind"><option value="">Non précisée</option>${CASH_KINDS.map((k) => `<option value="${k}">${escapeHtml(cashKindLabel(k))}</option>`).join("")}</select></label>
    <label class="field"><span>Date et heure de clôture</span>${dateFieldHtml({ id: "manual-closed-at", name: "closedAt", label: "Date et heure de clôture", value: "", mode: "datetime", max: addDays(localToday(), 1) })}</label>
  </div>
  <div class="form-grid">
    ${fieldHtml("symbol", "Instrument", 'maxlength="40" placeholder="EURUSD"')}
    ${fieldHtml("lots", "Lots", 'inputmode="decimal" placeholder="0,10"')}
  </div>
  <div class="form-grid">
    ${fieldHtml("profit", "Profit", 'data-amount inputmode="decimal" placeholder="0"')}
    ${fieldHtml("commission", "Commission", 'data-amount inputmode="decimal" placeholder="0"')}
  </div>
  <div class="form-grid">
    ${fieldHtml("swap", "Swap", 'data-amount inputmode="decimal" placeholder="0"')}
    ${fieldHtml("fee", "Frais", 'data-amount inputmode="decimal" placeholder="0"')}
  </div>
  ${fieldHtml("ticket", "Ticket · facultatif", 'inputmode="numeric" maxlength="20"')}
  <div class="button-row"><button type="submit" class="button primary">Ajouter au journal</button></div>
</form>`);
  const form = dialog.querySelector<HTMLFormElement>("#manual-form");
  const kindChoice = form?.querySelector<HTMLSelectElement>('select[name="kind"]');
  const cashKindField = form?.querySelector<HTMLElement>("#manual-cash-kind");
  kindChoice?.addEventListener("change", () => {
    if (cashKindField) cashKindField.hidden = kindChoice.value !== "cash";
  });
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    const value = (name: keyof ManualInput): string =>
      (form.querySelector(`[name="${name}"]`) as HTMLInputElement | HTMLSelectElement | DateField | null)
        ?.value ?? "";
    // Enter in the date field submits before the field's own commit has run: read what it shows.
    const closedAtField = form.querySelector<DateField>("qel-date-field");
    if (closedAtField && !closedAtField.commitText()) return;
    const kind = value("kind");
    let trade: Trade;
    try {
      if (!getState().workspace.accounts.some((a) => a.id === accountId))
        throw new Error(MSG_MANUAL_NO_ACCOUNT);
      trade = manualTrade(
        {
          kind: kind === "sell" || kind === "cash" ? kind : "buy",
          closedAt: value("closedAt"),
          symbol: value("symbol"),
          lots: value("lots"),
          profit: value("profit"),
          commission: value("commission"),
          swap: value("swap"),
          fee: value("fee"),
          ticket: value("ticket"),
          cashKind: value("cashKind"),
        },
        accountId,
        new Set(getState().workspace.trades.map((t) => t.id)),
      );
    } catch (error) {
      showToast(errorMessage(error), "error");
      return;
    }
    dispatch(addManualTrade(trade)).then(
      () => {
        dialog.close();
        showToast("Opération ajoutée au journal.");
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
}
