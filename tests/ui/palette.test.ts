// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  filterItems,
  initCommandPalette,
  paletteSource,
  type CommandPalette,
} from "../../ui/terminal/palette";
import { routeTable } from "../../ui/app/routes";

const source = () => paletteSource(routeTable, () => {});

describe("filtering", () => {
  test("usd matches no route or action and lists only the first three symbols", () => {
    const shown = filterItems(source(), "  USD ");
    expect(shown.map((i) => i.id)).toEqual(["sym:EURUSD", "sym:GBPUSD", "sym:USDJPY"]);
    expect(shown.map((i) => [i.group, i.hint])).toEqual([
      ["Symbole", "Ouvrir Euro / Dollar"],
      ["Symbole", "Ouvrir Pound / Dollar"],
      ["Symbole", "Ouvrir Dollar / Yen"],
    ]);
  });

  test("an empty query lists every route, then the actions, then help, by group", () => {
    const shown = filterItems(source(), "");
    expect(shown.map((i) => i.id)).toEqual([
      ...routeTable.map((r) => `route:${r.id}`),
      "action:calc",
      "action:journal",
      "action:cmd",
    ]);
    expect([...new Set(shown.map((i) => i.group))]).toEqual([
      "MON VAZA",
      "TRADING",
      "MON ESPACE",
      "Actions",
      "Aide",
    ]);
  });

  test.each([
    ["trading", ["route:terminal", "route:calculator", "route:journal", "route:analytics"]],
    ["mt4", ["route:accounts", "action:journal"]],
    ["raccourci", ["action:calc", "action:cmd"]],
    ["dax", ["sym:GER40"]],
    ["zzz", []],
    // Accents and case aside.
    ["resul", ["route:analytics"]],
    ["RÉSUL", ["route:analytics"]],
  ])("query %s", (query, ids) => {
    expect(filterItems(source(), query).map((i) => i.id)).toEqual(ids);
  });

  test("items are shown grouped, in the order in which groups first occur", () => {
    const mixed = [
      { id: "a", label: "zz1", hint: "", group: "G1", run() {} },
      { id: "b", label: "zz2", hint: "", group: "", run() {} },
      { id: "c", label: "zz3", hint: "", group: "G1", run() {} },
    ];
    const shown = filterItems(mixed, "zz");
    expect(shown.map((i) => i.id)).toEqual(["a", "c", "b"]);
  });
});

describe("overlay", () => {
  let palette: CommandPalette;
  let selected: string[];
  const onSelect = (e: Event) => selected.push((e as CustomEvent<{ symbol: string }>).detail.symbol);
  const input = () => palette.el.querySelector<HTMLInputElement>(".cmd-input")!;
  const type = (text: string) => {
    input().value = text;
    input().dispatchEvent(new Event("input"));
  };
  const key = (k: string, target: EventTarget = input(), init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  };
  const selectedLabel = () => palette.el.querySelector(".cmd-item.selected .cmd-label")?.textContent;

  beforeEach(() => {
    vi.useFakeTimers();
    selected = [];
    window.addEventListener("qel:select-symbol", onSelect);
    palette = initCommandPalette(routeTable, false, () => {});
  });
  afterEach(() => {
    palette.destroy();
    window.removeEventListener("qel:select-symbol", onSelect);
    vi.useRealTimers();
    document.body.innerHTML = "";
  });

  test("Ctrl+K opens with an empty field and focuses it; Escape anywhere closes", () => {
    expect(palette.el.hidden).toBe(true);
    const event = key("K", window, { ctrlKey: true });
    expect(event.defaultPrevented).toBe(true);
    expect(palette.isOpen()).toBe(true);
    expect(palette.el.querySelectorAll(".cmd-item")).toHaveLength(12);
    expect(palette.el.querySelectorAll(".cmd-group")[0]!.textContent).toBe("MON VAZA");
    vi.advanceTimersByTime(10);
    expect(document.activeElement).toBe(input());
    key("Escape", document.body);
    expect(palette.isOpen()).toBe(false);
    key("k", window, { metaKey: true });
    expect(palette.isOpen()).toBe(true);
  });

  test("closing gives the focus back to what opened the palette", () => {
    document.body.insertAdjacentHTML("beforeend", '<button id="opener">Palette</button>');
    const opener = document.getElementById("opener") as HTMLButtonElement;
    opener.focus();
    key("k", window, { ctrlKey: true });
    vi.advanceTimersByTime(10);
    expect(document.activeElement).toBe(input());
    key("Escape");
    expect(document.activeElement).toBe(opener);
    // An opener gone in the meantime: the page's title takes the focus, never the body.
    document.body.insertAdjacentHTML("beforeend", '<h1 id="page-title">Terminal</h1>');
    key("k", window, { ctrlKey: true });
    opener.remove();
    key("Escape");
    expect(document.activeElement?.id).toBe("page-title");
  });

  test("arrows move the selection within the list and Enter runs it and closes", () => {
    palette.open();
    type("usd");
    expect(selectedLabel()).toBe("EURUSD");
    key("ArrowUp");
    expect(selectedLabel()).toBe("EURUSD");
    expect(key("ArrowDown").defaultPrevented).toBe(true);
    key("ArrowDown");
    key("ArrowDown");
    expect(selectedLabel()).toBe("USDJPY");
    key("ArrowUp");
    key("Enter");
    expect(selected).toEqual(["GBPUSD"]);
    expect(palette.isOpen()).toBe(false);
    expect(input().value).toBe("");
  });

  test("typing selects the first item again", () => {
    palette.open();
    key("ArrowDown");
    key("ArrowDown");
    type("us");
    expect(palette.el.querySelector(".cmd-item.selected")).toBe(palette.el.querySelector(".cmd-item"));
  });

  test("an empty list says so; arrows and Enter run nothing, Enter still closes", () => {
    palette.open();
    type("zzzz");
    expect(palette.el.querySelector(".cmd-empty")!.textContent).toBe("Aucun résultat");
    key("ArrowDown");
    key("ArrowUp");
    key("Enter");
    expect(selected).toEqual([]);
    expect(palette.isOpen()).toBe(false);
  });

  test("a click on an item runs it; a click on the backdrop closes", () => {
    palette.open();
    type("gold");
    palette.el.querySelector<HTMLElement>(".cmd-backdrop")!.click();
    expect(palette.isOpen()).toBe(false);
    palette.open();
    type("calculateur");
    const items = palette.el.querySelectorAll<HTMLElement>(".cmd-item");
    items[items.length - 1]!.click();
    expect(window.location.hash).toBe("#calculator");
    expect(palette.isOpen()).toBe(false);
  });

  test("after destroy Ctrl+K does nothing and the overlay is gone", () => {
    palette.destroy();
    expect(document.querySelector(".cmd-palette")).toBeNull();
    const event = key("k", window, { ctrlKey: true });
    expect(event.defaultPrevented).toBe(false);
  });
});
