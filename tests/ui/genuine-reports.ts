// Where the genuine MetaTrader reports are: QEL_MT_REPORTS, or the shared folder beside the
// repository. A developer's checkout may lack it and its tests then skip; under CI a missing
// folder fails the run, so that those tests cannot go quietly unrun.
import { existsSync } from "node:fs";
import { resolve } from "node:path";

export const REPORTS_DIR =
  process.env.QEL_MT_REPORTS ?? resolve(import.meta.dirname, "../../../shared/fixtures/mt-reports");

/** Whether `dir` is there; under CI a missing folder is an error instead of a skip. */
export function reportsPresent(dir: string, ci: boolean): boolean {
  if (existsSync(dir)) return true;
  if (ci) throw new Error(`Genuine MetaTrader reports missing under CI: ${dir} (set QEL_MT_REPORTS)`);
  return false;
}

export const HAVE_REPORTS = reportsPresent(REPORTS_DIR, process.env.CI === "true");
