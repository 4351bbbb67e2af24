// @vitest-environment happy-dom
import { afterEach, expect, test, vi } from "vitest";
import { clockText, paletteShortcut, terminalTopBar, zoneLabel } from "../../ui/terminal/topbar";
import { routeTable } from "../../ui/app/routes";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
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

test.each([
  ["MacIntel", "⌘K"],
  ["iPad", "⌘K"],
  ["Linux x86_64", "Ctrl K"],
  ["Win32", "Ctrl K"],
  ["", "Ctrl K"],
])("palette shortcut on %j", (platform, label) => {
  expect(paletteShortcut(platform)).toBe(label);
});

test("brand, pills marked from the fragment, palette button, ticking clock, clean teardown", () => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 15, 10, 0, 0));
  vi.spyOn(navigator, "platform", "get").mockReturnValue("Linux x86_64");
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
  expect(bar.el.querySelector(".v3-cmd")!.textContent).toBe("Ctrl K rechercher");
  expect(bar.el.querySelector(".clk")!.textContent).toBe("10:00:00");
  vi.advanceTimersByTime(2000);
  expect(bar.el.querySelector(".clk")!.textContent).toBe("10:00:02");
  bar.destroy();
  expect(vi.getTimerCount()).toBe(0);
  expect(document.querySelector(".v3-topbar")).toBeNull();
});

test("pills that do not fit go into the Plus menu, which follows the current route", () => {
  window.location.hash = "#settings";
  const bar = terminalTopBar(routeTable, () => {});
  document.body.append(bar.el);
  // happy-dom does no layout: each shown pill is 100 px wide and the bar has room for 350 px.
  const nav = bar.el.querySelector<HTMLElement>(".v3-nav")!;
  let room = 350;
  const shown = () => [...nav.querySelectorAll<HTMLElement>(".v3-pill")].filter((p) => !p.hidden);
  Object.defineProperty(nav, "scrollWidth", { get: () => shown().length * 100 });
  Object.defineProperty(nav, "clientWidth", { get: () => room });
  const more = bar.el.querySelector<HTMLElement>(".v3-more")!;
  const button = bar.el.querySelector<HTMLElement>(".v3-more-button")!;
  const listed = () =>
    [...bar.el.querySelectorAll<HTMLElement>(".v3-more-item")]
      .filter((a) => !a.hidden)
      .map((a) => a.dataset.route);

  bar.refresh();
  expect(shown().map((p) => p.dataset.route)).toEqual(["overview", "vip", "terminal"]);
  expect(more.hidden).toBe(false);
  expect(listed()).toEqual(routeTable.slice(3).map((r) => r.id));
  expect(button.classList.contains("active")).toBe(true);

  button.click();
  expect(button.getAttribute("aria-expanded")).toBe("true");
  expect(bar.el.querySelector<HTMLElement>(".v3-more-menu")!.hidden).toBe(false);
  document.body.click();
  expect(bar.el.querySelector<HTMLElement>(".v3-more-menu")!.hidden).toBe(true);

  window.location.hash = "#vip";
  window.dispatchEvent(new HashChangeEvent("hashchange"));
  expect(button.classList.contains("active")).toBe(false);

  room = 2000;
  bar.refresh();
  expect(shown()).toHaveLength(routeTable.length);
  expect(more.hidden).toBe(true);
  expect(listed()).toEqual([]);
  bar.destroy();
});

test.each([
  // [hub state, bar's room beside the brand, pills shown, note shrunk to its dot]
  ["unknown", 1035, 9, false],
  // The longer note no longer leaves room for the nine pills: it gives way, not a pill.
  ["down", 1035, 9, true],
  ["down", 1300, 9, false],
  ["up", 700, 7, true],
  ["down", 500, 5, true],
] as const)("hub %s, %i px: %i pills, note shrunk %s", (state, base, count, compact) => {
  const bar = terminalTopBar(routeTable, () => {});
  document.body.append(bar.el);
  // happy-dom does no layout: each shown pill is 100 px wide and the note takes 5 px a letter
  // from the pills' room unless the bar is compact.
  const nav = bar.el.querySelector<HTMLElement>(".v3-nav")!;
  const note = bar.el.querySelector<HTMLElement>(".v3-hub-text")!;
  const shown = () => [...nav.querySelectorAll<HTMLElement>(".v3-pill")].filter((p) => !p.hidden);
  const isCompact = () => bar.el.classList.contains("compact");
  Object.defineProperty(nav, "scrollWidth", { get: () => shown().length * 100 });
  Object.defineProperty(nav, "clientWidth", {
    get: () => base - (isCompact() ? 0 : note.textContent!.length * 5),
  });
  bar.refresh();
  bar.setHubState(state);
  expect(shown()).toHaveLength(count);
  expect(isCompact()).toBe(compact);
  expect(bar.el.querySelector<HTMLElement>(".v3-more")!.hidden).toBe(count === routeTable.length);
  bar.destroy();
});
