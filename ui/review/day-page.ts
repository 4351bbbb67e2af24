// "Journal du jour": one page per day, the plan written before the session and the review after
// it, the day's mood and tags, beside the day's operations, its screenshots and the limits it broke.
import "./review.css";
import { countLabel, errorMessage, escapeHtml, formatMoney, openDialog, showToast } from "../shell/helpers";
import { spokenDate } from "../shell/date-text";
import { DAY_MOODS, DAY_TAG_SUGGESTIONS, dayPageOf } from "../store/review-record";
import { DAY_TEXT_MAX, saveDayPage } from "../store/review-edits";
import { dispatch, getState } from "../store/state";
import type { Account, Trade } from "../store/workspace";
import { accountStanding } from "./standing";
import { galleryHtml, mountGallery } from "../media/gallery";
import { dayOwner } from "../media/image-store";
import { breachSentence } from "./limit-text";

export interface DayPageOptions {
  /** The accounts whose operations are shown beside the page (the scope on screen). */
  accounts: readonly Account[];
  /** Shows the day in the journal; absent where the journal is the view shown. */
  showInJournal?: (day: string) => void;
}

function checkHtml(value: string, checked: boolean): string {
  return `<label class="check"><input type="checkbox" name="day-tag" value="${escapeHtml(value)}"${
    checked ? " checked" : ""
  }><span>${escapeHtml(value)}</span></label>`;
}

function operationsHtml(day: string, accounts: readonly Account[], trades: readonly Trade[]): string {
  const currency = new Map(accounts.map((a) => [a.id, a.currency]));
  const ops = trades
    .filter((t) => currency.has(t.accountId) && t.closedAt.startsWith(day))
    .sort((a, b) => (a.closedAt < b.closedAt ? -1 : a.closedAt > b.closedAt ? 1 : 0));
  if (ops.length === 0) return '<p class="muted">Aucune opération ce jour-là.</p>';
  let net = 0;
  const rows = ops
    .map((t) => {
      if (t.kind !== "cash") net += t.net;
      const money = formatMoney(t.net, currency.get(t.accountId));
      const cls = t.kind === "cash" ? "" : t.net < 0 ? "negative" : t.net > 0 ? "positive" : "";
      const what =
        t.kind === "cash" ? "Fonds" : t.kind === "entry" ? "Entrée" : t.side === "buy" ? "Achat" : "Vente";
      return `<tr><td class="mono">${escapeHtml(t.closedAt.slice(11, 16))}</td><td><strong>${escapeHtml(t.symbol)}</strong></td><td>${what}</td><td class="numeric ${cls}">${escapeHtml(money)}</td></tr>`;
    })
    .join("");
  const shownCurrency = accounts[0]?.currency ?? "EUR";
  return `<div class="table-wrap"><table class="day-operations"><thead><tr><th>Heure</th><th>Instrument</th><th>Opération</th><th class="numeric">Net</th></tr></thead><tbody>${rows}</tbody></table></div>
<p class="day-total">Net du jour (hors dépôts) : <strong class="${net < 0 ? "negative" : "positive"}">${escapeHtml(
    formatMoney(Math.round(net * 1e8) / 1e8, shownCurrency),
  )}</strong> · ${escapeHtml(countLabel(ops.length, "ligne", "lignes"))}</p>`;
}

function breachesHtml(day: string, accounts: readonly Account[]): string {
  const lines: string[] = [];
  for (const account of accounts) {
    const found = accountStanding(account.id)?.brokenDays.find((d) => d.day === day);
    if (!found) continue;
    lines.push(`<p>${escapeHtml(`${account.name} : ${breachSentence(found.breaches)} ce jour-là.`)}</p>`);
  }
  return lines.length ? `<div class="notice warning">${lines.join("")}</div>` : "";
}

export function openDayPage(day: string, options: DayPageOptions): void {
  const { workspace } = getState();
  const page = dayPageOf(workspace, day) ?? { plan: "", review: "", mood: "", tags: [] };
  const moods: string[] = ["", ...DAY_MOODS];
  if (!moods.includes(page.mood)) moods.push(page.mood);
  const tags = [...DAY_TAG_SUGGESTIONS];
  for (const t of page.tags)
    if (!tags.some((s) => s.toLocaleLowerCase("fr-FR") === t.toLocaleLowerCase("fr-FR"))) tags.push(t);
  const journalButton = options.showInJournal
    ? '<button type="button" class="button compact" id="day-in-journal">Voir dans le journal</button>'
    : "";
  const dialog = openDialog(`
<div class="eyebrow">JOURNAL DU JOUR</div>
<h2>${escapeHtml(spokenDate(day))}</h2>
<div class="day-page">
<form id="day-form" class="day-form">
  <label class="field"><span>Mon plan avant la séance</span>
    <textarea name="plan" rows="4" maxlength="${DAY_TEXT_MAX}" placeholder="Marchés suivis, niveaux, annonces, ce que je m’autorise…"></textarea></label>
  <label class="field"><span>Mon bilan après la séance</span>
    <textarea name="review" rows="4" maxlength="${DAY_TEXT_MAX}" placeholder="Ce qui a marché, ce que je change demain…"></textarea></label>
  <label class="field"><span>Humeur de la journée</span>
    <select name="mood">${moods.map((m) => `<option value="${escapeHtml(m)}">${escapeHtml(m === "" ? "Non renseignée" : m)}</option>`).join("")}</select></label>
  <div class="field"><span id="day-tags-label">Tags de la journée</span>
    <div class="day-tags" id="day-tags" role="group" aria-labelledby="day-tags-label">${tags
      .map((t) =>
        checkHtml(
          t,
          page.tags.some((p) => p.toLocaleLowerCase("fr-FR") === t.toLocaleLowerCase("fr-FR")),
        ),
      )
      .join("")}</div>
    <div class="inline-add"><input id="new-day-tag" maxlength="40" autocomplete="off" aria-label="Nouveau tag de la journée" placeholder="Autre tag — Entrée pour l’ajouter">
    <button type="button" class="button compact" id="add-day-tag">Ajouter</button></div></div>
  <div class="button-row"><button type="submit" class="button primary">Enregistrer la journée</button></div>
</form>
<section class="day-side"><div class="panel-head"><h3>Opérations du jour</h3>${journalButton}</div>
${breachesHtml(day, options.accounts)}${operationsHtml(day, options.accounts, workspace.trades)}
${galleryHtml()}</section>
</div>`);
  // The day's screenshots are stored as they come, apart from the page's text.
  mountGallery(dialog, dayOwner(day));
  const form = dialog.querySelector<HTMLFormElement>("#day-form");
  if (!form) return;
  const text = (name: string) => form.elements.namedItem(name) as HTMLTextAreaElement | HTMLSelectElement;
  // Values set on the controls, not in markup: a leading line break of a text area survives.
  text("plan").value = page.plan;
  text("review").value = page.review;
  text("mood").value = page.mood;
  const box = dialog.querySelector<HTMLElement>("#day-tags");
  const input = dialog.querySelector<HTMLInputElement>("#new-day-tag");
  const addTyped = (): void => {
    if (!box || !input) return;
    const tag = input.value.trim().replace(/\s+/g, " ");
    input.value = "";
    if (tag === "") return;
    const existing = Array.from(box.querySelectorAll<HTMLInputElement>("input")).find(
      (b) => b.value.toLocaleLowerCase("fr-FR") === tag.toLocaleLowerCase("fr-FR"),
    );
    if (existing) existing.checked = true;
    else box.insertAdjacentHTML("beforeend", checkHtml(tag, true));
  };
  input?.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      addTyped();
    }
  });
  dialog.querySelector("#add-day-tag")?.addEventListener("click", addTyped);
  dialog.querySelector("#day-in-journal")?.addEventListener("click", () => {
    dialog.close();
    options.showInJournal?.(day);
  });
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    addTyped();
    const chosen = Array.from(box?.querySelectorAll<HTMLInputElement>("input:checked") ?? []).map(
      (b) => b.value,
    );
    const edit = saveDayPage(day, {
      plan: text("plan").value,
      review: text("review").value,
      mood: text("mood").value,
      tags: chosen,
    });
    dispatch(edit).then(
      () => {
        dialog.close();
        showToast("Journée enregistrée sur cet appareil.");
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  });
  text("plan").focus();
}
