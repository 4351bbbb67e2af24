// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

const hubCall = vi.fn<(path: string, body?: unknown) => Promise<unknown>>();
vi.mock("../../ui/shell/host", () => ({ hubCall, openSpace: vi.fn(async () => {}) }));

const { mountVip, destroyVip, showVipTab } = await import("../../ui/member/index");
const { vip } = await import("../../ui/member/state");

const XSS = '<img src=x onerror="globalThis.__pwned=1"><script>globalThis.__pwned=1</script>';

/** Nothing from the payload became markup: no image, script or frame, no event attribute. */
function expectInert(root: HTMLElement): void {
  expect(root.querySelectorAll("img, script, iframe").length).toBe(0);
  for (const el of root.querySelectorAll("*")) {
    for (const attr of el.getAttributeNames()) expect(attr.startsWith("on"), attr).toBe(false);
  }
  expect((globalThis as { __pwned?: number }).__pwned).toBeUndefined();
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((ok) => (resolve = ok));
  return { promise, resolve };
}

let container: HTMLElement;

beforeEach(() => {
  document.body.innerHTML = '<div id="toasts"></div><div id="vip-space"></div>';
  container = document.getElementById("vip-space") as HTMLElement;
  hubCall.mockReset();
});
afterEach(() => {
  destroyVip();
  vi.useRealTimers();
});

const flush = () => new Promise((ok) => setTimeout(ok, 0));

describe("hub texts are shown as text", () => {
  const answers: Record<string, unknown> = {
    "/api/vaza/vardo-signals": {
      ok: true,
      fraicheur: { value: 10 },
      sources: [{ id: XSS, status: XSS, age_sec: 5, detail: XSS }],
      signals: [
        { symbol: XSS, note: XSS, side: XSS, status: XSS, source: XSS, entry: XSS, result_r: 1, ts: XSS },
      ],
    },
    "/api/vaza/vardo-niveaux": {
      ok: true,
      date: XSS,
      session: XSS,
      version: XSS,
      pine_script: "//@version=5",
      symbols: { [XSS]: { vwap: 1, figure: XSS, liquidity_high: { price: 2, label: XSS } } },
    },
    "/api/vaza/broker-status": {
      ea_connected: false,
      freshness: XSS,
      age_sec: 30,
      last_heartbeat_utc: XSS,
      note: XSS,
      db: XSS,
      last_acks: [{ status: XSS, acked_ts: 1, signal_id: XSS, ticket: XSS }],
      kill_switch: { kill_events_total: 1, last_kill_event: { reason: XSS, ts: 1 }, state_file: { x: XSS } },
      signals_by_status: { [XSS]: 1 },
    },
    "/api/vaza/copy-performance": {
      total: 1,
      actifs: 1,
      par_statut: { [XSS]: 2 },
      pnl_note: XSS,
      recents: [{ id: XSS, symbole: XSS, trade_id: XSS, sens: XSS, statut: XSS, lots: 1 }],
    },
  };
  const history = {
    total: 1,
    pnl_note: XSS,
    rows: [
      {
        id: XSS,
        symbol: XSS,
        trade_id: XSS,
        direction: XSS,
        statut: XSS,
        queue_kind: XSS,
        timeline: [{ statut: XSS, ts: 1 }],
      },
    ],
    sources: [{ id: XSS, status: XSS, detail: XSS, path: XSS }],
  };

  beforeEach(() => {
    hubCall.mockImplementation(async (path) => {
      if (path.startsWith("/api/vaza/copy-history")) return history;
      return answers[path];
    });
  });

  test.each(["feed", "niveaux", "copies"])("tab %s", async (tab) => {
    vip.memberId = tab === "copies" ? "42" : "";
    vip.currentTab = tab;
    mountVip(container);
    await vi.waitFor(() => expect(container.textContent).toContain(XSS));
    await flush();
    expectInert(container);
  });

  test("the aggregate view, a failure's message and a refused copy request", async () => {
    vip.memberId = "";
    vip.currentTab = "copies";
    hubCall.mockImplementation(async (path) => {
      if (path === "/api/vaza/broker-status") throw new Error(XSS);
      return answers[path];
    });
    mountVip(container);
    await vi.waitFor(() => expect(container.querySelector("#vip-broker-body")?.textContent).toContain(XSS));
    await vi.waitFor(() => expect(container.querySelector("#vip-copies-body")?.textContent).toContain(XSS));
    expectInert(container);

    // The hub's `erreur` text reaches the view as hubCall's failure (hubCall turns it into one).
    hubCall.mockImplementation(async () => {
      throw new Error(XSS);
    });
    showVipTab("demande");
    container.querySelector<HTMLFormElement>("#vip-copy-form")?.requestSubmit();
    await vi.waitFor(() => expect(container.querySelector("#vip-copy-result")?.textContent).toContain(XSS));
    expect(container.querySelector("#vip-copy-result")?.textContent).toContain("DEMANDE NON ENREGISTRÉE");
    expectInert(container);
  });
});

describe("refresh and late answers", () => {
  test("the feed's timer starts after its first load; a tab change drops the late answer and the timer", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const signals = { ok: true, signals: [{ symbol: "XAUUSD", side: "buy", status: "OPEN" }] };
    const first = deferred<unknown>();
    hubCall.mockReturnValueOnce(first.promise);
    vip.currentTab = "feed";
    mountVip(container);
    expect(vip.refreshTimer).toBeNull();
    first.resolve(signals);
    await vi.waitFor(() => expect(container.textContent).toContain("XAUUSD"));
    expect(vi.getTimerCount()).toBe(1);

    // The timer asks again every 30 s while the feed is shown.
    hubCall.mockResolvedValue(signals);
    vi.advanceTimersByTime(30_000);
    expect(hubCall).toHaveBeenCalledTimes(2);

    // A slow answer, then the trader moves to the levels: the answer changes nothing.
    const slow = deferred<unknown>();
    hubCall.mockReturnValueOnce(slow.promise);
    vi.advanceTimersByTime(30_000);
    const levels = deferred<unknown>();
    hubCall.mockReturnValueOnce(levels.promise);
    showVipTab("niveaux");
    expect(vi.getTimerCount()).toBe(0);
    slow.resolve({ ok: true, signals: [{ symbol: "LATE" }] });
    await flush();
    expect(container.textContent).not.toContain("LATE");
    expect(container.querySelector("#vip-niveaux")).not.toBeNull();
    expect(vi.getTimerCount()).toBe(0);

    // Unmounted while the levels are pending: nothing is drawn, no timer.
    destroyVip();
    levels.resolve({ ok: true, date: "2026-12-15", symbols: { NAS100: { vwap: 1 } } });
    await flush();
    expect(container.textContent).not.toContain("NAS100");
    expect(vi.getTimerCount()).toBe(0);
  });

  test("leaving while the first feed request is pending starts no timer", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const pending = deferred<unknown>();
    hubCall.mockReturnValueOnce(pending.promise);
    vip.currentTab = "feed";
    mountVip(container);
    destroyVip();
    pending.resolve({ ok: true, signals: [] });
    await flush();
    expect(vi.getTimerCount()).toBe(0);
    expect(container.textContent).toContain("Chargement…");
  });

  test("the copies tab refreshes broker and history together; the levels tab asks once per showing", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    hubCall.mockResolvedValue({ ok: true, total: 0, par_statut: {}, symbols: { A: {} } });
    vip.memberId = "";
    vip.currentTab = "copies";
    mountVip(container);
    await vi.waitFor(() => expect(vi.getTimerCount()).toBe(1));
    const paths = () => hubCall.mock.calls.map(([path]) => path);
    expect(paths().sort()).toEqual(["/api/vaza/broker-status", "/api/vaza/copy-performance"]);
    vi.advanceTimersByTime(30_000);
    expect(hubCall).toHaveBeenCalledTimes(4);

    hubCall.mockClear();
    showVipTab("niveaux");
    showVipTab("niveaux");
    await flush();
    expect(paths()).toEqual(["/api/vaza/vardo-niveaux", "/api/vaza/vardo-niveaux"]);
    vi.advanceTimersByTime(120_000);
    expect(hubCall).toHaveBeenCalledTimes(2);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("copy request", () => {
  test("one request per submission while it runs; filed only on the hub's success", async () => {
    const answer = deferred<unknown>();
    hubCall.mockReturnValueOnce(answer.promise);
    vip.memberId = "42";
    vip.form = { symbole: "NAS100", sens: "sell", capital: "2500" };
    vip.currentTab = "demande";
    mountVip(container);
    const form = container.querySelector<HTMLFormElement>("#vip-copy-form");
    const submit = container.querySelector<HTMLButtonElement>("#vip-copy-submit");
    expect(container.querySelector(".lot-value")?.textContent).toBe("0,03lot");
    form?.requestSubmit();
    form?.requestSubmit();
    expect(submit?.disabled).toBe(true);
    expect(hubCall).toHaveBeenCalledTimes(1);
    expect(hubCall).toHaveBeenCalledWith("/api/vaza/copy-trade", {
      symbole: "NAS100",
      sens: "sell",
      capital_eur: 2500,
      risque_eur: 25,
      lots: 0.03,
      member: "42",
    });
    expect(container.textContent).not.toContain("DEMANDE ENREGISTRÉE");
    answer.resolve({ ok: true, statut: "EN_FILE", order_id: "cp-1" });
    await vi.waitFor(() => expect(container.textContent).toContain("DEMANDE ENREGISTRÉE"));
    expect(container.textContent).toContain("Déposée dans la file locale du hub");
    expect(submit?.disabled).toBe(false);
  });

  test("a capital below 1 is refused before anything is sent", () => {
    vip.form = { symbole: "", sens: "buy", capital: "0,5" };
    vip.currentTab = "demande";
    mountVip(container);
    container.querySelector<HTMLFormElement>("#vip-copy-form")?.requestSubmit();
    expect(hubCall).not.toHaveBeenCalled();
    expect(document.getElementById("toasts")?.textContent).toBe(
      "Renseigne un capital de référence valide (minimum 1 €).",
    );
  });
});

test("a refresh keeps an opened sources disclosure open", async () => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
  hubCall.mockResolvedValue({ ok: true, signals: [], sources: [{ id: "vardo_worker", status: "ok" }] });
  vip.currentTab = "feed";
  mountVip(container);
  await vi.waitFor(() => expect(container.querySelector("#vip-feed details")).not.toBeNull());
  const details = () => container.querySelector<HTMLDetailsElement>("#vip-feed details");
  expect(details()?.open).toBe(false);
  (details() as HTMLDetailsElement).open = true;
  const before = details();
  vi.advanceTimersByTime(30_000);
  await vi.waitFor(() => expect(details()).not.toBe(before));
  expect(details()?.open).toBe(true);
});

test("the sections are tabs: one tab stop, arrows and Home/End move and show, the panel names its tab", async () => {
  hubCall.mockResolvedValue({ ok: true, signals: [] });
  vip.memberId = "";
  vip.currentTab = "feed";
  mountVip(container);
  const tabs = () => [...container.querySelectorAll<HTMLElement>('[role="tab"]')];
  const panel = container.querySelector('[role="tabpanel"]') as HTMLElement;
  expect(tabs().map((t) => t.tabIndex)).toEqual([0, -1, -1, -1]);
  expect(panel.getAttribute("aria-labelledby")).toBe("vip-tab-feed");
  const press = (key: string) =>
    container
      .querySelector("#vip-tabs")
      ?.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  tabs()[0]?.focus();
  press("ArrowLeft");
  expect(vip.currentTab).toBe("demande");
  expect(document.activeElement?.id).toBe("vip-tab-demande");
  press("ArrowRight");
  press("ArrowRight");
  expect(vip.currentTab).toBe("niveaux");
  press("End");
  press("Home");
  expect(vip.currentTab).toBe("feed");
  expect(tabs().map((t) => t.getAttribute("aria-selected"))).toEqual(["true", "false", "false", "false"]);
  expect(panel.getAttribute("aria-labelledby")).toBe("vip-tab-feed");
  destroyVip();
});
