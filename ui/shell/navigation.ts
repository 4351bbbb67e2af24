// Which route the page shows. The router sets it; a view that finishes work later (a delayed
// redraw, a module that arrives) reads it to know whether it is still the one shown.

/** The route id as taken from the fragment (kept as it came, even when it names no route). */
export let currentRoute = "overview";

export function setCurrentRoute(id: string): void {
  currentRoute = id;
}
