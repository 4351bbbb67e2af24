import { describe, expect, test } from "vitest";
import { copyRequestBody, copySizing, memberHistoryPath } from "../../ui/member/copy-request";

describe("copySizing", () => {
  test.each([
    ["10000", 10000, 100, 0.1],
    ["1000", 1000, 10, 0.01],
    ["500", 500, 5, 0.01],
    ["2500", 2500, 25, 0.03],
    ["12500,50", 12500.5, 125.01, 0.13],
    [" 3000.5 ", 3000.5, 30.01, 0.03],
    ["0,5", 0.5, 0.01, 0.01],
    ["", 0, 0, 0.01],
    ["abc", 0, 0, 0.01],
    ["10 000", 0, 0, 0.01],
  ])("capital %j gives %d, risk %d, %d lots", (text, capital, risk, lots) => {
    expect(copySizing(text)).toEqual({ capital, risk, lots });
  });
});

describe("copyRequestBody", () => {
  const sizing = copySizing("10000");

  test("every field filled", () => {
    expect(copyRequestBody({ symbole: "NAS100", sens: "sell", tradeId: "vardo-123" }, sizing, "42")).toEqual({
      trade_id: "vardo-123",
      symbole: "NAS100",
      sens: "sell",
      capital_eur: 10000,
      risque_eur: 100,
      lots: 0.1,
      member: "42",
    });
  });

  test("empty instrument, reference and member id are left out", () => {
    const body = copyRequestBody({ symbole: " ", sens: "buy", tradeId: "" }, sizing, "");
    expect(JSON.parse(JSON.stringify(body))).toEqual({
      sens: "buy",
      capital_eur: 10000,
      risque_eur: 100,
      lots: 0.1,
    });
  });
});

test.each([
  ["42", "/api/vaza/copy-history?member=42"],
  ["jean dupont", "/api/vaza/copy-history?member=jean%20dupont"],
  ["a&b=c", "/api/vaza/copy-history?member=a%26b%3Dc"],
  ["x?y#z", "/api/vaza/copy-history?member=x%3Fy%23z"],
])("member %j reads its history at %s", (member, path) => {
  expect(memberHistoryPath(member)).toBe(path);
});
