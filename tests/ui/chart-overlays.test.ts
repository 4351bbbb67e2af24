// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from "vitest";
import type { Candle } from "../../ui/chart/bars";
import { candleChartView, type CandleChartView } from "../../ui/chart/candle-chart";
import { barIndexAt, candleScale, priceY } from "../../ui/chart/candle-scale";
import { chartLayout } from "../../ui/chart/layout";
import { bandScale, risingScale } from "../../ui/chart/scale";
import { levelsMarkup, markersMarkup, segmentsMarkup } from "../../ui/chart/svg";

const y = risingScale(0, 100, 10, 110); // value v at y = 110 − v
const x = bandScale(0, 100, 10); // bar i centred at 10 i + 5

describe("levels", () => {
  test("a line across the plot at its value, its tag on the axis; a value that is not finite draws nothing", () => {
    const markup = levelsMarkup(
      [
        { value: 40, className: "stop", colour: "#e66", dash: "4 2", tag: "1,0800 <b>" },
        { value: NaN, className: "gone", colour: "#fff" },
        { value: 75.123, className: "target", colour: "#6e6", width: 2 },
      ],
      y,
    );
    expect(markup).toBe(
      '<g class="stop"><line x1="4" y1="70" x2="736" y2="70" stroke="#e66" stroke-dasharray="4 2" stroke-width="1"/>' +
        '<rect x="738" y="62" width="56" height="16" rx="2" fill="#e66"/>' +
        `<text x="766" y="73.5" text-anchor="middle" fill="#1a1b19" font-size="10" font-weight="600" font-family="'IBM Plex Mono', 'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace">1,0800 &lt;b&gt;</text></g>` +
        '<g class="target"><line x1="4" y1="34.88" x2="736" y2="34.88" stroke="#6e6" stroke-width="2"/></g>',
    );
  });
});

describe("markers and segments", () => {
  test("a marker is a dot at its bar and value, with its title and an optional stem", () => {
    const markup = markersMarkup(
      [
        { index: 2, value: 30, className: "entry buy", title: "Entrée <1>" },
        { index: 7, value: 60, className: "exit", stem: true },
      ],
      x,
      y,
      10,
      110,
      3,
    );
    expect(markup).toBe(
      '<g class="entry buy"><title>Entrée &lt;1&gt;</title><circle cx="25" cy="80" r="3"/></g>' +
        '<g class="exit"><line x1="75" y1="10" x2="75" y2="110"/><circle cx="75" cy="50" r="3"/></g>',
    );
  });

  test("a segment joins two points of the chart", () => {
    expect(
      segmentsMarkup(
        [{ from: { index: 2, value: 30 }, to: { index: 7, value: 60.004 }, className: "trade buy" }],
        x,
        y,
      ),
    ).toBe('<line class="trade buy" x1="25" y1="80" x2="75" y2="50"/>');
  });
});

describe("a time's bar", () => {
  const bars = [0, 3600, 7200, 14400].map((t) => ({ t, o: 1, h: 1, l: 1, c: 1, v: 0 }));
  test.each([
    [-1, -1],
    [0, 0],
    [3599, 0],
    [3600, 1],
    [10000, 2], // in a gap: the bar before it
    [14400, 3],
    [99999, 3],
  ])("time %i is in bar %i", (t, index) => {
    expect(barIndexAt(bars, t)).toBe(index);
  });
  test("no bars: none", () => {
    expect(barIndexAt([], 5)).toBe(-1);
  });
});

describe("the candle chart view", () => {
  let view: CandleChartView | null = null;
  afterEach(() => {
    view?.destroy();
    view = null;
  });
  const bars: Candle[] = Array.from({ length: 100 }, (_, i) => ({
    t: i * 60,
    o: 10 + i,
    h: 12 + i,
    l: 9 + i,
    c: 11 + i,
    v: 1,
  }));

  test("overlays given by index in the whole list land on their bars of the visible window", () => {
    let changes = 0;
    view = candleChartView({
      height: 320,
      showVolume: true,
      priceText: String,
      timeText: String,
      onViewChange: () => changes++,
    });
    const shown = view.draw(bars, {
      markers: [{ index: 30, value: 41, className: "entry" }],
      segments: [{ from: { index: 30, value: 41 }, to: { index: 99, value: 110 }, className: "trade" }],
      levels: [{ value: 100, className: "target", colour: "#6e6" }],
    });
    // Zoom 1 shows the newest 80 bars: bar 30 of the list is bar 10 of the window.
    expect(shown).toHaveLength(80);
    const scale = candleScale(shown as Candle[], chartLayout(320, true));
    const dot = view.svg.querySelector(".candle-layer .entry circle") as Element;
    expect(Number(dot.getAttribute("cx"))).toBeCloseTo(scale.x.x(10), 6);
    expect(Number(dot.getAttribute("cy"))).toBeCloseTo(priceY(41, scale), 6);
    const line = view.svg.querySelector(".candle-layer line.trade") as Element;
    expect(Number(line.getAttribute("x2"))).toBeCloseTo(scale.x.x(79), 2);
    expect(view.svg.querySelector(".candle-layer .target line")?.getAttribute("y1")).toBe(
      String(Math.round(priceY(100, scale) * 100) / 100),
    );
    // The wheel asks the owner to draw again, zoomed in: fewer bars.
    view.svg.dispatchEvent(new WheelEvent("wheel", { deltaY: -1, cancelable: true }));
    expect(changes).toBe(1);
    expect(view.draw(bars)).toHaveLength(88);
    view.resetView();
    expect(view.draw(bars)).toHaveLength(80);
  });

  test("fewer than two bars leave the drawing; clear shows the placeholder alone", () => {
    view = candleChartView({
      height: 200,
      showVolume: false,
      priceText: String,
      timeText: String,
      onViewChange: () => {},
    });
    view.draw(bars);
    const before = view.svg.innerHTML;
    expect(view.draw(bars.slice(0, 1))).toBeNull();
    expect(view.svg.innerHTML).toBe(before);
    expect(view.svg.querySelector(".volume-layer")?.innerHTML).toBe("");
    view.clear("<text>rien</text>");
    expect(view.svg.querySelector(".grid-layer")?.innerHTML).toBe("");
    expect(view.svg.querySelector(".candle-layer")?.innerHTML).toBe("<text>rien</text>");
  });
});
