// @vitest-environment happy-dom
import { beforeEach, describe, expect, test, vi } from "vitest";

const terminal = vi.hoisted(() => ({ homeV3: vi.fn(), destroyV3: vi.fn() }));
const member = vi.hoisted(() => ({ mountVip: vi.fn(), destroyVip: vi.fn() }));
// The modules' views, calling the entry points the tests watch.
vi.mock("../../ui/terminal/index", () => ({
  terminalView: (routes: unknown, owner: boolean) => ({
    mount: () => terminal.homeV3(routes, owner),
    unmount: () => terminal.destroyV3(),
  }),
}));
vi.mock("../../ui/member/index", () => ({
  memberView: { mount: (el: HTMLElement) => member.mountVip(el), unmount: () => member.destroyVip() },
}));
vi.mock("../../ui/styles/terminal.css?url", () => ({ default: "/assets/terminal-test.css" }));

import { routeTable } from "../../ui/app/routes";
import { currentRoute } from "../../ui/app/router";
import { flush, go, renderShellWithTerminalSheet } from "./fixtures/router-page";

beforeEach(() => {
  renderShellWithTerminalSheet();
  vi.clearAllMocks();
});

describe("skeleton", () => {
  test("has every region and the navigation in table order with group headings", () => {
    for (const id of [
      "connection-status",
      "breadcrumb",
      "content",
      "eyebrow",
      "page-title",
      "page-description",
      "page-actions",
      "page-body",
      "toasts",
      "dialog",
    ]) {
      expect(document.getElementById(id), id).not.toBeNull();
    }
    const nav = document.querySelector('nav[aria-label="Navigation principale"]')!;
    const items = Array.from(nav.children).map((el) =>
      el.classList.contains("nav-group") ? `# ${el.textContent}` : el.getAttribute("data-route"),
    );
    expect(items).toEqual([
      "# MON VAZA",
      "overview",
      "vip",
      "# TRADING",
      "terminal",
      "calculator",
      "journal",
      "analytics",
      "# MON ESPACE",
      "accounts",
      "settings",
      "help",
    ]);
    // Named by its visible text (speech input needs it), then where it leads.
    expect(document.querySelector(".brand")?.hasAttribute("aria-label")).toBe(false);
    expect(document.querySelector(".brand .visually-hidden")?.textContent).toBe(", accueil");
    expect(document.getElementById("connection-status")?.textContent).toBe("Stockage sur cet appareil");
    expect(document.querySelector("#content")?.getAttribute("tabindex")).toBe("-1");
    expect(document.getElementById("switch-space")).toBeNull();
  });

  test("menu button toggles the drawer, Escape closes it, the skip link moves focus", () => {
    const menu = document.querySelector<HTMLButtonElement>(".mobile-nav")!;
    expect(menu.getAttribute("aria-expanded")).toBe("false");
    menu.click();
    expect([document.body.classList.contains("nav-open"), menu.getAttribute("aria-expanded")]).toEqual([
      true,
      "true",
    ]);
    menu.click();
    expect([document.body.classList.contains("nav-open"), menu.getAttribute("aria-expanded")]).toEqual([
      false,
      "false",
    ]);
    menu.click();
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect([document.body.classList.contains("nav-open"), menu.getAttribute("aria-expanded")]).toEqual([
      false,
      "false",
    ]);

    const skip = document.querySelector<HTMLAnchorElement>(".skip")!;
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    skip.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(document.activeElement?.id).toBe("content");
  });
});

describe("renderRoute", () => {
  test.each(routeTable.map((route) => [route.id, route]))(
    "%s sets the header and the active link",
    (id, route) => {
      document.body.classList.add("nav-open");
      go(id);
      expect(document.title).toBe(`${route.label} · QEL Vaza`);
      expect(document.getElementById("page-title")?.textContent).toBe(route.label);
      expect(document.getElementById("breadcrumb")?.textContent).toBe(route.label);
      expect(document.getElementById("eyebrow")?.textContent).toBe(route.group);
      expect(document.getElementById("page-description")?.textContent).toBe(route.description);
      const active = Array.from(document.querySelectorAll(".nav-link.active"));
      expect(active.map((a) => [a.getAttribute("data-route"), a.getAttribute("aria-current")])).toEqual([
        [id, "page"],
      ]);
      expect(document.body.classList.contains("nav-open")).toBe(false);
    },
  );

  test("an id that names no route shows the overview and keeps the id as it came", () => {
    go("accounts");
    go("<nope>");
    expect(currentRoute).toBe("<nope>");
    expect(document.querySelector(".nav-link.active")?.getAttribute("data-route")).toBe("overview");
    expect(document.getElementById("unified-vaza")).not.toBeNull();
    expect(document.getElementById("page-actions")?.innerHTML).toBe("");
  });

  test("leaving the terminal before its module arrives mounts nothing and tears it down", async () => {
    go("terminal");
    go("overview");
    await flush();
    expect(terminal.homeV3).not.toHaveBeenCalled();
    expect(terminal.destroyV3).toHaveBeenCalled();
  });

  test("a mounted terminal is mounted once with the route table and torn down when left", async () => {
    go("terminal");
    go("terminal");
    await flush();
    expect(terminal.homeV3.mock.calls).toEqual([[routeTable, false]]);
    expect(document.querySelectorAll('link[rel="stylesheet"]')).toHaveLength(1);
    go("help");
    expect(terminal.destroyV3).toHaveBeenCalledTimes(1);
    go("accounts");
    expect(terminal.destroyV3).toHaveBeenCalledTimes(1);
  });

  test("a terminal whose mount fails says so in the page body", async () => {
    terminal.homeV3.mockRejectedValueOnce(new Error("Graphique <b>impossible</b>"));
    go("terminal");
    await flush();
    const notice = document.querySelector("#page-body .notice.error");
    expect(notice?.querySelector("strong")?.textContent).toBe("Terminal marché indisponible");
    expect(notice?.querySelector("p")?.textContent).toBe("Graphique <b>impossible</b>");
  });

  test("the member space mounts in #vip-space only while its route is current", async () => {
    go("vip");
    await flush();
    const container = document.getElementById("vip-space");
    expect(member.mountVip.mock.calls).toEqual([[container]]);
    expect(member.destroyVip).not.toHaveBeenCalled();

    go("vip");
    go("journal");
    await flush();
    expect(member.mountVip).toHaveBeenCalledTimes(1);
    expect(member.destroyVip).toHaveBeenCalled();
  });
});
