// The lifecycle every view of #page-body follows: mounted into the page body when its route is
// shown, told each change of the state while shown, unmounted when another route is shown. The
// router calls these and nothing else; a view redraws only the parts a change concerns.
import { type Change, subscribe } from "../store/state";
import { errorMessage, escapeHtml, showToast } from "./helpers";
import { loadModule } from "./modules";

export interface View {
  /** Draws the view into `el` (the page body) and wires it; a returned promise that rejects is the
   * view failing to show. */
  mount(el: HTMLElement): void | Promise<void>;
  /** A change of the state while the view is shown. */
  update?(change: Change): void;
  /** The view is left: it stops its timers and listeners and lets go of what it added. */
  unmount?(): void;
}

/** A view that fails shows its error as a toast; the page and the other views carry on. */
function guarded(run: () => void | Promise<void>): void {
  try {
    const result = run();
    if (result) result.catch((error: unknown) => showToast(errorMessage(error), "error"));
  } catch (error) {
    showToast(errorMessage(error), "error");
  }
}

/**
 * Mounts a view into `el` and hands it each later change of the state; the returned function
 * stops that and unmounts it.
 */
export function showView(view: View, el: HTMLElement): () => void {
  const stop = subscribe((change) => {
    if (view.update) guarded(() => view.update?.(change));
  });
  guarded(() => view.mount(el));
  return () => {
    stop();
    if (view.unmount) guarded(() => view.unmount?.());
  };
}

/** A view drawn once from its mount, without data that changes (help, overview…). */
export function staticView(mount: (el: HTMLElement) => void): View {
  return { mount };
}

function failureHtml(title: string, error: unknown): string {
  return `<div class="notice error"><strong>${escapeHtml(title)}</strong><p>${escapeHtml(errorMessage(error))}</p></div>`;
}

export interface LazyViewOptions<M> {
  load: () => Promise<M>;
  styleSheets?: readonly string[];
  /** The view the loaded module offers. */
  view: (module: M) => View;
  /** The bold line of the notice that replaces the page body when the module fails. */
  failure: string;
  /** Markup drawn at once, whose first element the loaded view mounts into; without it the page
   * body keeps its previous content until the module arrives. */
  placeholder?: string;
}

/**
 * A view of a module loaded on first use (a chunk of its own). A module that arrives after its
 * view was left is told to unmount, so that nothing it may have started stays; one that arrives
 * after a newer mount is left to that mount. Only the mount that asked replaces the page body with
 * the failure notice.
 */
export function lazyView<M>(options: LazyViewOptions<M>): View {
  let mounted = false;
  let request = 0;
  let inner: View | null = null;
  return {
    mount(el) {
      mounted = true;
      const asked = ++request;
      if (options.placeholder !== undefined) el.innerHTML = options.placeholder;
      const target =
        options.placeholder !== undefined ? ((el.firstElementChild as HTMLElement | null) ?? el) : el;
      const fail = (error: unknown): void => {
        if (mounted && asked === request && el.isConnected)
          el.innerHTML = failureHtml(options.failure, error);
      };
      loadModule(options.load, options.styleSheets).then((module) => {
        if (asked !== request) return; // a newer mount shows the module instead
        const view = options.view(module);
        if (!mounted) {
          view.unmount?.();
          return;
        }
        if (!target.isConnected) return;
        inner = view;
        try {
          const shown = view.mount(target);
          if (shown) shown.catch(fail);
        } catch (error) {
          fail(error);
        }
      }, fail);
    },
    update(change) {
      inner?.update?.(change);
    },
    unmount() {
      mounted = false;
      const view = inner;
      inner = null;
      view?.unmount?.();
    },
  };
}
