// The terminal's fixed top bar: brand, navigation pills, hub note, palette button and clock.
import { escapeHtml } from "../shell/helpers";

export const CLOCK_TICK_MS = 1000;

export interface TopBarRoute {
  id: string;
  label: string;
}

export type HubState = "unknown" | "up" | "down";

export const HUB_TEXTS: Record<HubState, string> = {
  unknown: "Hub · sondé toutes les 30 s",
  up: "Hub en ligne · sondé toutes les 30 s",
  down: "Hub injoignable · nouvel essai dans 30 s",
};

export interface TopBar {
  el: HTMLElement;
  /** Shows what the last hub requests found: the dot and its text follow the hub's state. */
  setHubState(state: HubState): void;
  /** Fits the pills to the bar's width (the rest go into the "Plus" menu) and marks the current one. */
  refresh(): void;
  destroy(): void;
}

const two = (n: number): string => String(n).padStart(2, "0");

/** Local time as HH:MM:SS. */
export function clockText(date: Date): string {
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

/** Last segment of the system time-zone name ("Europe/Paris" → "Paris"). */
export function zoneLabel(
  zone: string | undefined = Intl.DateTimeFormat().resolvedOptions().timeZone,
): string {
  if (!zone) return "";
  return zone.split("/").pop() ?? zone;
}

function currentFragment(): string {
  const id = window.location.hash.replace(/^#/, "");
  return id === "" ? "overview" : id;
}

/** The palette's shortcut as this system writes it: "⌘K" on a Mac, "Ctrl K" elsewhere. */
export function paletteShortcut(platform: string = navigator.platform): string {
  return /^Mac|^iP(hone|ad|od)/.test(platform) ? "⌘K" : "Ctrl K";
}

export function terminalTopBar(routes: readonly TopBarRoute[], onOpenPalette: () => void): TopBar {
  const el = document.createElement("header");
  el.className = "v3-topbar";
  const link = (r: TopBarRoute, cls: string, extra = "") =>
    `<a class="${cls}" href="#${escapeHtml(r.id)}" data-route="${escapeHtml(r.id)}"${extra}>${escapeHtml(r.label)}</a>`;
  // Pills that do not fit the bar are hidden and listed in the "Plus" menu instead: the bar
  // never scrolls, so no scroll bar is ever drawn over the pills.
  el.innerHTML =
    `<div class="brand-mini"><span class="mark" aria-hidden="true">Q</span>QEL<span class="light"> VAZA</span></div>` +
    `<nav class="v3-nav" aria-label="Navigation">` +
    routes.map((r) => link(r, "v3-pill")).join("") +
    `</nav>` +
    `<div class="v3-more" hidden><button type="button" class="v3-more-button" aria-haspopup="true" aria-expanded="false">Plus</button>` +
    `<div class="v3-more-menu" hidden>${routes.map((r) => link(r, "v3-more-item", " hidden")).join("")}</div></div>` +
    `<div class="v3-right"><span class="v3-hub" data-state="unknown" role="status" title="${HUB_TEXTS.unknown}"><span class="dot" aria-hidden="true"></span><span class="v3-hub-text">${HUB_TEXTS.unknown}</span></span>` +
    `<button type="button" class="v3-cmd">${escapeHtml(paletteShortcut())} <kbd>rechercher</kbd></button>` +
    `<span class="v3-clock"><span class="clk"></span><span class="tz">${escapeHtml(zoneLabel())}</span></span></div>`;

  const nav = el.querySelector(".v3-nav") as HTMLElement;
  const pills = [...nav.querySelectorAll<HTMLElement>(".v3-pill")];
  const more = el.querySelector(".v3-more") as HTMLElement;
  const moreButton = more.querySelector(".v3-more-button") as HTMLButtonElement;
  const menu = more.querySelector(".v3-more-menu") as HTMLElement;
  const items = [...menu.querySelectorAll<HTMLElement>(".v3-more-item")];
  // Each pill with its entry in the menu (both lists follow the route table).
  const pairs = pills.map((pill, i) => ({ pill, item: items[i] as HTMLElement }));
  const clock = el.querySelector(".clk") as HTMLElement;
  const tick = () => {
    clock.textContent = clockText(new Date());
  };
  const markActive = () => {
    const id = currentFragment();
    let hiddenActive = false;
    for (const { pill, item } of pairs) {
      const active = pill.dataset.route === id;
      pill.classList.toggle("active", active);
      item.classList.toggle("active", active);
      if (active && pill.hidden) hiddenActive = true;
    }
    moreButton.classList.toggle("active", hiddenActive);
  };
  const setMenuOpen = (open: boolean) => {
    menu.hidden = !open;
    moreButton.setAttribute("aria-expanded", String(open));
  };
  // Shows as many pills as fit, in table order; the rest go into the menu. The hub note and the
  // palette's word give up their room first, so the bar drops texts before it drops routes.
  const fit = () => {
    for (const pill of pills) pill.hidden = false;
    more.hidden = true;
    el.classList.remove("compact");
    if (nav.scrollWidth > nav.clientWidth) el.classList.add("compact");
    if (nav.scrollWidth > nav.clientWidth) {
      more.hidden = false;
      for (const pill of pills.slice(1).reverse()) {
        if (nav.scrollWidth <= nav.clientWidth) break;
        pill.hidden = true;
      }
    }
    for (const { pill, item } of pairs) item.hidden = !pill.hidden;
    if (more.hidden) setMenuOpen(false);
    markActive();
  };
  el.querySelector(".v3-cmd")?.addEventListener("click", onOpenPalette);
  moreButton.addEventListener("click", () => setMenuOpen(menu.hidden));
  menu.addEventListener("click", (event) => {
    if ((event.target as Element).closest(".v3-more-item")) setMenuOpen(false);
  });
  const onDocumentClick = (event: MouseEvent) => {
    if (!menu.hidden && !more.contains(event.target as Node)) setMenuOpen(false);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Escape" && !menu.hidden) {
      setMenuOpen(false);
      moreButton.focus();
    }
  };
  document.addEventListener("click", onDocumentClick);
  document.addEventListener("keydown", onKey);
  // The pills get what the bar leaves beside the right part, whose width follows the hub note
  // and the narrow-window rules: watching only the bar would miss the note growing.
  const resizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(fit);
  resizes?.observe(el);
  resizes?.observe(el.querySelector(".v3-right") as HTMLElement);
  void document.fonts?.ready.then(() => {
    if (el.isConnected) fit();
  });
  window.addEventListener("hashchange", markActive);
  markActive();
  tick();
  const timer = setInterval(tick, CLOCK_TICK_MS);

  const hub = el.querySelector(".v3-hub") as HTMLElement;
  return {
    el,
    refresh: fit,
    setHubState(state) {
      hub.dataset.state = state;
      hub.title = HUB_TEXTS[state];
      (hub.querySelector(".v3-hub-text") as HTMLElement).textContent = HUB_TEXTS[state];
      // A longer note leaves the pills less room at once, before any resize is reported.
      if (el.isConnected) fit();
    },
    destroy() {
      clearInterval(timer);
      resizes?.disconnect();
      window.removeEventListener("hashchange", markActive);
      document.removeEventListener("click", onDocumentClick);
      document.removeEventListener("keydown", onKey);
      el.remove();
    },
  };
}
