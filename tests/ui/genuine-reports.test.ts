// A missing folder of genuine reports skips their tests on a developer's checkout and fails a
// CI run.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, test } from "vitest";
import { reportsPresent } from "./genuine-reports";

const here = mkdtempSync(join(tmpdir(), "qel-reports-"));
const missing = join(here, "absent");

test.each([
  [here, false, true],
  [here, true, true],
  [missing, false, false],
])("%s, CI %s: present %s", (dir, ci, present) => {
  expect(reportsPresent(dir, ci)).toBe(present);
});

test("a missing folder under CI fails", () => {
  expect(() => reportsPresent(missing, true)).toThrow(/missing under CI/);
});
