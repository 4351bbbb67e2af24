// Which days hold screenshots, for the results calendar's ✎: read once from the image store, then
// kept in step with its changes, so that the calendar is drawn without waiting on the store.
import { allImages, onImagesChanged } from "./image-store";

const DAY_PREFIX = "day:";

let days: ReadonlySet<string> = new Set();
let following = false;
const listeners = new Set<() => void>();

async function read(): Promise<void> {
  const owners = (await allImages()).map((image) => image.owner);
  const next = new Set(owners.filter((o) => o.startsWith(DAY_PREFIX)).map((o) => o.slice(DAY_PREFIX.length)));
  if (next.size === days.size && [...next].every((day) => days.has(day))) return;
  days = next;
  for (const listener of Array.from(listeners)) listener();
}

// The store unavailable: no day is marked for its screenshots, the pages' marks stay.
const readQuietly = (): void => void read().catch(() => undefined);

/** The dates whose day page holds at least one screenshot, as last read. */
export function imageDays(): ReadonlySet<string> {
  return days;
}

/** Calls `changed` each time imageDays() changes, its first reading included. */
export function followImageDays(changed: () => void): () => void {
  listeners.add(changed);
  if (!following) {
    following = true;
    onImagesChanged((owners) => {
      if (owners === null || [...owners].some((o) => o.startsWith(DAY_PREFIX))) readQuietly();
    });
  }
  readQuietly();
  return () => {
    listeners.delete(changed);
  };
}
