// Which route the page shows, as the fragment named it. The router sets it.

/** The route id as taken from the fragment (kept as it came, even when it names no route). */
export let currentRoute = "overview";

export function setCurrentRoute(id: string): void {
  currentRoute = id;
}
