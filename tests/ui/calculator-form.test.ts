import { describe, expect, test } from "vitest";
import {
  DEFAULT_VALUES,
  EXAMPLE_VALUES,
  plainDecimal,
  summaryText,
  toSizeInput,
} from "../../ui/calculator/form";
import { computePositionSize } from "../../ui/calculator/position-size";

const usd = (value: number) => `${value.toFixed(2)} $US`;

describe("toSizeInput", () => {
  test("the example values size to 0.48 lots", () => {
    expect(computePositionSize(toSizeInput(EXAMPLE_VALUES)).lots).toBe(0.48);
  });

  test("decimal commas and grouped amounts are read; an empty target is left out", () => {
    const input = toSizeInput({
      ...EXAMPLE_VALUES,
      entry: "1,10000",
      stop: " 1,09800 ",
      capital: "10 000",
      target: "  ",
    });
    expect(input.entry).toBe(1.1);
    expect(input.stop).toBe(1.098);
    expect(input.capital).toBe(10000);
    expect("target" in input).toBe(false);
  });

  test("unreadable or empty texts become not-a-number and fail the first check", () => {
    const input = toSizeInput({ ...DEFAULT_VALUES, entry: "1.1", stop: "abc", target: "1e5" });
    expect(input.stop).toBeNaN();
    expect(input.tickSize).toBeNaN(); // empty by default
    expect(input.target).toBeNaN();
    expect(() => computePositionSize(input)).toThrow(/Renseigne des valeurs positives/);
  });
});

describe("summaryText", () => {
  test("the example summary, five lines", () => {
    const size = computePositionSize(toSizeInput(EXAMPLE_VALUES));
    expect(summaryText(EXAMPLE_VALUES, size, usd).split("\n")).toEqual([
      "EURUSD · exemple USD · Achat",
      "Entrée : 1.10000 · Stop : 1.09800 · Cible : 1.10400",
      "Volume : 0.48 lot",
      "Perte estimée au stop : 99.36 $US",
      "Spécifications saisies par l’utilisateur. Marge et gaps non inclus.",
    ]);
  });

  test.each([
    [0, "Volume : 0 lot"],
    [1, "Volume : 1 lot"],
    [1.99, "Volume : 1.99 lot"],
    [2, "Volume : 2 lots"],
    [12.5, "Volume : 12.5 lots"],
  ])("the volume noun agrees with %s lots", (lots, line) => {
    const size = { ...computePositionSize(toSizeInput(EXAMPLE_VALUES)), lots };
    expect(summaryText(EXAMPLE_VALUES, size, usd).split("\n")[2]).toBe(line);
  });

  test("no symbol reads Instrument, a sell reads Vente, no target adds nothing", () => {
    const values = { ...EXAMPLE_VALUES, symbol: "", side: "sell", stop: "1,102", target: "" };
    const size = computePositionSize(toSizeInput(values));
    const lines = summaryText(values, size, usd).split("\n");
    expect(lines[0]).toBe("Instrument · Vente");
    expect(lines[1]).toBe("Entrée : 1.10000 · Stop : 1,102");
  });
});

test.each([
  [0.48, "0.48"],
  [12, "12"],
  [1e-9, "0.000000001"],
  [2.5e-7, "0.00000025"],
  [1e21, "1000000000000000000000"],
])("plainDecimal(%s) = %s", (value, text) => {
  expect(plainDecimal(value)).toBe(text);
});
