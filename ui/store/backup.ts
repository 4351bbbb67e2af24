// The journal's part of a backup: the workspace as two-space JSON, keys in the order the value holds them,
// non-ASCII characters as themselves, no byte-order mark and no final line break. JSON.stringify
// already writes numbers in their shortest round-trip form (1e-7, 1e+21 and so on).
import type { Workspace } from "./workspace";

// A full journal (100 000 operations) writes about 65 MB; the cap leaves room for its notes and
// tags, so that every backup the application writes can be restored.
export const BACKUP_MAX_BYTES = 250_000_000;
export const MSG_BACKUP_TOO_LARGE = "Sauvegarde trop volumineuse (250 Mo maximum).";

export function backupText(workspace: Workspace): string {
  return JSON.stringify(workspace, null, 2);
}

/** "qel-desk-YYYY-MM-DD.zip" with the UTC date of `now`: the journal and its screenshots in one file. */
export function backupFileName(now: Date = new Date()): string {
  return `qel-desk-${now.toISOString().slice(0, 10)}.zip`;
}
