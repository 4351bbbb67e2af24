// @vitest-environment happy-dom
import { beforeEach, expect, test, vi } from "vitest";

// The mode is read from local storage when the module loads: fresh modules per test.
async function fresh() {
  vi.resetModules();
  return {
    privacy: await import("../../ui/shell/privacy"),
    helpers: await import("../../ui/shell/helpers"),
  };
}

beforeEach(() => localStorage.clear());

type Helpers = typeof import("../../ui/shell/helpers");

test.each<[string, (h: Helpers) => string, string, string]>([
  ["an amount", (h) => h.formatMoney(1234.5, "EUR"), "1\u202f234,50\u00a0€", "•••"],
  ["a negative amount", (h) => h.formatMoney(-3, "USD"), "-3,00\u00a0$US", "•••"],
  ["no amount", (h) => h.formatMoney(Number.NaN, "EUR"), "—", "—"],
  ["a result with a planned risk", (h) => h.formatResult(15, 10), "15,00\u00a0$US", "1,50 R"],
  ["a result without one", (h) => h.formatResult(15, null), "15,00\u00a0$US", "•••"],
])("%s, off then on", async (_name, format, off, on) => {
  const { privacy, helpers } = await fresh();
  expect(format(helpers)).toBe(off);
  privacy.setPrivacy(true);
  expect(format(helpers)).toBe(on);
});

test("the choice is kept for the next start and listeners hear each change", async () => {
  const first = await fresh();
  const heard: boolean[] = [];
  first.privacy.onPrivacyChanged((on) => heard.push(on));
  first.privacy.setPrivacy(true);
  const second = await fresh();
  expect(second.privacy.isPrivacyOn()).toBe(true);
  second.privacy.setPrivacy(false);
  expect((await fresh()).privacy.isPrivacyOn()).toBe(false);
  expect(heard).toEqual([true]);
});
