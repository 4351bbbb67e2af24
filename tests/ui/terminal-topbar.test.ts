// @vitest-environment happy-dom
import { afterEach, expect, test, vi } from "vitest";
import { clockText, terminalTopBar, zoneLabel } from "../../ui/terminal/topbar";
import { routeTable } from "../../ui/app/routes";

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
  window.location.hash = "";
});

test.each([
  [new Date(2026, 0, 1, 9, 5, 7), "09:05:07"],
  [new Date(2026, 0, 1, 23, 59, 0), "23:59:00"],
])("clock text of %s", (date, text) => {
  expect(clockText(date)).toBe(text);
});

test.each([
  ["Europe/Paris", "Paris"],
  ["America/Argentina/Buenos_Aires", "Buenos_Aires"],
  ["UTC", "UTC"],
])("zone label of %s", (zone, label) => {
  expect(zoneLabel(zone)).toBe(label);
});

test("brand, pills marked from the fragment, palette button, ticking clock, clean teardown", () => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 15, 10, 0, 0));
  window.location.hash = "#terminal";
  const opened: number[] = [];
  const bar = terminalTopBar(routeTable, () => opened.push(1));
  document.body.append(bar.el);
  expect(bar.el.querySelector(".brand-mini")!.textContent).toBe("QQEL VAZA");
  expect(bar.el.querySelector("nav")!.getAttribute("aria-label")).toBe("Navigation");
  const active = () => [...bar.el.querySelectorAll(".v3-pill.active")].map((a) => a.getAttribute("href"));
  expect(active()).toEqual(["#terminal"]);
  window.location.hash = "";
  window.dispatchEvent(new HashChangeEvent("hashchange"));
  expect(active()).toEqual(["#overview"]);
  expect(bar.el.querySelector(".v3-hub")!.textContent).toBe("Hub · sondé toutes les 30 s");
  bar.el.querySelector<HTMLElement>(".v3-cmd")!.click();
  expect(opened).toEqual([1]);
  expect(bar.el.querySelector(".v3-cmd")!.textContent).toBe("⌘K rechercher");
  expect(bar.el.querySelector(".clk")!.textContent).toBe("10:00:00");
  vi.advanceTimersByTime(2000);
  expect(bar.el.querySelector(".clk")!.textContent).toBe("10:00:02");
  bar.destroy();
  expect(vi.getTimerCount()).toBe(0);
  expect(document.querySelector(".v3-topbar")).toBeNull();
});
