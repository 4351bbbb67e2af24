// An operation's screenshots go with it: removing the operation (alone, with its account, by
// undoing its import, or by restoring a backup without it) removes its images too. The images of
// the days are left alone: a day page outlives its operations.
import { type Change, getState, subscribe } from "../store/state";
import { allImages, onImagesChanged, removeOwners } from "./image-store";

const TRADE_PREFIX = "trade:";

/** The trade owners that hold images now (kept in step with the store, so that most changes cost nothing). */
let tradeOwners = new Set<string>();

function tradeIdsOf(change: Change["after"]): Set<string> {
  return new Set(change.workspace.trades.map((t) => t.id));
}

async function readOwners(): Promise<void> {
  const images = await allImages();
  tradeOwners = new Set(images.map((i) => i.owner).filter((o) => o.startsWith(TRADE_PREFIX)));
}

/** Removes the images whose operation is not in the current workspace. */
export async function sweepOrphanImages(): Promise<number> {
  await readOwners();
  if (tradeOwners.size === 0) return 0;
  const ids = tradeIdsOf(getState());
  return removeOwners(
    (owner) => owner.startsWith(TRADE_PREFIX) && !ids.has(owner.slice(TRADE_PREFIX.length)),
  );
}

/**
 * Start-up, once the journal has loaded (never when its load failed: every image would look
 * orphaned). Sweeps once, for images left by a removal that stopped half-way, then follows every
 * change of the operations.
 */
export function keepImagesWithTheirOperations(): () => void {
  const report = (error: unknown): void => {
    setTimeout(() => {
      throw error;
    }, 0);
  };
  void sweepOrphanImages().catch(report);
  const stopImages = onImagesChanged(() => void readOwners().catch(report));
  const stopState = subscribe(({ before, after }) => {
    if (before.workspace.trades === after.workspace.trades || tradeOwners.size === 0) return;
    const ids = tradeIdsOf(after);
    const gone = [...tradeOwners].filter((owner) => !ids.has(owner.slice(TRADE_PREFIX.length)));
    if (gone.length === 0) return;
    const goneSet = new Set(gone);
    void removeOwners((owner) => goneSet.has(owner)).catch(report);
  });
  return () => {
    stopImages();
    stopState();
  };
}
