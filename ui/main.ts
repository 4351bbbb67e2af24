// Start-up of the embedded interface: skeleton, router, workspace load, first view.
import "./styles/main.css";
import { errorMessage, hearPageRestored, showToast } from "./shell/helpers";
import { renderRoute, routeIdFromHash, setCurrentRoute, startRouter } from "./app/router";
import { routeFor } from "./app/routes";
import { STORAGE_FAILED_STATUS, renderShell, setConnectionStatus } from "./app/skeleton";
import { keepImagesWithTheirOperations } from "./media/orphans";
import { keepReadingClock } from "./store/reading-clock";
import { markStorageReady } from "./store/state";
import { OPEN_TRADE_EVENT } from "./shell/navigation";
import { keepTellingUnknownClocks } from "./shell/clock-notice";
import { openTradeDetail } from "./journal/detail";
import { loadWorkspace } from "./store/workspace";
import { listenForDroppedFiles } from "./candles/drop";

/** Performance mark set once the first view after the workspace load has been drawn. */
const FIRST_ROUTE_MARK = "qel-first-route";
/** Performance mark set once the frame and the route's heading are drawn, before the load. */
const FIRST_VIEW_MARK = "qel-first-view";

/**
 * While a large journal is read (100 000 operations take a while), the frame already shows the
 * route's heading and a reading line; the view itself, with its figures, follows the load. The line
 * sits beside #page-body, which stays empty until the view is drawn.
 */
function drawReadingView(): void {
  const route = routeFor(routeIdFromHash(window.location.hash));
  document.title = `${route.label} · QEL Vaza`;
  const title = document.getElementById("page-title");
  if (title) title.textContent = route.label;
  const body = document.getElementById("page-body");
  if (body && !document.getElementById("page-reading")) {
    body.insertAdjacentHTML(
      "beforebegin",
      '<p class="muted" id="page-reading" aria-busy="true">Lecture du journal…</p>',
    );
  }
  performance.mark(FIRST_VIEW_MARK);
}

async function start(): Promise<void> {
  hearPageRestored();
  listenForDroppedFiles();
  keepReadingClock();
  // Any view may link an operation to its detail (the results' scatter does).
  window.addEventListener(OPEN_TRADE_EVENT, (event) => {
    const id = (event as CustomEvent<{ id?: unknown }>).detail?.id;
    if (typeof id === "string") openTradeDetail(id);
  });
  renderShell();
  startRouter();
  drawReadingView();
  try {
    const loaded = await loadWorkspace();
    markStorageReady(loaded);
    keepImagesWithTheirOperations();
    keepTellingUnknownClocks();
    setCurrentRoute(routeIdFromHash(window.location.hash));
    window.__QEL_TRADER_STATE__ = loaded;
    document.getElementById("page-reading")?.remove();
    renderRoute();
    performance.mark(FIRST_ROUTE_MARK);
  } catch (error) {
    document.getElementById("page-reading")?.remove();
    // Read-only for the life of the page: storageReady stays false, nothing is ever written,
    // so a stored record that failed its checks is left exactly as it is.
    setCurrentRoute(routeIdFromHash(window.location.hash));
    renderRoute();
    showToast(errorMessage(error), "error");
    setConnectionStatus(STORAGE_FAILED_STATUS);
    performance.mark(FIRST_ROUTE_MARK);
  }
}

void start();
