import { describe, expect, test } from "vitest";
import type { Candle } from "../../ui/chart/bars";
import { candleScale, gridLines, priceY, timeLabelIndexes } from "../../ui/chart/candle-scale";
import { chartLayout } from "../../ui/chart/layout";
import { valueAtY } from "../../ui/chart/scale";
import { dragOffset, minOffset, visibleWindow, wheelZoom } from "../../ui/chart/viewport";

const flat = (n: number, price = 100): Candle[] =>
  Array.from({ length: n }, (_, i) => ({ t: i * 60, o: price, h: price, l: price, c: price, v: 1 }));

describe("layout", () => {
  test("height 320 with volume: price area 12–216, volume base 266", () => {
    const l = chartLayout(320, true);
    expect([l.plotHeight, l.priceHeight, l.volumeBase]).toEqual([248, 204, 266]);
    const noVol = chartLayout(320, false);
    expect([noVol.plotHeight, noVol.priceHeight, noVol.volumeBand]).toEqual([284, 284, 0]);
  });
});

describe("visible window", () => {
  const bars = flat(480);
  test.each([
    [1, 0, 80],
    [0.5, 0, 40],
    [4, 0, 320],
    [4, -160, 480],
    [1, -40, 120],
    [0.01, 0, 2],
  ])("zoom %s offset %s shows %s bars ending at the newest", (zoom, offset, count) => {
    const w = visibleWindow(bars, zoom, offset);
    expect(w).toHaveLength(count);
    expect(w.at(-1)).toBe(bars.at(-1));
  });

  test("fewer bars than the window shows them all", () => {
    expect(visibleWindow(flat(30), 1, -40)).toHaveLength(30);
  });
});

describe("price scale", () => {
  const layout = chartLayout(320, true);
  const window: Candle[] = [
    { t: 0, o: 100, h: 110, l: 95, c: 105, v: 10 },
    { t: 60, o: 105, h: 120, l: 100, c: 101, v: 40 },
    { t: 120, o: 101, h: 102, l: 90, c: 91, v: 0 },
    { t: 180, o: 91, h: 100, l: 91, c: 99, v: 5 },
  ];
  const scale = candleScale(window, layout);

  test("8 % headroom above and below the extremes", () => {
    expect(scale.top).toBeCloseTo(120 + 30 * 0.08);
    expect(scale.bottom).toBeCloseTo(90 - 30 * 0.08);
    expect(scale.maxVolume).toBe(40);
    expect(priceY(scale.top, scale)).toBeCloseTo(12);
    expect(priceY(scale.bottom, scale)).toBeCloseTo(216);
    expect(valueAtY(scale.y, priceY(107.5, scale))).toBeCloseTo(107.5);
  });

  test("bars are centred in equal slots across the plot", () => {
    expect(scale.slot).toBe(183);
    expect(scale.bodyWidth).toBeCloseTo(128.1);
    expect([0, 1, 3].map((i) => scale.x.x(i))).toEqual([95.5, 278.5, 644.5]);
  });

  test("a flat window gets 0.08 of headroom, a thin window 1-unit bodies, no volume counts as 1", () => {
    const flatScale = candleScale(
      flat(2, 50).map((b) => ({ ...b, v: 0 })),
      layout,
    );
    expect(flatScale.top).toBeCloseTo(50.08);
    expect(flatScale.bottom).toBeCloseTo(49.92);
    expect(flatScale.maxVolume).toBe(1);
    expect(candleScale(flat(1500), layout).bodyWidth).toBe(1);
  });

  test("seven grid lines from top price to bottom price, five time labels", () => {
    const lines = gridLines(scale, layout);
    expect(lines).toHaveLength(7);
    expect(lines[0]).toEqual({ y: 12, price: scale.top });
    expect(lines[6]!.y).toBeCloseTo(216);
    expect(lines[6]!.price).toBeCloseTo(scale.bottom);
    expect(timeLabelIndexes(80)).toEqual([0, 19, 39, 59, 79]);
    expect(timeLabelIndexes(2)).toEqual([0, 0, 0, 0, 1]);
  });
});

describe("zoom", () => {
  test("never passes 4 or 0.5 however often the wheel turns", () => {
    let zoomIn = 1;
    let zoomOut = 1;
    for (let i = 0; i < 50; i++) {
      zoomIn = wheelZoom(zoomIn, -100);
      zoomOut = wheelZoom(zoomOut, 100);
    }
    expect([zoomIn, zoomOut]).toEqual([4, 0.5]);
    expect(wheelZoom(1, 0)).toBeCloseTo(1.1); // a sideways turn zooms in
    expect(wheelZoom(1, 3)).toBeCloseTo(0.9);
  });
});

describe("drag", () => {
  // An on-screen drawing 1600 px wide has a plot of 1464 px: a full plot width is 80 × zoom bars.
  test.each([
    ["right over half a plot", 0, 732, 1600, 1, -40],
    ["right over a whole plot stops at half", 0, 1464, 1600, 1, -40],
    ["right at zoom 4 stops at 160", 0, 5000, 1600, 4, -160],
    ["a move right of 0.55 bar rounds down to no bar", 0, 10, 1600, 1, 0],
    ["a move right of 1.6 bars rounds down to one", 0, 30, 1600, 1, -1],
    ["a move left of 0.55 bar rounds towards minus infinity", -5, -10, 1600, 1, -4],
    ["left never goes positive", -10, -5000, 1600, 1, 0],
    ["left from a back-scroll comes forward", -30, -366, 1600, 1, -10],
    ["an unlaid drawing (width 0) keeps the offset", -5, 300, 0, 1, -5],
  ])("%s", (_name, start, moved, width, zoom, expected) => {
    expect(dragOffset(start, moved, width, zoom)).toBe(expected);
  });

  test("deepest offset is half the zoomed bar count", () => {
    expect([minOffset(0.5), minOffset(1), minOffset(4), minOffset(1.1)]).toEqual([-20, -40, -160, -44]);
  });
});
