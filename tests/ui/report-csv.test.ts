import { describe, expect, test } from "vitest";
import { MSG_UNCLOSED_QUOTE, parseCsvRows, parseHtmlRows } from "../../ui/import/report";

describe("parseCsvRows", () => {
  test.each([
    ["a,b;c,d;e", [["a,b", "c,d", "e"]]], // two semicolons against two commas: semicolon wins the tie
    ["a\tb\tc\td;e;f", [["a", "b", "c", "d;e;f"]]], // three tabs beat two semicolons
    ["a,b,c", [["a", "b", "c"]]],
    ["abc", [["abc"]]],
    [
      "\n  \na;b\r\nc;d",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ], // blank leading lines do not choose
    ['"x;y";2', [["x;y", "2"]]],
    ['"say ""hi"";\nthere";z', [['say "hi";\nthere', "z"]]],
    [' "q";1', [['"q"', "1"]]], // a quote after a space is an ordinary character
    ['a"b;c', [['a"b', "c"]]],
    ['"ab"cd;e', [["abcd", "e"]]], // characters after a closing quote join the field
    [" a ; b \r\n;;\r\n c ", [["a", "b"], ["c"]]], // trimmed; an all-empty row is dropped
    [
      "a;b\rc;d",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    ["a;b\n", [["a", "b"]]],
    ["", []],
  ])("%j", (text, rows) => {
    expect(parseCsvRows(text)).toEqual(rows);
  });

  test("an unclosed quote fails with its message", () => {
    expect(() => parseCsvRows('a;"b\nc;d')).toThrow(MSG_UNCLOSED_QUOTE);
  });
});

describe("parseHtmlRows", () => {
  test("rows and cells in any case, with attributes, th and td mixed", () => {
    const html =
      '<TABLE><Tr class="h"><th>Ticket</TH><td colspan=2 title="a>b">x &amp; <b>y</b></th></tR>' +
      "<tr><td></td></tr><tr></tr><track><td>no row</td></track>" +
      "<tr><td>1</td><td>2</td></tr>";
    expect(parseHtmlRows(html)).toEqual([["Ticket", "x & y"], [""], ["1", "2"]]);
  });

  test("a row or cell that is never closed yields nothing, and the scan ends", () => {
    expect(parseHtmlRows("<tr><td>1</td><td>2</td></tr><tr><td>3")).toEqual([["1", "2"]]);
    expect(parseHtmlRows("<tr><td>1</td><td>2</tr>")).toEqual([["1"]]);
  });
});
