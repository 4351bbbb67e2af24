// The skeleton drawn once at start-up: sidebar, top bar, title block, page body, footer, toast
// area and the single dialog. Views only fill #page-body and #page-actions.
import { errorMessage, escapeHtml, iconSvg, showToast } from "../shell/helpers";
import { isOwnerBuild, openSpace } from "../shell/host";
import { privacyToggleHtml, wirePrivacyToggle } from "./privacy-toggle";
import { routeTable } from "./routes";

export const BRAND_INITIAL = "Q";
export const STORAGE_FAILED_STATUS = "Stockage indisponible · modifications non enregistrées";

function navigationHtml(): string {
  let previousGroup = "";
  let markup = "";
  for (const route of routeTable) {
    if (route.group !== previousGroup) {
      markup += `<p class="nav-group">${escapeHtml(route.group)}</p>`;
      previousGroup = route.group;
    }
    markup +=
      `<a class="nav-link" data-route="${route.id}" href="#${route.id}">` +
      `${iconSvg(route.icon)}<span>${escapeHtml(route.label)}</span></a>`;
  }
  return markup;
}

/** Today in French: short weekday, day number, long month ("mar. 15 décembre"). */
export function todayLabel(now: Date = new Date()): string {
  return new Intl.DateTimeFormat("fr-FR", { weekday: "short", day: "numeric", month: "long" }).format(now);
}

function localTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone ?? "";
  } catch {
    return "";
  }
}

function shellHtml(): string {
  const owner = isOwnerBuild();
  const firstRoute = routeTable[0]?.id ?? "overview";
  const switchButton = owner
    ? `<button type="button" class="button compact" id="switch-space">${iconSvg("arrow")}Pilotage propriétaire</button>`
    : "";
  return `
<a class="skip" href="#content">Aller au contenu</a>
<aside class="sidebar">
  <a class="brand" href="#${firstRoute}">
    <span class="brand-mark" aria-hidden="true">${BRAND_INITIAL}<span>◦</span></span>
    <span class="brand-name"><span>QEL<span class="brand-light"> VAZA</span></span><small>ESPACE TRADER</small></span><span class="visually-hidden">, accueil</span>
  </a>
  <nav aria-label="Navigation principale">${navigationHtml()}</nav>
  <div class="sidebar-bottom">
    <span class="small-label">DONNÉES PERSONNELLES</span>
    <div class="connection" id="connection-status">Stockage sur cet appareil</div>
    <p>Tes rapports restent dans ton espace local.</p>
  </div>
</aside>
<div class="app">
  <header class="topbar">
    <button type="button" class="icon-button mobile-nav" aria-label="Afficher le menu" aria-expanded="false">☰</button>
    <div class="breadcrumb">KESTRAMOVILA<span>/</span><strong id="breadcrumb"></strong></div>
    <div class="top-actions">
      <span class="date-label">${escapeHtml(todayLabel())}</span>
      ${privacyToggleHtml()}
      ${switchButton}
      <span class="avatar" role="img" aria-label="Espace trader">${BRAND_INITIAL}T</span>
    </div>
  </header>
  <main id="content" tabindex="-1">
    <div class="page-title">
      <div>
        <div class="eyebrow" id="eyebrow"></div>
        <h1 id="page-title"></h1>
        <p id="page-description"></p>
      </div>
      <div class="page-actions" id="page-actions"></div>
    </div>
    <div id="page-body" aria-live="polite"></div>
  </main>
  <footer>
    QEL Vaza <span>·</span> Un espace pour préparer, suivre et comprendre.
    <span class="footer-right">Heure locale · ${escapeHtml(localTimeZone())}</span>
  </footer>
</div>
<div id="toasts" class="toasts" role="status" aria-live="polite" popover="manual"></div>
<dialog id="dialog"></dialog>`;
}

function setMenuOpen(open: boolean): void {
  document.body.classList.toggle("nav-open", open);
  document.querySelector(".mobile-nav")?.setAttribute("aria-expanded", open ? "true" : "false");
}

/** Draws the skeleton (trader space) and wires the menu, the skip link and the space switch. */
export function renderShell(): void {
  document.body.innerHTML = shellHtml();
  document.querySelector(".mobile-nav")?.addEventListener("click", () => {
    setMenuOpen(!document.body.classList.contains("nav-open"));
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape") setMenuOpen(false);
  });
  document.querySelector(".skip")?.addEventListener("click", (event) => {
    event.preventDefault();
    document.getElementById("content")?.focus();
  });
  wirePrivacyToggle();
  document.getElementById("switch-space")?.addEventListener("click", () => {
    openSpace("owner").catch((error: unknown) => showToast(errorMessage(error), "error"));
  });
}

export function setConnectionStatus(text: string): void {
  const status = document.getElementById("connection-status");
  if (status) status.textContent = text;
}
