// @vitest-environment happy-dom
// Modules that fail to load: the view that asked for them says so, a later view is left alone.
import { beforeEach, expect, test, vi } from "vitest";

vi.mock("../../ui/member/index", () => {
  throw new Error("Espace membre introuvable");
});
vi.mock("../../ui/terminal/index", () => {
  throw new Error("Module du terminal absent");
});
vi.mock("../../ui/styles/terminal.css?url", () => ({ default: "/assets/terminal-test.css" }));

import { flush, go, renderShellWithTerminalSheet } from "./fixtures/router-page";

beforeEach(() => {
  renderShellWithTerminalSheet();
});

test.each([
  ["vip", "Espace VIP indisponible"],
  ["terminal", "Terminal marché indisponible"],
])("%s: a notice with the error replaces the page body", async (route, title) => {
  go(route);
  await flush();
  const notice = document.querySelector("#page-body .notice.error");
  expect(notice?.querySelector("strong")?.textContent).toBe(title);
  // The loader's own failure text (the test runner rewords a failing mock's error).
  expect(notice?.querySelector("p")?.textContent).toContain("error when mocking a module");
});

test("a failure that arrives after the trader moved on leaves the new view alone", async () => {
  go("vip");
  go("help");
  await flush();
  expect(document.querySelector("#page-body .notice")).toBeNull();
  expect(document.querySelector("#page-body .guide-steps")).not.toBeNull();
});
