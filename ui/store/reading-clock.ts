// The clock the trader reads times in: a setting of this desktop, kept in the page's local
// storage beside the application's data, never in the journal itself (a backup carries none, and
// changing it rewrites nothing). Unset, it is the desktop's own zone.
import { isTimeZone } from "./server-clock";
import { type Edit, type State, dispatch, getState, subscribe } from "./state";

const STORAGE_KEY = "qel-reading-clock";

let desktop: string | null = null;

/** The desktop's own zone (UTC when the platform cannot tell), as the page found it at start. */
export function desktopZone(): string {
  if (desktop === null) {
    const zone = new Intl.DateTimeFormat().resolvedOptions().timeZone;
    desktop = typeof zone === "string" && isTimeZone(zone) ? zone : "UTC";
  }
  return desktop;
}

/** The zone times are read in. */
export function readingZone(state: State = getState()): string {
  const chosen = state.view.readingClock;
  return chosen !== "" && isTimeZone(chosen) ? chosen : desktopZone();
}

/** Reads in `zone`; "" (or an unknown zone) for the desktop's own. */
export function setReadingClock(zone: string): Edit {
  const clean = isTimeZone(zone) ? zone : "";
  return {
    name: "setReadingClock",
    apply: (state) =>
      state.view.readingClock === clean ? state : { ...state, view: { ...state.view, readingClock: clean } },
  };
}

function stored(): string {
  try {
    return globalThis.localStorage?.getItem(STORAGE_KEY) ?? "";
  } catch {
    return "";
  }
}

/** Start-up: the kept choice becomes current, and every later choice is kept. */
export function keepReadingClock(): void {
  void dispatch(setReadingClock(stored()));
  subscribe(({ before, after }) => {
    if (before.view.readingClock === after.view.readingClock) return;
    try {
      if (after.view.readingClock === "") globalThis.localStorage?.removeItem(STORAGE_KEY);
      else globalThis.localStorage?.setItem(STORAGE_KEY, after.view.readingClock);
    } catch {
      // Storage refused (private mode): the choice holds for this page only.
    }
  });
}
