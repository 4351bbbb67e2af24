// "Associer à une opération": saves the calculator's estimated loss at the stop as the planned
// risk ("Risque prévu") of one of the selected account's closed operations.
import { errorMessage, escapeHtml, formatMoney, openDialog, showToast } from "../shell/helpers";
import { dispatch, getState } from "../store/state";
import type { Trade } from "../store/workspace";
import { updateTrade } from "../store/workspace-edits";

export const LINK_CHOICES_CAP = 200;

/** The first word of the calculator's symbol field ("EURUSD · exemple USD" → "eurusd"). */
function symbolKey(text: string): string {
  return (
    text
      .trim()
      .split(/[\s·]+/u)[0]
      ?.toLowerCase() ?? ""
  );
}

/**
 * The account's closes offered in the list: those of the calculator's instrument first, then the
 * others, each group latest first; at most `cap`.
 */
export function linkCandidates(
  trades: readonly Trade[],
  accountId: string,
  symbol: string,
  cap = LINK_CHOICES_CAP,
): Trade[] {
  const key = symbolKey(symbol);
  const closes = trades.filter((t) => t.accountId === accountId && t.kind === "close");
  const latestFirst = (a: Trade, b: Trade) =>
    a.closedAt === b.closedAt ? 0 : a.closedAt < b.closedAt ? 1 : -1;
  const same = key === "" ? [] : closes.filter((t) => t.symbol.toLowerCase() === key).sort(latestFirst);
  const others = closes.filter((t) => key === "" || t.symbol.toLowerCase() !== key).sort(latestFirst);
  return [...same, ...others].slice(0, cap);
}

/** The planned risk saved for an estimated loss: in cents, as amounts are shown. */
export function riskAmount(estimatedLoss: number): number {
  return Math.round(estimatedLoss * 100) / 100;
}

export function openLinkDialog(estimatedLoss: number, symbol: string): void {
  const { selectedAccount, accounts, trades } = getState().workspace;
  const account = accounts.find((a) => a.id === selectedAccount);
  const risk = riskAmount(estimatedLoss);
  if (!account) {
    showToast("Choisis d’abord un compte dans le journal.", "error");
    return;
  }
  const money = (v: unknown) => formatMoney(v, account.currency);
  const choices = linkCandidates(trades, account.id, symbol);
  if (choices.length === 0) {
    showToast("Ce compte n’a pas encore d’opération clôturée à associer.", "error");
    return;
  }
  const options = choices
    .map((t) => {
      const side = t.side === "buy" ? "Achat" : t.side === "sell" ? "Vente" : "";
      const current = typeof t.risk === "number" ? ` · risque ${money(t.risk)}` : "";
      const label = `${t.closedAt.replace("T", " ")} · ${t.symbol} ${side} · #${t.ticket} · ${money(t.net)}${current}`;
      return `<option value="${escapeHtml(t.id)}">${escapeHtml(label)}</option>`;
    })
    .join("");
  const dialog = openDialog(`
<div class="eyebrow">RISQUE PRÉVU</div>
<h2>Associer à une opération</h2>
<p>La perte estimée au stop, <strong>${escapeHtml(money(risk))}</strong>, devient le risque prévu de l’opération choisie. Elle sert aux multiples de R dans Mes résultats.</p>
<form id="link-form">
  <label class="field"><span>Opération clôturée de ${escapeHtml(account.name)}</span>
    <select name="trade" id="link-trade">${options}</select></label>
  <p class="muted">Les ${LINK_CHOICES_CAP} clôtures les plus récentes au plus, celles de l’instrument saisi en premier. Un risque déjà saisi est remplacé.</p>
  <div class="button-row"><button type="submit" class="button primary" id="link-confirm">Enregistrer le risque prévu</button></div>
</form>`);
  const form = dialog.querySelector<HTMLFormElement>("#link-form");
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    const id = (form.elements.namedItem("trade") as HTMLSelectElement | null)?.value ?? "";
    const chosen = getState().workspace.trades.find((t) => t.id === id);
    if (!chosen) return;
    dispatch(updateTrade(id, { risk })).then(
      () => {
        dialog.close();
        showToast(`Risque prévu enregistré sur l’opération #${chosen.ticket}.`);
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
}
