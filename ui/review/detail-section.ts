// The trade detail's review section: the playbook the operation followed with its rules to tick,
// and the trader's mistakes to mark. Saved with the rest of the detail form, as one edit.
import "./review.css";
import { escapeHtml } from "../shell/helpers";
import { mistakesOf, playbooksOf, reviewOf } from "../store/review-record";
import { MISTAKE_MAX } from "../store/review-edits";
import type { Edit, State } from "../store/state";
import type { Trade, Workspace } from "../store/workspace";

function checkHtml(name: string, value: string, checked: boolean): string {
  return `<label class="check"><input type="checkbox" name="${name}" value="${escapeHtml(value)}"${
    checked ? " checked" : ""
  }><span>${escapeHtml(value)}</span></label>`;
}

function rulesHtml(workspace: Workspace, playbook: string, ticked: readonly string[]): string {
  const found = playbooksOf(workspace).find((p) => p.name === playbook);
  if (!found) return "";
  if (found.rules.length === 0) return '<p class="muted small">Ce playbook n’a pas encore de règle.</p>';
  return `<p class="small muted">Coche les règles que tu as suivies :</p>${found.rules
    .map((rule) => checkHtml("rule", rule, ticked.includes(rule)))
    .join("")}`;
}

/** The section's markup, for the detail form. */
export function reviewSectionHtml(workspace: Workspace, trade: Trade): string {
  if (trade.kind === "cash") return "";
  const review = reviewOf(trade);
  const playbooks = playbooksOf(workspace);
  const names = playbooks.map((p) => p.name);
  // A link to a playbook since deleted elsewhere (a restored backup) is still shown.
  if (review.playbook !== "" && !names.includes(review.playbook)) names.push(review.playbook);
  const options = ["", ...names]
    .map(
      (n) =>
        `<option value="${escapeHtml(n)}"${n === review.playbook ? " selected" : ""}>${escapeHtml(
          n === "" ? "Aucun playbook" : n,
        )}</option>`,
    )
    .join("");
  const mistakes = mistakesOf(workspace);
  for (const m of review.mistakes) if (!mistakes.includes(m)) mistakes.push(m);
  const hint =
    playbooks.length === 0
      ? '<small class="muted">Crée tes playbooks depuis « Playbooks & erreurs » dans le journal.</small>'
      : "";
  return `<fieldset class="review-section" id="review-section">
  <legend>Playbook et erreurs</legend>
  <label class="field"><span>Playbook</span><select name="playbook" id="review-playbook">${options}</select>${hint}</label>
  <div class="review-rules" id="review-rules">${rulesHtml(workspace, review.playbook, review.rulesFollowed)}</div>
  <div class="field"><span id="review-mistakes-label">Erreurs</span>
    <div class="review-mistakes" id="review-mistakes" role="group" aria-labelledby="review-mistakes-label">${mistakes
      .map((m) => checkHtml("mistake", m, review.mistakes.includes(m)))
      .join("")}</div>
    <div class="inline-add"><input id="new-mistake" maxlength="${MISTAKE_MAX}" autocomplete="off" aria-label="Nouvelle erreur" placeholder="Autre erreur — Entrée pour l’ajouter">
    <button type="button" class="button compact" id="add-mistake">Ajouter</button></div></div>
</fieldset>`;
}

function checkedValues(root: ParentNode, name: string): string[] {
  return Array.from(root.querySelectorAll<HTMLInputElement>(`input[name="${name}"]`))
    .filter((box) => box.checked)
    .map((box) => box.value);
}

/**
 * Wires the section: choosing a playbook shows its rules; a mistake typed is added to the list,
 * ticked. Gives the function that wraps the detail's edit so that the review fields (and the
 * mistakes new to the trader's list) are stored with it.
 */
export function wireReviewSection(
  dialog: HTMLElement,
  workspace: Workspace,
  trade: Trade,
): (edit: Edit) => Edit {
  const section = dialog.querySelector<HTMLElement>("#review-section");
  if (!section) return (edit) => edit;
  const stored = reviewOf(trade);
  const select = section.querySelector<HTMLSelectElement>("#review-playbook");
  const rules = section.querySelector<HTMLElement>("#review-rules");
  // Set on the control as well as in markup: some engines pick another option than the marked one.
  if (select) select.value = stored.playbook;
  select?.addEventListener("change", () => {
    if (!rules) return;
    const ticked = select.value === stored.playbook ? stored.rulesFollowed : [];
    rules.innerHTML = rulesHtml(workspace, select.value, ticked);
  });
  const box = section.querySelector<HTMLElement>("#review-mistakes");
  const input = section.querySelector<HTMLInputElement>("#new-mistake");
  const addTyped = (): void => {
    if (!input || !box) return;
    const name = input.value.trim().replace(/\s+/g, " ").slice(0, MISTAKE_MAX);
    input.value = "";
    if (name === "") return;
    const existing = Array.from(box.querySelectorAll<HTMLInputElement>('input[name="mistake"]')).find(
      (b) => b.value.toLocaleLowerCase("fr-FR") === name.toLocaleLowerCase("fr-FR"),
    );
    if (existing) existing.checked = true;
    else box.insertAdjacentHTML("beforeend", checkHtml("mistake", name, true));
  };
  input?.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      addTyped();
    }
  });
  section.querySelector("#add-mistake")?.addEventListener("click", addTyped);

  return (edit) => {
    // Read at the moment of saving; what is still typed counts as added.
    addTyped();
    const playbook = select?.value ?? "";
    const rulesFollowed = playbook === "" ? [] : checkedValues(section, "rule");
    const mistakes = checkedValues(section, "mistake");
    const had = (key: string) => Object.hasOwn(trade, key);
    const fields: Partial<Trade> = {};
    // Written once set, or to clear what the operation carried.
    if (playbook !== "" || had("playbook")) fields.playbook = playbook;
    if (rulesFollowed.length > 0 || had("rulesFollowed")) fields.rulesFollowed = rulesFollowed;
    if (mistakes.length > 0 || had("mistakes")) fields.mistakes = mistakes;
    return { name: edit.name, apply: (state) => withReview(edit.apply(state), trade.id, fields, mistakes) };
  };
}

/** The state with the operation's review fields set and its mistakes new to the list added to it. */
function withReview(
  state: State,
  tradeId: string,
  fields: Partial<Trade>,
  mistakes: readonly string[],
): State {
  const { workspace } = state;
  if (!workspace.trades.some((t) => t.id === tradeId)) return state;
  const list = mistakesOf(workspace);
  const newOnes = mistakes.filter((m) => !list.includes(m));
  const next: Workspace = {
    ...workspace,
    trades: workspace.trades.map((t) => (t.id === tradeId ? { ...t, ...fields } : t)),
  };
  if (newOnes.length > 0) next.mistakes = [...list, ...newOnes];
  return { ...state, workspace: next };
}
