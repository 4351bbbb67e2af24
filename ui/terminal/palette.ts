// The command palette of the terminal: Command+K or Control+K opens it, the field filters routes,
// actions and catalogue symbols, the arrows move the selection and Enter runs it.
import { escapeHtml, foldText, showToast } from "../shell/helpers";
import { symbolCatalogue } from "./catalogue";
import { paletteShortcut } from "./topbar";

export const SELECT_SYMBOL_EVENT = "qel:select-symbol";
export const MAX_ITEMS = 30;
export const SYMBOL_MATCHES = 3;

export interface PaletteRoute {
  id: string;
  label: string;
  description: string;
  group: string;
}

export interface PaletteItem {
  id: string;
  label: string;
  hint: string;
  group: string;
  run(): void;
}

export interface CommandPalette {
  el: HTMLElement;
  open(): void;
  close(): void;
  isOpen(): boolean;
  /** Removes the overlay and releases the window keyboard listener. */
  destroy(): void;
}

function setFragment(id: string): void {
  window.location.hash = `#${id}`;
}

/** The items of the source, in order: routes, then the three actions. */
export function paletteSource(
  routes: readonly PaletteRoute[],
  onNavigate: (id: string) => void,
): PaletteItem[] {
  const items: PaletteItem[] = routes.map((route) => ({
    id: `route:${route.id}`,
    label: route.label,
    hint: route.description,
    group: route.group,
    run: () => {
      setFragment(route.id);
      onNavigate(route.id);
    },
  }));
  items.push(
    {
      id: "action:calc",
      label: "Ouvrir le calculateur de lot",
      hint: "Raccourci",
      group: "Actions",
      run: () => setFragment("calculator"),
    },
    {
      id: "action:journal",
      label: "Importer un rapport",
      hint: "MT4 / MT5 / CSV",
      group: "Actions",
      run: () => setFragment("journal"),
    },
    {
      id: "action:cmd",
      label: "Afficher les raccourcis clavier",
      hint: "?",
      group: "Aide",
      run: () => showToast(`Raccourcis : ${paletteShortcut()} palette · clic symbole = sélection`, "info"),
    },
  );
  return items;
}

const groupName = (item: PaletteItem): string => item.group || "Commandes";

/**
 * The items shown for a query (accents and case aside), in displayed order: matching source items, then up to three
 * matching symbols, at most 30 in all, gathered under their groups in order of first appearance.
 */
export function filterItems(source: readonly PaletteItem[], rawQuery: string): PaletteItem[] {
  // Accents and case aside: "resul" finds "Mes résultats".
  const query = foldText(rawQuery.trim());
  let items: PaletteItem[] = [...source];
  if (query !== "") {
    items = items.filter((item) =>
      [item.label, item.hint, groupName(item)].some((text) => foldText(text).includes(query)),
    );
    const symbols = symbolCatalogue
      .filter((s) => foldText(s.id).includes(query) || foldText(s.name).includes(query))
      .slice(0, SYMBOL_MATCHES);
    for (const s of symbols) {
      items.push({
        id: `sym:${s.id}`,
        label: s.id,
        hint: `Ouvrir ${s.name}`,
        group: "Symbole",
        run: () => window.dispatchEvent(new CustomEvent(SELECT_SYMBOL_EVENT, { detail: { symbol: s.id } })),
      });
    }
  }
  items = items.slice(0, MAX_ITEMS);
  const groups = new Map<string, PaletteItem[]>();
  for (const item of items) {
    const list = groups.get(groupName(item));
    if (list) list.push(item);
    else groups.set(groupName(item), [item]);
  }
  return [...groups.values()].flat();
}

export function initCommandPalette(
  routes: readonly PaletteRoute[],
  _ownerSpace: boolean,
  onNavigate: (id: string) => void,
): CommandPalette {
  const el = document.createElement("div");
  el.className = "cmd-palette";
  el.hidden = true;
  el.innerHTML =
    '<div class="cmd-backdrop"></div>' +
    '<div class="cmd-panel" role="dialog" aria-modal="true" aria-label="Palette de commandes">' +
    '<input class="cmd-input" type="text" role="combobox" aria-expanded="true" aria-controls="cmd-list" aria-autocomplete="list" ' +
    'aria-label="Rechercher une commande, un symbole ou une page" autocomplete="off" spellcheck="false" placeholder="Tape une commande, un symbole, une page…" />' +
    '<div class="cmd-list" id="cmd-list" role="listbox" aria-label="Résultats"></div>' +
    '<div class="cmd-foot"><span>↑↓ navigue</span><span>↵ lance</span><span>esc ferme</span></div></div>';
  document.body.append(el);
  const input = el.querySelector(".cmd-input") as HTMLInputElement;
  const list = el.querySelector(".cmd-list") as HTMLElement;
  let shown: PaletteItem[] = [];
  let selected = 0;
  let focusTimer: ReturnType<typeof setTimeout> | undefined;
  /** What had the focus when the palette opened: it gets it back when the palette closes. */
  let opener: HTMLElement | null = null;

  function render(): void {
    shown = filterItems(paletteSource(routes, onNavigate), input.value);
    selected = Math.max(0, Math.min(selected, shown.length - 1));
    if (shown.length === 0) {
      input.removeAttribute("aria-activedescendant");
      list.innerHTML =
        '<div class="cmd-empty" role="option" aria-disabled="true" aria-selected="false">Aucun résultat</div>';
      return;
    }
    let markup = "";
    let group: string | null = null;
    shown.forEach((item, index) => {
      if (groupName(item) !== group) {
        group = groupName(item);
        markup += `<div class="cmd-group">${escapeHtml(group)}</div>`;
      }
      markup +=
        `<button type="button" class="cmd-item${index === selected ? " selected" : ""}" role="option" id="cmd-item-${index}" tabindex="-1" ` +
        `aria-selected="${index === selected}" data-index="${index}"><span class="cmd-label">${escapeHtml(item.label)}</span>` +
        `<small class="cmd-hint">${escapeHtml(item.hint)}</small></button>`;
    });
    list.innerHTML = markup;
    input.setAttribute("aria-activedescendant", `cmd-item-${selected}`);
    list.querySelector(".cmd-item.selected")?.scrollIntoView?.({ block: "nearest" });
  }

  const isOpen = () => !el.hidden;

  function open(): void {
    if (el.hidden) {
      const active = document.activeElement;
      opener =
        active instanceof HTMLElement && active !== document.body && !el.contains(active) ? active : null;
    }
    el.hidden = false;
    input.value = "";
    selected = 0;
    render();
    clearTimeout(focusTimer);
    focusTimer = setTimeout(() => input.focus(), 10);
  }

  function close(): void {
    const wasOpen = !el.hidden;
    el.hidden = true;
    input.value = "";
    clearTimeout(focusTimer);
    if (!wasOpen) return;
    // Back to the opener when it is still on the page; otherwise to the page's own heading or
    // body, never to nothing.
    const back = opener?.isConnected
      ? opener
      : document.querySelector<HTMLElement>("#page-title, main h1, #page-body");
    opener = null;
    if (back) {
      if (back.tabIndex < 0 && !back.hasAttribute("tabindex")) back.setAttribute("tabindex", "-1");
      back.focus({ preventScroll: true });
    }
  }

  function runItem(item: PaletteItem | undefined): void {
    if (item) item.run();
    close();
  }

  input.addEventListener("input", () => {
    selected = 0;
    render();
  });
  input.addEventListener("keydown", (event) => {
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        selected = Math.min(selected + 1, Math.max(0, shown.length - 1));
        render();
        break;
      case "ArrowUp":
        event.preventDefault();
        selected = Math.max(0, selected - 1);
        render();
        break;
      case "Enter":
        event.preventDefault();
        runItem(shown[selected]);
        break;
      case "Escape":
        event.stopPropagation();
        close();
        break;
    }
  });
  list.addEventListener("click", (event) => {
    const button = (event.target as Element | null)?.closest<HTMLElement>(".cmd-item");
    if (!button) return;
    runItem(shown[Number(button.dataset.index)]);
  });
  el.querySelector(".cmd-backdrop")?.addEventListener("click", close);

  function onKey(event: KeyboardEvent): void {
    if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "k") {
      event.preventDefault();
      open();
    } else if (event.key === "Escape" && isOpen()) {
      close();
    }
  }
  window.addEventListener("keydown", onKey);

  return {
    el,
    open,
    close,
    isOpen,
    destroy() {
      clearTimeout(focusTimer);
      window.removeEventListener("keydown", onKey);
      el.remove();
    },
  };
}
