// The view in #page-body that draws from the workspace, drawn again after every change of it. A
// view says so when it draws; the router forgets it before drawing the next route. Writers
// (dialogs, toolbars) therefore only dispatch: nobody calls a view to redraw it.
import { subscribe } from "../store/state";
import { errorMessage, showToast } from "./helpers";

let shownRedraw: (() => void) | null = null;
let listening = false;

function redrawShown(): void {
  if (shownRedraw === null) return;
  try {
    shownRedraw();
  } catch (error) {
    showToast(errorMessage(error), "error");
  }
}

/** Called by a view that draws from the workspace: `redraw` runs after each later change of it. */
export function showingWorkspaceView(redraw: () => void): void {
  shownRedraw = redraw;
  if (!listening) {
    listening = true;
    subscribe(({ before, after }) => {
      if (before.workspace !== after.workspace) redrawShown();
    });
  }
}

/** The page body is about to show another view. */
export function forgetShownView(): void {
  shownRedraw = null;
}
