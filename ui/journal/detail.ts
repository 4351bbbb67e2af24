// The trade detail: the operation's figures and the trader's own journal fields for it.
import {
  errorMessage,
  escapeHtml,
  formatAccountMoney,
  formatResult,
  openDialog,
  showToast,
} from "../shell/helpers";
import { galleryHtml, mountGallery } from "../media/gallery";
import { tradeOwner } from "../media/image-store";
import { cleanTags, usedTags } from "../store/edits";
import { dispatch, getState } from "../store/state";
import { EMOTIONS, type Trade } from "../store/workspace";
import { removeTrade, updateTrade } from "../store/workspace-edits";
import { shownInstrument } from "../trades/cash-kind";
import { riskAtStop } from "../trades/stop-risk";
import { positionLinesHtml } from "./detail-stops";
import { mountTradeChart } from "./detail-chart";
import { readRisk, riskFieldHtml } from "./risk";
import { reviewSectionHtml, wireReviewSection } from "../review/detail-section";
import { closeTimeLine } from "../trades/clock-state";

/** A text with its line breaks as a text area gives them back (every CR LF or lone CR as LF). */
function asTyped(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

/** The mood list: the five moods, and a restored mood outside them kept as it is. */
function emotionOptionsHtml(current: string): string {
  const values: string[] = ["", ...EMOTIONS];
  if (!values.includes(current)) values.push(current);
  return values
    .map(
      (e) => `<option value="${escapeHtml(e)}"${current === e ? " selected" : ""}>${escapeHtml(e)}</option>`,
    )
    .join("");
}

function tagChipsHtml(tags: readonly string[]): string {
  return tags
    .map(
      (tag, i) =>
        `<span class="tag">${escapeHtml(tag)}<button type="button" data-remove-tag="${i}" aria-label="Retirer le tag ${escapeHtml(tag)}">×</button></span>`,
    )
    .join("");
}

/**
 * The tag field: chips for the tags, and a line where Enter or a comma adds what was typed, with
 * suggestions from the tags already used on the account. Gives the tags to save (what is still
 * typed included).
 */
function wireTagField(dialog: HTMLDialogElement, initial: readonly string[]): () => string[] {
  let tags = cleanTags(initial);
  const list = dialog.querySelector<HTMLElement>("#tag-list");
  const input = dialog.querySelector<HTMLInputElement>("#tag-input");
  const draw = (): void => {
    if (list) list.innerHTML = tagChipsHtml(tags);
  };
  const addTyped = (): void => {
    if (!input) return;
    tags = cleanTags([...tags, ...input.value.split(",")]);
    input.value = "";
    draw();
  };
  input?.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === ",") {
      event.preventDefault();
      addTyped();
    }
  });
  input?.addEventListener("change", () => {
    // A suggestion picked from the list is added at once.
    if (input.value.trim() !== "" && usedSuggestion(dialog, input.value)) addTyped();
  });
  list?.addEventListener("click", (event) => {
    const button = (event.target as Element | null)?.closest<HTMLButtonElement>("button[data-remove-tag]");
    if (!button) return;
    tags = tags.filter((_, i) => String(i) !== button.dataset.removeTag);
    draw();
  });
  draw();
  return () => cleanTags([...tags, ...(input?.value.split(",") ?? [])]);
}

function usedSuggestion(dialog: HTMLDialogElement, value: string): boolean {
  return Array.from(dialog.querySelectorAll<HTMLOptionElement>("#tag-suggestions option")).some(
    (o) => o.value === value,
  );
}

function sourceLine(trade: Trade): string {
  const day = escapeHtml(trade.importedAt.slice(0, 10));
  return trade.manual === true ? `Saisie manuelle · ${day}` : `Import : ${escapeHtml(trade.source)} · ${day}`;
}

export function openTradeDetail(tradeId: string): void {
  const { workspace } = getState();
  const trade = workspace.trades.find((t) => t.id === tradeId);
  if (!trade) return;
  const emotionOptions = emotionOptionsHtml(trade.emotion);
  const suggestions = usedTags(workspace, trade.accountId)
    .map((tag) => `<option value="${escapeHtml(tag)}"></option>`)
    .join("");
  const costs = [trade.commission, trade.swap, trade.fee].map((v) => formatAccountMoney(v)).join(" / ");
  const currency = workspace.accounts.find((a) => a.id === trade.accountId)?.currency ?? "USD";
  const dialog = openDialog(`
<div class="eyebrow">JOURNAL PERSONNEL</div>
<h2>${escapeHtml(shownInstrument(trade))} <span class="muted">#${escapeHtml(trade.ticket)}</span></h2>
<p>${escapeHtml(closeTimeLine(trade))}</p>
<div class="result-lines">
  <div><span>Profit brut</span><strong>${escapeHtml(formatAccountMoney(trade.profit))}</strong></div>
  <div><span>Commission / swap / autres frais</span><strong>${escapeHtml(costs)}</strong></div>
  <div><span>Résultat net</span><strong>${escapeHtml(formatResult(trade.net, trade.risk))}</strong></div>
</div>
${positionLinesHtml(trade)}
<form id="note-form">
  <label class="field"><span>Stratégie / setup</span>
    <input name="strategy" maxlength="100" placeholder="Ex. Retest d’un niveau" autocomplete="off" value="${escapeHtml(trade.strategy)}"></label>
  <label class="field"><span>État d’esprit</span>
    <select name="emotion">${emotionOptions}</select></label>
  ${trade.kind === "close" ? riskFieldHtml(trade.risk, currency, riskAtStop(trade, currency)) : ""}
  <div class="field"><label for="tag-input">Tags</label>
    <div class="tag-list" id="tag-list"></div>
    <input id="tag-input" list="tag-suggestions" maxlength="200" autocomplete="off" placeholder="Ex. breakout, news — Entrée pour ajouter">
    <datalist id="tag-suggestions">${suggestions}</datalist></div>
  ${reviewSectionHtml(workspace, trade)}
  <label class="field"><span>Mon retour sur cette opération</span>
    <textarea name="note" rows="5" maxlength="10000" placeholder="Mon plan, mon exécution, ce que je veux améliorer…"></textarea></label>
  <div class="button-row"><button type="submit" class="button primary">Enregistrer ma note</button></div>
</form>
${galleryHtml()}
<div class="button-row" id="delete-zone"><button type="button" class="button compact" id="delete-trade">Supprimer cette opération</button></div>
<p class="footnote">${sourceLine(trade)}</p>`);
  // Set as a value, not as markup: a parser drops a line break that starts a text area's content.
  const noteArea = dialog.querySelector<HTMLTextAreaElement>('textarea[name="note"]');
  if (noteArea) noteArea.value = trade.note;
  const mood = dialog.querySelector<HTMLSelectElement>('select[name="emotion"]');
  if (mood) mood.value = trade.emotion;
  const readTags = wireTagField(dialog, trade.tags ?? []);
  const reviewed = wireReviewSection(dialog, workspace, trade);
  wireDelete(dialog, tradeId);
  mountGallery(dialog, tradeOwner(tradeId));
  mountTradeChart(dialog, trade);

  const form = dialog.querySelector<HTMLFormElement>("#note-form");
  form?.addEventListener("submit", (event) => {
    event.preventDefault();
    // Read from the controls themselves: the values exactly as typed, line breaks untouched.
    const field = (name: string) =>
      (form.elements.namedItem(name) as HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement | null)
        ?.value ?? "";
    const strategy = field("strategy");
    const emotion = field("emotion");
    // A text area gives line breaks back as LF: a note unchanged but for that keeps its own.
    const typedNote = field("note");
    const note = typedNote === asTyped(trade.note) ? trade.note : typedNote;
    const tags = readTags();
    let risk = trade.risk ?? null;
    try {
      if (form.elements.namedItem("risk")) risk = readRisk(field("risk"));
    } catch (error) {
      showToast(errorMessage(error), "error");
      return;
    }
    // Tags are written once there is one, or when the operation had some (an empty list then).
    const tagField = tags.length > 0 || trade.tags !== undefined ? { tags } : {};
    dispatch(reviewed(updateTrade(tradeId, { note, strategy, emotion, risk, ...tagField }))).then(
      () => {
        dialog.close();
        showToast("Note enregistrée sur cet appareil.");
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
}

/** "Supprimer cette opération", then a confirmation in place before anything is removed. */
function wireDelete(dialog: HTMLDialogElement, tradeId: string): void {
  const zone = dialog.querySelector<HTMLElement>("#delete-zone");
  zone?.querySelector("#delete-trade")?.addEventListener("click", () => {
    zone.innerHTML =
      "<p>Supprimer définitivement cette opération du journal ? Sa note et ses captures partent avec elle.</p>" +
      '<button type="button" class="button primary" id="confirm-delete-trade">Supprimer</button>' +
      '<button type="button" class="button" id="keep-trade">Garder</button>';
    zone.querySelector("#keep-trade")?.addEventListener("click", () => dialog.close());
    zone.querySelector("#confirm-delete-trade")?.addEventListener("click", () => {
      dispatch(removeTrade(tradeId)).then(
        () => {
          dialog.close();
          showToast("Opération supprimée.");
        },
        (error: unknown) => showToast(errorMessage(error), "error"),
      );
    });
  });
}
