// @vitest-environment happy-dom
import { beforeEach, expect, test, vi } from "vitest";

type Modules = typeof import("../../ui/shell/modules");

let attached: HTMLLinkElement[];

// A fresh loader module per test (it keeps page-lifetime caches); linked sheets are captured
// instead of fetched, and the test decides when each one loads or fails.
async function fresh(): Promise<Modules> {
  vi.resetModules();
  document.head.innerHTML = "";
  attached = [];
  vi.spyOn(document.head, "append").mockImplementation((...nodes) => {
    for (const node of nodes) attached.push(node as HTMLLinkElement);
  });
  return import("../../ui/shell/modules");
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  vi.restoreAllMocks();
});

test("a module loads once, after its style sheet has loaded", async () => {
  const { loadModule } = await fresh();
  const module = { homeV3: () => undefined };
  const loader = vi.fn(async () => module);
  const first = loadModule(loader, ["./assets/terminal-x.css"]);
  const second = loadModule(loader, ["./assets/terminal-x.css"]);
  await settle();
  expect(attached.map((link) => [link.rel, new URL(link.href).pathname])).toEqual([
    ["stylesheet", "/assets/terminal-x.css"],
  ]);
  expect(loader).not.toHaveBeenCalled();
  attached[0]!.dispatchEvent(new Event("load"));
  expect(await first).toBe(module);
  expect(await second).toBe(module);
  expect(await loadModule(loader, ["./assets/terminal-x.css"])).toBe(module);
  expect(loader).toHaveBeenCalledTimes(1);
  expect(attached).toHaveLength(1);
});

test("a sheet already linked in the document is not linked again", async () => {
  const { loadModule } = await fresh();
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = "/assets/terminal-x.css";
  document.head.appendChild(link);
  await expect(loadModule(async () => 7, ["assets/terminal-x.css"])).resolves.toBe(7);
  expect(attached).toHaveLength(0);
});

test.each([
  ["its style sheet", true],
  ["the module itself", false],
])("when %s fails to load the promise fails, and a later call tries again", async (_name, sheetFails) => {
  const { loadModule } = await fresh();
  let calls = 0;
  const loader = async () => {
    calls++;
    if (!sheetFails && calls === 1) throw new Error("chunk missing");
    return "module";
  };
  const first = loadModule(loader, ["/assets/t.css"]);
  await settle();
  attached[0]!.dispatchEvent(new Event(sheetFails ? "error" : "load"));
  await expect(first).rejects.toThrow(sheetFails ? "feuille de style" : "chunk missing");
  expect(calls).toBe(sheetFails ? 0 : 1);

  const again = loadModule(loader, ["/assets/t.css"]);
  await settle();
  attached.at(-1)!.dispatchEvent(new Event("load"));
  await expect(again).resolves.toBe("module");
});
