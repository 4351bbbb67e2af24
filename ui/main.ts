// Start-up of the embedded interface: skeleton, router, workspace load, first view.
import "./styles/main.css";
import { errorMessage, showToast } from "./shell/helpers";
import { renderRoute, routeIdFromHash, setCurrentRoute, startRouter } from "./app/router";
import { STORAGE_FAILED_STATUS, renderShell, setConnectionStatus } from "./app/skeleton";
import { loadWorkspace, markStorageReady } from "./store/workspace";

/** Performance mark set once the first view after the workspace load has been drawn. */
const FIRST_ROUTE_MARK = "qel-first-route";

async function start(): Promise<void> {
  renderShell();
  startRouter();
  try {
    const loaded = await loadWorkspace();
    markStorageReady(loaded);
    setCurrentRoute(routeIdFromHash(window.location.hash));
    window.__QEL_TRADER_STATE__ = loaded;
    renderRoute();
    performance.mark(FIRST_ROUTE_MARK);
  } catch (error) {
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
