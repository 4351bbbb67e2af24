// The hash router: one view at a time in #page-body, chosen by the URL fragment. The view of a
// route comes from the route table; the router shows it (mounted, told every change of the state)
// and unmounts it when another route is shown.
import { currentRoute, setCurrentRoute } from "../shell/navigation";
import { showView } from "../shell/view";
import { type Route, routeFor } from "./routes";

export { currentRoute, setCurrentRoute };

/** The route id that a fragment names: the text after "#", or overview when empty. */
export function routeIdFromHash(hash: string): string {
  const id = hash.startsWith("#") ? hash.slice(1) : hash;
  return id === "" ? "overview" : id;
}

/** Stops and unmounts the view shown in the page body, if any. */
let leaveShown: (() => void) | null = null;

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

/** A newly shown view starts at its top, not at the previous view's scroll offset. */
function scrollToTop(): void {
  document.scrollingElement?.scrollTo(0, 0);
}

/** Shows the view of `currentRoute`; the one shown before is unmounted first. */
export function renderRoute(): void {
  const route = routeFor(currentRoute);
  const leave = leaveShown;
  leaveShown = null;
  leave?.();
  applyRouteHeader(route);
  scrollToTop();
  const body = document.getElementById("page-body");
  if (body) leaveShown = showView(route.view, body);
}

/** Installs the fragment listener. */
export function startRouter(): void {
  window.addEventListener("hashchange", () => {
    setCurrentRoute(routeIdFromHash(window.location.hash));
    renderRoute();
  });
}
