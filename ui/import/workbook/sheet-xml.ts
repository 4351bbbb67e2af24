// The few SpreadsheetML parts a report needs, read by a forward-only scan of their tags (no DOM
// parser exists in a worker): the shared strings, a sheet's cells and merged ranges, and the
// relationships that lead from the workbook to its first sheet. Texts are cleaned as an HTML
// cell's are (references decoded, white space collapsed), so that both forms of a report give
// the same cells.
import { cleanCellText } from "../cell-text";

/** One tag: its local name (without namespace prefix), its attribute text, and its kind. */
interface Tag {
  name: string;
  attributes: string;
  closing: boolean;
  empty: boolean;
  /** Where the text after the tag starts. */
  end: number;
}

/**
 * Calls `onTag` for every tag of `xml`, with the text before it. Each search moves forward, so
 * the scan is linear whatever the markup; a tag left open ends the scan.
 */
function forEachTag(xml: string, onTag: (tag: Tag, textBefore: string) => void): void {
  let at = 0;
  for (;;) {
    const open = xml.indexOf("<", at);
    if (open < 0) return;
    const close = xml.indexOf(">", open + 1);
    if (close < 0) return;
    const textBefore = xml.slice(at, open);
    at = close + 1;
    const first = xml.charCodeAt(open + 1);
    // Declarations, comments and processing instructions hold no cell.
    if (first === 33 || first === 63) {
      if (xml.startsWith("<!--", open)) {
        const end = xml.indexOf("-->", open + 4);
        if (end < 0) return;
        at = end + 3;
      }
      continue;
    }
    const closing = first === 47;
    const empty = xml.charCodeAt(close - 1) === 47;
    const from = open + (closing ? 2 : 1);
    let nameEnd = from;
    while (nameEnd < close) {
      const c = xml.charCodeAt(nameEnd);
      if (c === 32 || c === 9 || c === 10 || c === 13 || c === 47) break;
      nameEnd++;
    }
    const qualified = xml.slice(from, nameEnd);
    const colon = qualified.indexOf(":");
    const name = colon < 0 ? qualified : qualified.slice(colon + 1);
    onTag(
      { name, attributes: xml.slice(nameEnd, empty ? close - 1 : close), closing, empty, end: at },
      textBefore,
    );
  }
}

const attributePatterns = new Map<string, RegExp>();

/** The value of attribute `name` in a tag's attribute text, references decoded, or null. */
export function attribute(attributes: string, name: string): string | null {
  let pattern = attributePatterns.get(name);
  if (pattern === undefined) {
    pattern = new RegExp(`(?:^|\\s)(?:[\\w.-]+:)?${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`);
    attributePatterns.set(name, pattern);
  }
  const found = pattern.exec(attributes);
  if (found === null) return null;
  return cleanCellText(found[1] ?? found[2] ?? "");
}

/** The shared strings, in order: each the text of its runs (phonetic runs left out). */
export function readSharedStrings(xml: string): string[] {
  const strings: string[] = [];
  let text: string[] | null = null;
  let inText = false;
  let phonetic = 0;
  forEachTag(xml, (tag, before) => {
    if (inText && text !== null && phonetic === 0) text.push(before);
    if (tag.name === "si") {
      if (tag.closing) {
        strings.push(cleanCellText((text ?? []).join("")));
        text = null;
      } else if (tag.empty) strings.push("");
      else text = [];
    } else if (tag.name === "t") inText = !tag.closing && !tag.empty;
    else if (tag.name === "rPh") phonetic += tag.closing ? -1 : tag.empty ? 0 : 1;
  });
  return strings;
}

/** A 0-based column number from a cell reference ("B8" → 1), or -1. */
export function columnOf(reference: string): number {
  let column = 0;
  let letters = 0;
  for (; letters < reference.length; letters++) {
    const c = reference.charCodeAt(letters) | 32;
    if (c < 97 || c > 122) break;
    column = column * 26 + (c - 96);
  }
  return letters === 0 || column > 16384 ? -1 : column - 1;
}

/** A 0-based row number from a cell reference ("B8" → 7), or -1. */
function rowOf(reference: string): number {
  const digits = /[0-9]+$/.exec(reference);
  return digits === null ? -1 : Number(digits[0]) - 1;
}

/** A number as the sheet writes it, in plain decimals ("1.5E-05" → "0.000015"). */
export function plainNumber(text: string): string {
  const exponent = /^([-+]?)([0-9]*)(?:\.([0-9]*))?[eE]([-+]?[0-9]+)$/.exec(text);
  if (exponent === null) return text;
  const [, sign = "", whole = "", fraction = "", power = "0"] = exponent;
  let digits = (whole + fraction).replace(/^0+/, "");
  if (digits === "") return "0";
  // The place of the decimal point in `digits`, counted from its left.
  let point = whole.replace(/^0+/, "").length + Number(power);
  if (whole.replace(/^0+/, "") === "") point -= fraction.length - fraction.replace(/^0+/, "").length;
  if (Math.abs(point) > 400) return text;
  if (point <= 0) ((digits = "0".repeat(1 - point) + digits), (point = 1));
  if (point >= digits.length) return sign + digits + "0".repeat(point - digits.length);
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`.replace(/\.?0+$/, "");
}

/** One cell as written: its place, and its text once the shared strings are applied. */
export interface SheetCell {
  row: number;
  column: number;
  text: string;
}

/** A merged range, 0-based and inclusive. */
export interface MergedRange {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

/** The merged ranges of a sheet: they follow its cells, so only the text after those is scanned. */
export function readMergedRanges(xml: string): MergedRange[] {
  const merged: MergedRange[] = [];
  const after = xml.lastIndexOf("sheetData>");
  forEachTag(after < 0 ? xml : xml.slice(after), (tag) => {
    if (tag.name !== "mergeCell" || tag.closing) return;
    const [from = "", to = from] = (attribute(tag.attributes, "ref") ?? "").split(":");
    const range = { top: rowOf(from), left: columnOf(from), bottom: rowOf(to), right: columnOf(to) };
    if (range.top >= 0 && range.left >= 0 && range.bottom >= range.top && range.right >= range.left)
      merged.push(range);
  });
  return merged;
}

/**
 * Hands each row of a sheet to `onRow` as its cells come, with their values as texts and the
 * place in the text where the row ends: a row is never kept past its end, so that a large sheet
 * costs its text and one row at a time.
 */
export function forEachSheetRow(
  xml: string,
  shared: readonly string[],
  onRow: (row: number, cells: SheetCell[], at: number) => void,
): void {
  let at = 0;
  let row = -1;
  let cells: SheetCell[] = [];
  let nextColumn = 0;
  let cell: { column: number; type: string; value: string[] } | null = null;
  let inValue = false;
  const finishCell = () => {
    if (cell === null) return;
    const raw = cell.value.join("");
    let text: string;
    if (cell.type === "s") text = shared[Number(raw)] ?? "";
    else if (cell.type === "b")
      text = raw.trim() === "1" ? "TRUE" : raw.trim() === "0" ? "FALSE" : cleanCellText(raw);
    else if (cell.type === "n" || cell.type === "") text = plainNumber(cleanCellText(raw));
    else text = cleanCellText(raw);
    cells.push({ row, column: cell.column, text });
    cell = null;
  };
  const finishRow = () => {
    finishCell();
    if (cells.length > 0) onRow(row, cells, at);
    cells = [];
  };
  forEachTag(xml, (tag, before) => {
    if (inValue && cell !== null) cell.value.push(before);
    at = tag.end;
    switch (tag.name) {
      case "row": {
        finishRow();
        if (tag.closing) break;
        const number = Number(attribute(tag.attributes, "r") ?? NaN);
        row = Number.isInteger(number) && number > 0 ? number - 1 : row + 1;
        nextColumn = 0;
        break;
      }
      case "c": {
        finishCell();
        if (tag.closing) break;
        const reference = attribute(tag.attributes, "r");
        const column = reference === null ? nextColumn : columnOf(reference);
        if (column < 0) break;
        if (row < 0) row = reference === null ? 0 : Math.max(0, rowOf(reference));
        nextColumn = column + 1;
        cell = { column, type: attribute(tag.attributes, "t") ?? "", value: [] };
        // A cell that only carries a style is an empty position, as in the HTML form.
        if (tag.empty) finishCell();
        break;
      }
      case "v":
      case "t":
        inValue = !tag.closing && !tag.empty && cell !== null;
        break;
      case "sheetData":
        if (tag.closing) finishRow();
        break;
    }
  });
  finishRow();
}

export interface Relationship {
  id: string;
  /** The relationship's type, its last word ("worksheet", "sharedStrings", "officeDocument"). */
  type: string;
  /** The target part's path in the archive. */
  part: string;
}

/** The relationships of a part, their targets resolved against `base` (the part's folder). */
export function readRelationships(xml: string, base: string): Relationship[] {
  const relationships: Relationship[] = [];
  forEachTag(xml, (tag) => {
    if (tag.name !== "Relationship" || tag.closing) return;
    const id = attribute(tag.attributes, "Id");
    const type = attribute(tag.attributes, "Type") ?? "";
    const target = attribute(tag.attributes, "Target");
    if (id !== null && target !== null)
      relationships.push({
        id,
        type: type.slice(type.lastIndexOf("/") + 1),
        part: resolvePart(base, target),
      });
  });
  return relationships;
}

/** A part's path from a relationship target: absolute ("/xl/…") or relative to `base`. */
export function resolvePart(base: string, target: string): string {
  const parts = target.startsWith("/") ? [] : base.split("/").filter((part) => part !== "");
  for (const part of target.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/");
}

/** The relationship id of the workbook's first sheet, or null. */
export function firstSheetId(xml: string): string | null {
  let id: string | null = null;
  forEachTag(xml, (tag) => {
    if (id === null && tag.name === "sheet" && !tag.closing) id = attribute(tag.attributes, "id");
  });
  return id;
}
