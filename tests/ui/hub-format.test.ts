import { describe, expect, test } from "vitest";
import { ageText, hubTime, hubTimeMs, plainNumber, wholeEuros } from "../../ui/shell/hub-format";

const two = (n: number) => String(n).padStart(2, "0");
/** The day, hour and minute that the local clock shows for a time in milliseconds. */
function localParts(ms: number): { day: string; hm: string } {
  const d = new Date(ms);
  return { day: two(d.getDate()), hm: `${two(d.getHours())}:${two(d.getMinutes())}` };
}

describe("hubTime", () => {
  test("seconds and milliseconds of the same instant show the same text", () => {
    const seconds = 1_765_793_100; // 2025-12-15T10:05:00Z
    const text = hubTime(seconds);
    expect(text).toBe(hubTime(seconds * 1000));
    const { day, hm } = localParts(seconds * 1000);
    expect(text.startsWith(day + " ")).toBe(true);
    expect(text.endsWith(hm)).toBe(true);
    expect(text).toMatch(/déc\./);
  });

  test.each([
    [999_999_999_999, 999_999_999_999_000],
    [1e12, 1e12],
    [1, 1000],
  ])("the 1e12 threshold: %d reads as %d ms", (input, ms) => {
    expect(hubTimeMs(input)).toBe(ms);
  });

  test.each([[0], [-5], ["1765793100"], [null], [undefined], [Number.NaN], [Infinity], [1e20]])(
    "%s shows the dash",
    (value) => {
      expect(hubTime(value)).toBe("—");
    },
  );
});

describe("plainNumber", () => {
  test.each([
    [1.5, "1.5"],
    [12, "12"],
    [-0.75, "-0.75"],
    [-0, "0"],
    [1234567.25, "1234567.25"],
    [1e21, "1000000000000000000000"],
    [1.5e-7, "0.00000015"],
    [-2.5e22, "-25000000000000000000000"],
    [Number.NaN, "—"],
    [Infinity, "—"],
    ["3", "—"],
    [null, "—"],
  ])("%s → %s", (value, text) => {
    expect(plainNumber(value)).toBe(text);
  });
});

describe("ageText", () => {
  test.each([
    [undefined, "—"],
    [0, "0 min"],
    [119, "119 min"],
    [119.5, "119.5 min"],
    [120, "2 h"],
    [150, "3 h"],
    [149, "2 h"],
  ])("%s → %s", (value, text) => {
    expect(ageText(value)).toBe(text);
  });
});

describe("wholeEuros", () => {
  test.each([
    [12345.6, "12\u202f346\u00a0€"],
    [0, "0\u00a0€"],
    [Number.NaN, "—"],
    ["100", "—"],
  ])("%s → %s", (value, text) => {
    expect(wholeEuros(value)).toBe(text);
  });
});
