import { expect, test, vi } from "vitest";

const hubCall = vi.fn<(path: string, body?: unknown) => Promise<unknown>>();
vi.mock("../../ui/shell/host", () => ({ hubCall }));

const { loadHubRecord } = await import("../../ui/shell/hub-record");

test.each([
  ["an object is given as it came", { ok: true, n: 1 }, undefined, { ok: true, n: 1 }],
  ["a list gives an empty record", [1, 2], "refusé", {}],
  ["null gives an empty record", null, "refusé", {}],
  ["ok: false without a refusal text is kept", { ok: false }, undefined, { ok: false }],
])("%s", async (_name, answer, refused, expected) => {
  hubCall.mockResolvedValueOnce(answer);
  await expect(loadHubRecord("/api/x", { refused })).resolves.toEqual(expected);
});

test("ok: false fails with the refusal text; a body is passed on; hubCall's failure passes through", async () => {
  hubCall.mockResolvedValueOnce({ ok: false, erreur: "" });
  await expect(
    loadHubRecord("/api/x", { refused: "Le hub a refusé la demande.", body: { a: 1 } }),
  ).rejects.toThrow("Le hub a refusé la demande.");
  expect(hubCall).toHaveBeenLastCalledWith("/api/x", { a: 1 });
  hubCall.mockRejectedValueOnce(new Error("Hub injoignable."));
  await expect(loadHubRecord("/api/y", { refused: "x" })).rejects.toThrow("Hub injoignable.");
  expect(hubCall).toHaveBeenLastCalledWith("/api/y");
});
