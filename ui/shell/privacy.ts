// "Mode discret": while it is on, no amount of money is shown, so that the screen can be shared or
// captured. Amounts are written by formatMoney alone (./helpers.ts), which asks here; where an
// operation's planned risk is known its result is shown in R instead. The choice is kept in the
// web view's local storage, not in the journal, so it survives a restart without touching it.

export const PRIVACY_KEY = "qel_privacy";
/** What an amount reads as while the mode is on. */
export const MASKED = "•••";

let on = readStored();
const listeners = new Set<(on: boolean) => void>();

function readStored(): boolean {
  try {
    return globalThis.localStorage?.getItem(PRIVACY_KEY) === "1";
  } catch {
    return false;
  }
}

export function isPrivacyOn(): boolean {
  return on;
}

/** Turns the mode on or off, keeps the choice, and tells the listeners. */
export function setPrivacy(next: boolean): void {
  on = next;
  try {
    globalThis.localStorage?.setItem(PRIVACY_KEY, next ? "1" : "0");
  } catch {
    // Storage refused: the choice holds for this page only.
  }
  for (const listener of Array.from(listeners)) listener(next);
}

export function onPrivacyChanged(listener: (on: boolean) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
