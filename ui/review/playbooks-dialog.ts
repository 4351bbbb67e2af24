// "Playbooks & erreurs": the trader's playbooks with their rules (create, rename, edit the rules,
// delete after a confirmation), the one-step turning of typed strategies into playbooks, and the
// list of mistakes. Each action dispatches its named edit, then the dialog is drawn again.
import "./review.css";
import { countLabel, errorMessage, escapeHtml, openDialog, showToast } from "../shell/helpers";
import { mistakesOf, playbooksOf, reviewOf } from "../store/review-record";
import {
  MISTAKE_MAX,
  PLAYBOOK_NAME_MAX,
  RULE_MAX,
  addMistake,
  convertStrategies,
  createPlaybook,
  deletePlaybook,
  planStrategyConversion,
  removeMistake,
  renameMistake,
  updatePlaybook,
} from "../store/review-edits";
import { type Edit, dispatch, getState } from "../store/state";
import type { Workspace } from "../store/workspace";

/** What the dialog shows besides the lists: the playbook being edited ("" for a new one). */
interface Shown {
  editing: string | null;
  confirming: { kind: "playbook" | "mistake"; name: string } | null;
}

function linkedCount(workspace: Workspace, name: string): number {
  let n = 0;
  for (const t of workspace.trades) if (reviewOf(t).playbook === name) n++;
  return n;
}

function mistakeCount(workspace: Workspace, name: string): number {
  let n = 0;
  for (const t of workspace.trades) if (reviewOf(t).mistakes.includes(name)) n++;
  return n;
}

function playbookFormHtml(name: string, rules: readonly string[]): string {
  return `<form id="playbook-form" class="review-form">
  <label class="field"><span>Nom du playbook</span>
    <input name="name" maxlength="${PLAYBOOK_NAME_MAX}" autocomplete="off" required placeholder="Ex. Cassure de range" value="${escapeHtml(name)}"></label>
  <label class="field"><span>Règles · une par ligne</span>
    <textarea name="rules" rows="5" placeholder="Ex. Tendance H1 dans mon sens&#10;Stop sous le dernier creux&#10;Risque de 1 % au plus"></textarea>
    <small class="muted">Des phrases courtes (${RULE_MAX} caractères au plus), à cocher sur chaque opération.</small></label>
  <div class="button-row"><button type="submit" class="button primary">Enregistrer le playbook</button>
  <button type="button" class="button" id="cancel-playbook">Annuler</button></div>
</form>`;
}

function confirmHtml(text: string): string {
  return `<div class="notice warning" id="review-confirm"><p>${escapeHtml(text)}</p>
<div class="button-row"><button type="button" class="button primary" id="confirm-remove">Supprimer</button>
<button type="button" class="button" id="keep">Garder</button></div></div>`;
}

function playbooksHtml(workspace: Workspace, shown: Shown): string {
  const list = playbooksOf(workspace);
  const rows = list
    .map((p) => {
      const linked = linkedCount(workspace, p.name);
      const confirming = shown.confirming?.kind === "playbook" && shown.confirming.name === p.name;
      const rules = p.rules.length
        ? `<ul class="rule-list">${p.rules.map((r) => `<li>${escapeHtml(r)}</li>`).join("")}</ul>`
        : '<p class="muted small">Aucune règle pour l’instant.</p>';
      return `<li class="review-item"><div class="review-item-head"><strong>${escapeHtml(p.name)}</strong>
<span class="muted small">${escapeHtml(countLabel(p.rules.length, "règle", "règles"))} · ${escapeHtml(
        countLabel(linked, "opération liée", "opérations liées"),
      )}</span>
<span class="review-item-tools"><button type="button" class="button compact" data-edit-playbook="${escapeHtml(p.name)}">Modifier</button>
<button type="button" class="button compact" data-remove-playbook="${escapeHtml(p.name)}">Supprimer</button></span></div>${rules}${
        confirming
          ? confirmHtml(
              `Supprimer le playbook « ${p.name} » ? ${
                linked > 0
                  ? `${countLabel(linked, "opération perd", "opérations perdent")} ce lien et ses règles cochées ; leur stratégie reste.`
                  : "Aucune opération n’y est liée."
              }`,
            )
          : ""
      }</li>`;
    })
    .join("");
  const editing = shown.editing;
  const form =
    editing === null
      ? '<div class="button-row"><button type="button" class="button primary" id="new-playbook">Nouveau playbook</button></div>'
      : playbookFormHtml(editing, list.find((p) => p.name === editing)?.rules ?? []);
  const plan = planStrategyConversion(workspace);
  const conversion =
    plan.linked > 0
      ? `<div class="notice"><p>${escapeHtml(
          `${countLabel(plan.linked, "opération porte", "opérations portent")} une stratégie tapée sans playbook${
            plan.created.length > 0
              ? ` : ${countLabel(plan.created.length, "playbook serait créé", "playbooks seraient créés")} (un par stratégie).`
              : "."
          }`,
        )}</p><button type="button" class="button" id="convert-strategies">Transformer mes stratégies en playbooks</button></div>`
      : "";
  return `<section class="review-block"><h3>Playbooks</h3>
<p class="muted">Un playbook décrit un setup et ses règles. Relie chaque opération à son playbook dans son détail, puis coche les règles suivies.</p>
${list.length ? `<ul class="review-list">${rows}</ul>` : '<p class="muted">Aucun playbook pour l’instant.</p>'}
${form}${conversion}</section>`;
}

function mistakesHtml(workspace: Workspace, shown: Shown): string {
  const rows = mistakesOf(workspace)
    .map((m, i) => {
      const count = mistakeCount(workspace, m);
      const confirming = shown.confirming?.kind === "mistake" && shown.confirming.name === m;
      return `<li class="review-item"><div class="review-item-head">
<input class="mistake-name" data-mistake="${escapeHtml(m)}" maxlength="${MISTAKE_MAX}" value="${escapeHtml(m)}" aria-label="Nom de l’erreur ${i + 1}">
<span class="muted small">${escapeHtml(countLabel(count, "opération", "opérations"))}</span>
<span class="review-item-tools"><button type="button" class="button compact" data-rename-mistake="${escapeHtml(m)}">Renommer</button>
<button type="button" class="button compact" data-remove-mistake="${escapeHtml(m)}">Retirer</button></span></div>${
        confirming
          ? confirmHtml(
              `Retirer « ${m} » de ta liste ? ${count > 0 ? `Elle sera retirée de ${countLabel(count, "opération", "opérations")}.` : ""}`.trim(),
            )
          : ""
      }</li>`;
    })
    .join("");
  return `<section class="review-block"><h3>Erreurs</h3>
<p class="muted">Ta liste d’erreurs, à marquer sur chaque opération. Mes résultats montre ce que chacune t’a coûté.</p>
<ul class="review-list">${rows}</ul>
<form id="mistake-form" class="inline-add"><input name="mistake" maxlength="${MISTAKE_MAX}" autocomplete="off" aria-label="Nouvelle erreur" placeholder="Ex. Trade sans stop">
<button type="submit" class="button compact">Ajouter à ma liste</button></form></section>`;
}

export function openPlaybooks(): void {
  const shown: Shown = { editing: null, confirming: null };
  const dialog = openDialog(
    `<div class="eyebrow">MES HABITUDES</div><h2>Playbooks et erreurs</h2><div id="review-body"></div>`,
  );
  const body = dialog.querySelector<HTMLElement>("#review-body");
  if (!body) return;

  const run = (edit: Edit, done: string, focus = ""): void => {
    dispatch(edit).then(
      () => {
        shown.editing = null;
        shown.confirming = null;
        draw(focus);
        showToast(done);
      },
      (error: unknown) => showToast(errorMessage(error), "error"),
    );
  };

  function draw(focus = ""): void {
    if (!body) return;
    const { workspace } = getState();
    body.innerHTML = playbooksHtml(workspace, shown) + mistakesHtml(workspace, shown);
    const rulesArea = body.querySelector<HTMLTextAreaElement>('#playbook-form textarea[name="rules"]');
    if (rulesArea && shown.editing !== null)
      rulesArea.value = (playbooksOf(workspace).find((p) => p.name === shown.editing)?.rules ?? []).join(
        "\n",
      );
    wire();
    const target = focus ? body.querySelector<HTMLElement>(focus) : null;
    target?.focus();
  }

  function wire(): void {
    if (!body) return;
    const on = (selector: string, handler: (el: HTMLElement) => void): void => {
      for (const el of body.querySelectorAll<HTMLElement>(selector))
        el.addEventListener("click", () => handler(el));
    };
    on("#new-playbook", () => {
      shown.editing = "";
      draw('#playbook-form input[name="name"]');
    });
    on("[data-edit-playbook]", (el) => {
      shown.editing = el.dataset.editPlaybook ?? "";
      draw('#playbook-form input[name="name"]');
    });
    on("#cancel-playbook", () => {
      shown.editing = null;
      draw("#new-playbook");
    });
    on("[data-remove-playbook]", (el) => {
      shown.confirming = { kind: "playbook", name: el.dataset.removePlaybook ?? "" };
      draw("#confirm-remove");
    });
    on("[data-remove-mistake]", (el) => {
      shown.confirming = { kind: "mistake", name: el.dataset.removeMistake ?? "" };
      draw("#confirm-remove");
    });
    on("#keep", () => {
      shown.confirming = null;
      draw();
    });
    on("#confirm-remove", () => {
      const c = shown.confirming;
      if (!c) return;
      if (c.kind === "playbook") run(deletePlaybook(c.name), "Playbook supprimé.");
      else run(removeMistake(c.name), "Erreur retirée de ta liste.");
    });
    on("[data-rename-mistake]", (el) => {
      const current = el.dataset.renameMistake ?? "";
      const input = Array.from(body.querySelectorAll<HTMLInputElement>("input[data-mistake]")).find(
        (i) => i.dataset.mistake === current,
      );
      if (input && input.value.trim() !== current)
        run(renameMistake(current, input.value), "Erreur renommée.");
    });
    // Enter in a mistake's name renames it, as its button does.
    for (const input of body.querySelectorAll<HTMLInputElement>("input[data-mistake]")) {
      input.addEventListener("keydown", (event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        body
          .querySelector<HTMLElement>(`[data-rename-mistake="${CSS.escape(input.dataset.mistake ?? "")}"]`)
          ?.click();
      });
    }
    on("#convert-strategies", () => {
      const plan = planStrategyConversion(getState().workspace);
      run(
        convertStrategies(),
        `${countLabel(plan.created.length, "playbook créé", "playbooks créés")}, ${countLabel(
          plan.linked,
          "opération liée",
          "opérations liées",
        )}.`,
      );
    });
    const form = body.querySelector<HTMLFormElement>("#playbook-form");
    form?.addEventListener("submit", (event) => {
      event.preventDefault();
      const name = (form.elements.namedItem("name") as HTMLInputElement).value;
      const rules = (form.elements.namedItem("rules") as HTMLTextAreaElement).value.split("\n");
      const editing = shown.editing ?? "";
      run(
        editing === "" ? createPlaybook(name, rules) : updatePlaybook(editing, name, rules),
        editing === "" ? "Playbook créé." : "Playbook enregistré.",
        "#new-playbook",
      );
    });
    const mistakeForm = body.querySelector<HTMLFormElement>("#mistake-form");
    mistakeForm?.addEventListener("submit", (event) => {
      event.preventDefault();
      const input = mistakeForm.elements.namedItem("mistake") as HTMLInputElement;
      run(addMistake(input.value), "Erreur ajoutée à ta liste.", '#mistake-form input[name="mistake"]');
    });
  }

  draw();
}
