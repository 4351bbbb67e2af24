// Which route the page shows, as the fragment named it. The router sets it.

/** The route id as taken from the fragment (kept as it came, even when it names no route). */
export let currentRoute = "overview";

export function setCurrentRoute(id: string): void {
  currentRoute = id;
}

/** Asks for an operation's detail (detail: { id }): any view may link an operation to it. */
export const OPEN_TRADE_EVENT = "qel:open-trade";
