// The trade detail: the operation's figures and the trader's own journal fields for it.
import {
  errorMessage,
  escapeHtml,
  formatAccountMoney,
  openDialog,
  showToast,
} from "../shell/helpers";
import { EMOTIONS, commitWorkspace, currentWorkspace } from "../store/workspace";
import { readRisk, riskFieldHtml } from "./risk";

export function openTradeDetail(tradeId: string): void {
  const trade = currentWorkspace.trades.find((t) => t.id === tradeId);
  if (!trade) return;
  const emotionOptions = ["", ...EMOTIONS]
    .map((e) => `<option value="${escapeHtml(e)}"${trade.emotion === e ? " selected" : ""}>${escapeHtml(e)}</option>`)
    .join("");
  const costs = [trade.commission, trade.swap, trade.fee].map((v) => formatAccountMoney(v)).join(" / ");
  const dialog = openDialog(`
<div class="eyebrow">JOURNAL PERSONNEL</div>
<h2>${escapeHtml(trade.symbol)} <span class="muted">#${escapeHtml(trade.ticket)}</span></h2>
<p>${escapeHtml(trade.closedAt.replace("T", " "))} · heure du rapport</p>
<div class="result-lines">
  <div><span>Profit brut</span><strong>${escapeHtml(formatAccountMoney(trade.profit))}</strong></div>
  <div><span>Commission / swap / autres frais</span><strong>${escapeHtml(costs)}</strong></div>
  <div><span>Résultat net</span><strong>${escapeHtml(formatAccountMoney(trade.net))}</strong></div>
</div>
<form id="note-form">
  <label class="field"><span>Stratégie / setup</span>
    <input name="strategy" maxlength="100" placeholder="Ex. Retest d’un niveau" autocomplete="off" value="${escapeHtml(trade.strategy)}"></label>
  <label class="field"><span>État d’esprit</span>
    <select name="emotion">${emotionOptions}</select></label>
  ${trade.kind === "close" ? riskFieldHtml(trade.risk, currentWorkspace.accounts.find((a) => a.id === trade.accountId)?.currency ?? "USD") : ""}
  <label class="field"><span>Mon retour sur cette opération</span>
    <textarea name="note" rows="5" maxlength="10000" placeholder="Mon plan, mon exécution, ce que je veux améliorer…">${escapeHtml(trade.note)}</textarea></label>
  <div class="button-row"><button type="submit" class="button primary">Enregistrer ma note</button></div>
</form>
<p class="footnote">Import : ${escapeHtml(trade.source)} · ${escapeHtml(trade.importedAt.slice(0, 10))}</p>`);

  const form = dialog.querySelector<HTMLFormElement>("#note-form");
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    // Read from the controls themselves: the values exactly as typed, line breaks untouched.
    const field = (name: string) =>
      (form.elements.namedItem(name) as HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement | null)?.value ?? "";
    const strategy = field("strategy");
    const emotion = field("emotion");
    const note = field("note");
    let risk = trade.risk ?? null;
    try {
      if (form.elements.namedItem("risk")) risk = readRisk(field("risk"));
    } catch (error) {
      showToast(errorMessage(error), "error");
      return;
    }
    // A new workspace value: the edited trade is a copy, every other record is shared unchanged.
    const trades = currentWorkspace.trades.map((t) => (t.id === tradeId ? { ...t, note, strategy, emotion, risk } : t));
    commitWorkspace({ ...currentWorkspace, trades }).then(
      () => {
        dialog.close();
        showToast("Note enregistrée sur cet appareil.");
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
}
