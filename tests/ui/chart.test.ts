// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { candleChart, type CandleChart, type CrosshairInfo } from "../../ui/terminal/chart";
import { aggregateCandles } from "../../ui/chart/bars";
import { candleScale, priceY } from "../../ui/chart/candle-scale";
import { chartLayout } from "../../ui/chart/layout";
import { visibleWindow } from "../../ui/chart/viewport";
import { priceText } from "../../ui/terminal/catalogue";
import { NoDataProvider } from "../../ui/terminal/provider";
import { minuteCandles, quote, TestProvider } from "./terminal-test-provider";

let chart: CandleChart | null = null;
let provider: TestProvider;

beforeEach(() => {
  vi.useFakeTimers();
  provider = new TestProvider();
  provider.candleData.set("EURUSD", minuteCandles(480, 1.08));
});
afterEach(() => {
  chart?.destroy();
  chart = null;
  document.body.innerHTML = "";
  vi.useRealTimers();
});

function mount(options: Partial<Parameters<typeof candleChart>[0]> = {}): CandleChart {
  chart = candleChart({ initialSymbol: "EURUSD", height: 320, provider, ...options });
  document.body.append(chart.el);
  const svg = chart.el.querySelector("svg")!;
  // The drawing is laid out 1600 × 640 px on screen (twice its coordinate space).
  svg.getBoundingClientRect = () => ({
    left: 0,
    top: 0,
    width: 1600,
    height: 640,
    right: 1600,
    bottom: 640,
    x: 0,
    y: 0,
    toJSON: () => ({}),
  });
  return chart;
}
interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
  up: boolean;
}
/** The rectangles drawn by the body (or volume) paths, left to right. */
function boxes(selector: string): Box[] {
  const out: Box[] = [];
  for (const path of chart!.el.querySelectorAll(selector)) {
    const up = path.classList.contains("up");
    for (const m of (path.getAttribute("d") ?? "").matchAll(
      /M(-?[\d.]+) (-?[\d.]+)h([\d.]+)v([\d.]+)h-[\d.]+Z/g,
    )) {
      out.push({ x: Number(m[1]), y: Number(m[2]), w: Number(m[3]), h: Number(m[4]), up });
    }
  }
  return out.sort((a, b) => a.x - b.x);
}
const bodies = () => boxes(".candle-layer .bodies");
const wheel = (deltaY: number) =>
  chart!.el
    .querySelector("svg")!
    .dispatchEvent(new WheelEvent("wheel", { deltaY, bubbles: true, cancelable: true }));
const hit = () => chart!.el.querySelector(".chart-hit")!;

describe("without a feed", () => {
  test("placeholder with the symbol, empty statistics, crosshair follows with a null price", () => {
    const seen: CrosshairInfo[] = [];
    mount({ provider: new NoDataProvider(), initialSymbol: "XAUUSD", onCrosshair: (c) => seen.push(c) });
    const text = chart!.el.querySelector(".candle-layer")!.textContent;
    expect(text).toContain("Aucun flux prix connecté");
    expect(text).toContain("Brancher TradingView / ATAS → /api/vaza/market");
    expect(text).toContain("symbole: XAUUSD");
    expect(chart!.el.querySelector(".candle-stats")!.innerHTML).toBe("");
    expect(chart!.el.querySelector(".grid-layer")!.innerHTML).toBe("");
    hit().dispatchEvent(new MouseEvent("mousemove", { clientX: 800, clientY: 200, bubbles: true }));
    const v = chart!.el.querySelector(".crosshair-v")!;
    expect(v.getAttribute("visibility")).toBe("visible");
    expect(v.getAttribute("x1")).toBe("400");
    expect(chart!.el.querySelector(".crosshair-h")!.getAttribute("y1")).toBe("100");
    hit().dispatchEvent(new MouseEvent("mousemove", { clientX: 1590, clientY: 200, bubbles: true }));
    expect(v.getAttribute("visibility")).toBe("hidden");
    hit().dispatchEvent(new MouseEvent("mouseleave"));
    expect(seen).toEqual([{ price: null }, { price: null }]);
  });
});

describe("with candles", () => {
  test("M5 folds 480 minutes into 96 bars and shows the newest 80 at their geometry", () => {
    mount();
    const bars = visibleWindow(aggregateCandles(provider.candleData.get("EURUSD")!, "M5"), 1, 0);
    expect(bars).toHaveLength(80);
    const layout = chartLayout(320, true);
    const scale = candleScale(bars, layout);
    const barX = (i: number) => scale.x.x(i);
    const rects = bodies();
    expect(rects).toHaveLength(80);
    rects.forEach((rect, i) => {
      const bar = bars[i]!;
      expect(rect.x).toBeCloseTo(barX(i) - scale.bodyWidth / 2, 1);
      expect(rect.w).toBeCloseTo(scale.bodyWidth, 1);
      expect(rect.y).toBeCloseTo(Math.min(priceY(bar.o, scale), priceY(bar.c, scale)), 1);
      expect(rect.up).toBe(bar.c >= bar.o);
    });
    const last = bars[79]!;
    expect(chart!.el.querySelector(".bodies.up")!.getAttribute("fill")).toBe("#72c8ac");
    expect(chart!.el.querySelector(".bodies.down")!.getAttribute("fill")).toBe("#ee9292");
    const wicks =
      (chart!.el.querySelector(".wicks.up")!.getAttribute("d") ?? "") +
      (chart!.el.querySelector(".wicks.down")!.getAttribute("d") ?? "");
    expect(wicks.match(/M/g)).toHaveLength(80);
    const lastWick = `M${Math.round(barX(79) * 100) / 100} ${Math.round(priceY(last.h, scale) * 100) / 100}V${Math.round(priceY(last.l, scale) * 100) / 100}`;
    expect(wicks).toContain(lastWick);
    // Time labels are centred on bars 0, 19, 39, 59 and 79; the first one would cross the left edge.
    const timeLabels = [...chart!.el.querySelectorAll(".time-label")];
    expect(timeLabels.map((t) => [t.getAttribute("x"), t.getAttribute("text-anchor")])).toEqual([
      ["0", "start"],
      ...[19, 39, 59, 79].map((i) => [String(Math.round(barX(i) * 100) / 100), "middle"]),
    ]);
    expect(timeLabels.map((t) => t.getAttribute("y"))).toEqual(Array(5).fill("314"));
    const labels = [...chart!.el.querySelectorAll(".grid-layer text:not(.time-label)")].map(
      (t) => t.textContent,
    );
    expect(labels[0]).toBe(priceText(scale.top, "EURUSD"));
    expect(labels[6]).toBe(priceText(scale.bottom, "EURUSD"));
    const volumes = boxes(".volume-layer path");
    expect(volumes).toHaveLength(80);
    const tallest = Math.max(...bars.map((b) => b.v));
    const v79 = volumes[79]!;
    expect(v79.y + v79.h).toBeCloseTo(266, 1); // volume bars stand on y = 266
    expect(v79.h).toBeCloseTo((last.v / tallest) * 32, 1);
    const stats = chart!.el.querySelector(".candle-stats")!;
    expect(stats.querySelector(".cs-name")!.textContent).toBe("EURUSD");
    expect(stats.querySelector(".cs-price")!.textContent).toBe(priceText(last.c, "EURUSD"));
    const change = last.c - bars[0]!.o;
    const changeEl = stats.querySelector(".cs-change")!;
    expect(changeEl.className).toBe(`cs-change ${change >= 0 ? "pos" : "neg"}`);
    expect(changeEl.textContent).toMatch(/^[▲▼] \d,\d{5} \([+-]\d+\.\d\d%\)$/);
    expect(stats.querySelector(".cs-meta")!.textContent).toMatch(
      /^O 1,\d{5} · H 1,\d{5} · L 1,\d{5} · V [\d\u202f]+$/,
    );
  });

  test("the live quote draws its line and tag, and each new quote redraws", () => {
    provider.quoteData.set("EURUSD", quote("EURUSD", 1.08, 0.001));
    mount({ initialTF: "M1" });
    expect(chart!.el.querySelector(".live-line text")!.textContent).toBe("1,08000");
    provider.push(quote("EURUSD", 1.0812, 0.002));
    expect(chart!.el.querySelector(".live-line text")!.textContent).toBe("1,08120");
  });

  test("a window of one bar leaves the previous drawing untouched", () => {
    provider.candleData.set("EURUSD", minuteCandles(3, 1.08));
    mount({ initialTF: "M1" });
    const before = chart!.el.querySelector("svg")!.innerHTML;
    expect(bodies()).toHaveLength(3);
    provider.candleData.set("EURUSD", minuteCandles(1, 2));
    vi.advanceTimersByTime(1500);
    expect(chart!.el.querySelector("svg")!.innerHTML).toBe(before);
  });

  test("flat prices draw 1-unit bodies", () => {
    provider.candleData.set(
      "EURUSD",
      minuteCandles(10, 1).map((c) => ({ ...c, o: 1, h: 1, l: 1, c: 1 })),
    );
    mount({ initialTF: "M1" });
    expect(bodies().map((r) => r.h)).toEqual(Array(10).fill(1));
  });

  test("wheel zoom stays within 40 and 320 bars, drag widens into the past up to 480", () => {
    mount({ initialTF: "M1" });
    for (let i = 0; i < 16; i++) wheel(-120); // 1.1^16 > 4
    expect(bodies()).toHaveLength(320);
    hit().dispatchEvent(new MouseEvent("mousedown", { clientX: 100, button: 0, bubbles: true }));
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 100 + 10_000 }));
    window.dispatchEvent(new MouseEvent("mouseup"));
    expect(bodies()).toHaveLength(480);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 0 })); // drag over: ignored
    expect(bodies()).toHaveLength(480);
    for (let i = 0; i < 21; i++) wheel(120); // 4 × 0.9^21 < 0.5
    expect(bodies()).toHaveLength(40 + 160); // zoom out keeps the offset
    chart!.el.querySelector<HTMLElement>('.tf-btn[data-tf="M1"]')!.click();
    expect(bodies()).toHaveLength(80);
  });

  test("a symbol change after zoom and drag shows the newest 80 bars again", () => {
    provider.candleData.set("GBPUSD", minuteCandles(480, 1.27));
    mount({ initialTF: "M1" });
    wheel(-1);
    hit().dispatchEvent(new MouseEvent("mousedown", { clientX: 0, button: 0 }));
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 400 }));
    expect(bodies().length).toBeGreaterThan(88);
    chart!.setSymbol("GBPUSD");
    expect(bodies()).toHaveLength(80);
    expect(chart!.el.querySelector(".cs-name")!.textContent).toBe("GBPUSD");
  });

  test("D1 labels show dates, other timeframes hours and minutes", () => {
    const days = Array.from({ length: 5 }, (_, d) =>
      minuteCandles(3, 1.08, Date.UTC(2026, 11, 10 + d, 12) / 1000),
    ).flat();
    provider.candleData.set("EURUSD", days);
    mount();
    chart!.setTF("D1");
    const active = chart!.el.querySelectorAll(".tf-btn.active");
    expect([...active].map((b) => b.textContent)).toEqual(["D1"]);
    const d1 = [...chart!.el.querySelectorAll(".time-label")].map((t) => t.textContent);
    expect(d1).toHaveLength(5);
    for (const label of d1) expect(label).toMatch(/^\d{2} \S+$/);
    expect(d1).toContain("14 déc.");
    chart!.setTF("M5");
    for (const t of chart!.el.querySelectorAll(".time-label")) expect(t.textContent).toMatch(/^\d{2}:\d{2}$/);
  });

  test("the crosshair passes the price under the pointer", () => {
    const seen: CrosshairInfo[] = [];
    mount({ initialTF: "M1", onCrosshair: (c) => seen.push(c) });
    const scale = candleScale(
      visibleWindow(provider.candleData.get("EURUSD")!, 1, 0),
      chartLayout(320, true),
    );
    hit().dispatchEvent(new MouseEvent("mousemove", { clientX: 800, clientY: 24 })); // y = 12: the top
    expect(seen[0]!.price).toBeCloseTo(scale.top, 8);
  });

  test("destroy stops the timer, cancels the subscription and the drag listeners", () => {
    mount({ initialTF: "M1" });
    expect(provider.subscriberCount()).toBe(1);
    expect(vi.getTimerCount()).toBe(1);
    hit().dispatchEvent(new MouseEvent("mousedown", { clientX: 0, button: 0 }));
    const drawing = chart!.el.querySelector("svg")!.innerHTML;
    chart!.destroy();
    expect(vi.getTimerCount()).toBe(0);
    expect(provider.subscriberCount()).toBe(0);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 900 }));
    provider.candleData.set("EURUSD", minuteCandles(480, 5));
    provider.push(quote("EURUSD", 5, 0));
    vi.advanceTimersByTime(5000);
    expect(chart!.el.querySelector("svg")!.innerHTML).toBe(drawing);
  });
});
