// Member-space state, alive as long as the page. Every continuation after a hub answer asks
// `isLive(token)` first: a tab change or an unmount bumps the token, so late answers are dropped.
import type { CopyFormValues } from "./copy-request";

export const REFRESH_MS = 30_000;
export const REFRESH_SECONDS = REFRESH_MS / 1000;
export const MEMBER_ID_KEY = "qel_member_id";

export const vip = {
  mounted: false,
  currentTab: "feed",
  /** Bumped by every tab showing and by unmounting. */
  token: 0,
  refreshTimer: null as ReturnType<typeof setInterval> | null,
  memberId: readStoredMemberId(),
  lastSignals: [] as unknown[],
  form: { symbole: "", sens: "buy", capital: "10000" } as CopyFormValues,
  /** True while a copy request is on its way; a second one is never sent meanwhile. */
  submitting: false,
};

function readStoredMemberId(): string {
  try {
    return globalThis.localStorage?.getItem(MEMBER_ID_KEY) ?? "";
  } catch {
    return "";
  }
}

/** Stores the member id; a storage that refuses it is ignored (the id applies until reload). */
export function storeMemberId(id: string): void {
  vip.memberId = id;
  try {
    globalThis.localStorage?.setItem(MEMBER_ID_KEY, id);
  } catch {
    // Ignored on purpose.
  }
}

export function isLive(token: number): boolean {
  return vip.mounted && vip.token === token;
}

export function stopRefresh(): void {
  if (vip.refreshTimer !== null) clearInterval(vip.refreshTimer);
  vip.refreshTimer = null;
}

/** Starts a new showing: answers and timers of the previous one stop counting. */
export function renewToken(): number {
  stopRefresh();
  return ++vip.token;
}

/** Starts the tab's refresh timer when the tab is still shown and none runs yet. */
export function startRefresh(token: number, run: () => void): void {
  if (!isLive(token) || vip.refreshTimer !== null) return;
  vip.refreshTimer = setInterval(() => {
    if (isLive(token)) run();
    else stopRefresh();
  }, REFRESH_MS);
}
