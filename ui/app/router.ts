// The hash router: one view at a time in #page-body, chosen by the URL fragment.
import { renderAnalytics } from "../analytics/view";
import { renderCalculator } from "../calculator/view";
import { renderJournal } from "../journal/view";
import { closeReadingArea } from "../import/worker-client";
import terminalCss from "../styles/terminal.css?url";
import { renderAccounts } from "../views/accounts";
import { renderHelp } from "../views/help";
import { renderSettings } from "../views/settings";
import { errorMessage, escapeHtml, showToast } from "../shell/helpers";
import { loadModule } from "../shell/modules";
import { currentRoute, setCurrentRoute } from "../shell/navigation";
import { forgetShownView } from "../shell/shown-view";
import { renderOverview } from "./overview";
import { type Route, type RouteId, routeFor, routeTable } from "./routes";

export { currentRoute, setCurrentRoute };

interface TerminalModule {
  homeV3(routes: readonly Route[], ownerSpace: boolean): Promise<void> | void;
  destroyV3(): void;
}

interface MemberModule {
  mountVip(container: HTMLElement): void;
  destroyVip(): void;
  showVipTab(tab: string): void;
}

/** The terminal module once loaded, whether it is mounted, and the latest request to show it. */
const terminal = { mounted: false, module: null as TerminalModule | null, request: 0 };

export function loadTerminal(): Promise<TerminalModule> {
  return loadModule(() => import("../terminal/index"), [terminalCss]).then((module) => {
    terminal.module = module;
    return module;
  });
}

export function loadMemberSpace(): Promise<MemberModule> {
  return loadModule(() => import("../member/index"));
}

/** The route id that a fragment names: the text after "#", or overview when empty. */
export function routeIdFromHash(hash: string): string {
  const id = hash.startsWith("#") ? hash.slice(1) : hash;
  return id === "" ? "overview" : id;
}

function pageBody(): HTMLElement | null {
  return document.getElementById("page-body");
}

function errorNotice(title: string, error: unknown): string {
  return (
    `<div class="notice error"><strong>${escapeHtml(title)}</strong>` +
    `<p>${escapeHtml(errorMessage(error))}</p></div>`
  );
}

export function renderMemberSpace(): void {
  const body = pageBody();
  if (!body) return;
  body.innerHTML = '<div id="vip-space"></div>';
  const container = body.querySelector<HTMLElement>("#vip-space");
  if (!container) return;
  loadMemberSpace().then(
    (module) => {
      if (currentRoute !== "vip") {
        module.destroyVip();
      } else if (container.isConnected) {
        module.mountVip(container);
      }
    },
    (error: unknown) => {
      // Only the view that asked for the module is replaced; a later view is left alone.
      if (currentRoute === "vip" && container.isConnected) {
        body.innerHTML = errorNotice("Espace VIP indisponible", error);
      }
    },
  );
}

export function renderTerminal(): void {
  const request = ++terminal.request;
  const showFailure = (error: unknown): void => {
    // Only the view that asked is replaced; a later view is left alone.
    if (currentRoute !== "terminal" || request !== terminal.request) return;
    const body = pageBody();
    if (body) body.innerHTML = errorNotice("Terminal marché indisponible", error);
  };
  loadTerminal().then(async (module) => {
    if (currentRoute !== "terminal") {
      module.destroyV3();
      return;
    }
    if (request !== terminal.request) return; // a newer terminal render mounts instead
    terminal.mounted = true;
    try {
      await module.homeV3(routeTable, false);
    } catch (error) {
      showFailure(error);
    }
  }, showFailure);
}

const views: Record<RouteId, () => void> = {
  overview: renderOverview,
  vip: renderMemberSpace,
  terminal: renderTerminal,
  calculator: renderCalculator,
  journal: renderJournal,
  analytics: renderAnalytics,
  accounts: renderAccounts,
  settings: renderSettings,
  help: renderHelp,
};

/** Sets the window title, the title block, the active link, and closes the open menu. */
export function applyRouteHeader(route: Route): void {
  document.title = `${route.label} · QEL Vaza`;
  const set = (id: string, text: string): void => {
    const element = document.getElementById(id);
    if (element) element.textContent = text;
  };
  set("page-title", route.label);
  set("breadcrumb", route.label);
  set("eyebrow", route.group);
  set("page-description", route.description);
  const actions = document.getElementById("page-actions");
  if (actions) actions.innerHTML = "";
  for (const link of document.querySelectorAll<HTMLElement>(".nav-link")) {
    if (link.dataset.route === route.id) {
      link.classList.add("active");
      link.setAttribute("aria-current", "page");
    } else {
      link.classList.remove("active");
      link.removeAttribute("aria-current");
    }
  }
  document.body.classList.remove("nav-open");
  document.querySelector(".mobile-nav")?.setAttribute("aria-expanded", "false");
}

/** Draws the view of `currentRoute`, tearing down the terminal and the member space when left. */
export function renderRoute(): void {
  const route = routeFor(currentRoute);
  if (route.id !== "terminal" && terminal.mounted) {
    terminal.mounted = false;
    terminal.module?.destroyV3();
  }
  // The journal's import area is left: its waiting reading workers end.
  if (route.id !== "journal") closeReadingArea();
  if (route.id !== "vip") {
    loadMemberSpace().then(
      (module) => module.destroyVip(),
      () => undefined, // shown by the member-space view when it is asked for
    );
  }
  applyRouteHeader(route);
  forgetShownView();
  try {
    views[route.id]();
  } catch (error) {
    showToast(errorMessage(error), "error");
  }
}

/** Installs the fragment listener. */
export function startRouter(): void {
  window.addEventListener("hashchange", () => {
    setCurrentRoute(routeIdFromHash(window.location.hash));
    renderRoute();
  });
}
