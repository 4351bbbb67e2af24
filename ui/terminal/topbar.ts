// The terminal's fixed top bar: brand, navigation pills, hub note, palette button and clock.
import { escapeHtml } from "../shell/helpers";

export const CLOCK_TICK_MS = 1000;

export interface TopBarRoute {
  id: string;
  label: string;
}

export interface TopBar {
  el: HTMLElement;
  /** Marks the pill of the current fragment (and scrolls it into view once the bar is shown). */
  refresh(): void;
  destroy(): void;
}

const two = (n: number): string => String(n).padStart(2, "0");

/** Local time as HH:MM:SS. */
export function clockText(date: Date): string {
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

/** Last segment of the system time-zone name ("Europe/Paris" → "Paris"). */
export function zoneLabel(zone: string | undefined = Intl.DateTimeFormat().resolvedOptions().timeZone): string {
  if (!zone) return "";
  return zone.split("/").pop() ?? zone;
}

function currentFragment(): string {
  const id = window.location.hash.replace(/^#/, "");
  return id === "" ? "overview" : id;
}

export function terminalTopBar(routes: readonly TopBarRoute[], onOpenPalette: () => void): TopBar {
  const el = document.createElement("header");
  el.className = "v3-topbar";
  el.innerHTML =
    `<div class="brand-mini"><span class="mark" aria-hidden="true">Q</span>QEL<span class="light"> VAZA</span></div>` +
    `<nav class="v3-nav" aria-label="Navigation">` +
    routes
      .map((r) => `<a class="v3-pill" href="#${escapeHtml(r.id)}" data-route="${escapeHtml(r.id)}">${escapeHtml(r.label)}</a>`)
      .join("") +
    `</nav>` +
    `<div class="v3-right"><span class="v3-hub"><span class="dot" aria-hidden="true"></span>Hub · sondé toutes les 30 s</span>` +
    `<button type="button" class="v3-cmd">⌘K <kbd>rechercher</kbd></button>` +
    `<span class="v3-clock"><span class="clk"></span><span class="tz">${escapeHtml(zoneLabel())}</span></span></div>`;

  const clock = el.querySelector(".clk") as HTMLElement;
  const tick = () => {
    clock.textContent = clockText(new Date());
  };
  const markActive = () => {
    const id = currentFragment();
    for (const pill of el.querySelectorAll<HTMLElement>(".v3-pill")) {
      const active = pill.dataset.route === id;
      pill.classList.toggle("active", active);
      if (active && nav.scrollWidth > nav.clientWidth) {
        nav.scrollLeft = pill.offsetLeft - nav.offsetLeft - (nav.clientWidth - pill.offsetWidth) / 2;
      }
    }
  };
  el.querySelector(".v3-cmd")?.addEventListener("click", onOpenPalette);
  // On narrow windows the pills scroll sideways; a vertical wheel turn scrolls them too.
  const nav = el.querySelector(".v3-nav") as HTMLElement;
  nav.addEventListener(
    "wheel",
    (event) => {
      if (nav.scrollWidth <= nav.clientWidth || event.deltaX !== 0) return;
      event.preventDefault();
      nav.scrollLeft += event.deltaY;
    },
    { passive: false },
  );
  window.addEventListener("hashchange", markActive);
  markActive();
  tick();
  const timer = setInterval(tick, CLOCK_TICK_MS);

  return {
    el,
    refresh: markActive,
    destroy() {
      clearInterval(timer);
      window.removeEventListener("hashchange", markActive);
      el.remove();
    },
  };
}
