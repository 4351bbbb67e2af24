import { describe, expect, test } from "vitest";
import {
  ageText,
  freshnessBadge,
  priceText,
  sideBadge,
  signalCountText,
  statusBadge,
} from "../../ui/member/format";

test.each<[unknown, string]>([
  [0, "il y a 0 s"],
  [-5, "il y a 0 s"],
  [89.4, "il y a 89 s"],
  [90, "il y a 2 min"],
  [5399, "il y a 90 min"],
  [5400, "il y a 2 h"],
  [172799, "il y a 48 h"],
  [172800, "il y a 2 j"],
  [Number.NaN, "âge inconnu"],
  [Infinity, "âge inconnu"],
  ["12", "âge inconnu"],
  [null, "âge inconnu"],
])("ageText(%s) = %s", (seconds, text) => {
  expect(ageText(seconds)).toBe(text);
});

describe("badges", () => {
  test.each([
    [0, "0 signal"],
    [1, "1 signal"],
    [2, "2 signaux"],
  ])("count %i reads %s", (count, text) => {
    expect(signalCountText(count)).toBe(text);
  });

  test.each<[unknown, string]>([
    [119, '<span class="badge gold">il y a 2 min</span>'],
    [120, '<span class="badge neutral">il y a 2 min</span>'],
    [1799, '<span class="badge neutral">il y a 30 min</span>'],
    [1800, '<span class="badge warning">il y a 30 min</span>'],
    [undefined, '<span class="badge neutral">fraîcheur inconnue</span>'],
    ["60", '<span class="badge neutral">fraîcheur inconnue</span>'],
  ])("freshness %s", (value, markup) => {
    expect(freshnessBadge(value)).toBe(markup);
  });

  test.each([
    ["OPEN", "gold"],
    ["DEMANDE", "gold"],
    ["TP_HIT", "positive"],
    ["EXECUTE", "positive"],
    ["SL_HIT", "negative"],
    ["open", "neutral"],
    ["CLOSED", "neutral"],
  ])("status %s is %s", (status, kind) => {
    expect(statusBadge(status)).toBe(`<span class="badge ${kind}">${status}</span>`);
  });

  test.each<[unknown, string]>([
    ["long", '<span class="badge positive">long</span>'],
    ["BUY", '<span class="badge positive">BUY</span>'],
    ["sell", '<span class="badge negative">sell</span>'],
    ["SHORT", '<span class="badge negative">SHORT</span>'],
    ["", '<span class="badge neutral">—</span>'],
    [null, '<span class="badge neutral">—</span>'],
  ])("direction %s", (direction, markup) => {
    expect(sideBadge(direction)).toBe(markup);
  });

  test("badge texts from the hub are escaped", () => {
    expect(statusBadge('<img src=x onerror="alert(1)">')).toBe(
      '<span class="badge neutral">&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</span>',
    );
  });
});

test.each<[unknown, string]>([
  [2387.4, "2\u202f387,40"],
  [1.0842, "1,0842"],
  [1.08, "1,08"],
  [21540, "21\u202f540,00"],
  [0.123456789, "0,123457"],
  [undefined, "—"],
  ["1.1", "—"],
])("price %s reads %s", (value, text) => {
  expect(priceText(value)).toBe(text);
});
