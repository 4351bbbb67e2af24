// CSV rows: the delimiter chosen from the first non-blank line, quoted fields, CR LF or LF rows.
import { ImportFailure, MSG_UNCLOSED_QUOTE } from "./messages";

/** Chooses the CSV delimiter from the first line holding a non-blank character. */
function chooseDelimiter(text: string): string {
  let start = 0;
  while (start < text.length) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end);
    if (line.trim() !== "") {
      let semi = 0;
      let tab = 0;
      let comma = 0;
      for (let i = 0; i < line.length; i++) {
        const c = line.charCodeAt(i);
        if (c === 59) semi++;
        else if (c === 9) tab++;
        else if (c === 44) comma++;
      }
      if (tab > semi && tab >= comma) return "\t";
      if (comma > semi && comma > tab) return ",";
      return ";";
    }
    start = end + 1;
  }
  return ";";
}

export function parseCsvRows(text: string): string[][] {
  const rows: string[][] = [];
  forEachCsvRow(text, (cells) => rows.push(cells));
  return rows;
}

/**
 * Reads CSV rows one after the other, handing each to `onRow`, so that a caller can walk a
 * large file without keeping its rows. Fails at the end when a quoted field is never closed.
 */
export function forEachCsvRow(
  text: string,
  onRow: (cells: string[]) => void,
  onProgress?: (position: number) => void,
): void {
  const delimiter = chooseDelimiter(text).charCodeAt(0);
  let row: string[] = [];
  let field = "";
  let fieldStart = 0; // start of the current run of plain characters
  let inQuotes = false;
  let touched = false; // something (even a space or a quote) was read into the current field
  const endField = (): void => {
    row.push(field.trim());
    field = "";
    touched = false;
  };
  let rows = 0;
  const endRow = (): void => {
    endField();
    if (row.some((cell) => cell !== "")) onRow(row);
    row = [];
    if (onProgress !== undefined && (++rows & 4095) === 0) onProgress(i);
  };
  const n = text.length;
  let i = 0;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (inQuotes) {
      if (c === 34) {
        if (text.charCodeAt(i + 1) === 34) {
          field += '"';
          i += 2;
          continue;
        }
        inQuotes = false;
        i++;
        continue;
      }
      // Copy the run of characters up to the next quote in one step.
      let q = text.indexOf('"', i);
      if (q < 0) q = n;
      field += text.slice(i, q);
      i = q;
      continue;
    }
    if (c === 34) {
      if (!touched) {
        inQuotes = true;
        touched = true;
      } else {
        field += '"';
      }
      i++;
      continue;
    }
    if (c === delimiter) {
      endField();
      i++;
      continue;
    }
    if (c === 10 || c === 13) {
      endRow();
      i += c === 13 && text.charCodeAt(i + 1) === 10 ? 2 : 1;
      continue;
    }
    // Plain run up to the next special character.
    fieldStart = i;
    i++;
    while (i < n) {
      const d = text.charCodeAt(i);
      if (d === 34 || d === delimiter || d === 10 || d === 13) break;
      i++;
    }
    field += text.slice(fieldStart, i);
    touched = true;
  }
  if (inQuotes) throw new ImportFailure(MSG_UNCLOSED_QUOTE);
  if (touched || field !== "" || row.length > 0) endRow();
}
