// CSV cells for spreadsheets set to French: semicolons between cells, numbers with a decimal
// comma and no quotes (LibreOffice and Excel then read them as numbers, negatives included),
// texts quoted with a leading apostrophe before what a spreadsheet would run as a formula, CR LF
// between lines, UTF-8 with a byte-order mark.

/** A text cell: quoted, inner quotes doubled, a formula's first sign defused. */
export function csvText(value: unknown): string {
  let text = value === null || value === undefined ? "" : String(value);
  const first = text.charAt(0);
  if (first === "=" || first === "+" || first === "@" || first === "-" || first === "\t" || first === "\r")
    text = "'" + text;
  return '"' + text.replaceAll('"', '""') + '"';
}

/**
 * A number cell rounded half away from zero to `digits` decimals, with a decimal comma; with
 * `trim`, trailing zeros of the decimals are dropped (lots: 0,1 rather than 0,10). Anything not
 * finite is an empty cell.
 */
export function csvNumber(value: unknown, digits = 2, trim = false): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "";
  // Scaled, then read back at 15 significant digits: 405.6175 stored as 405.61749999999995 is
  // rounded as the amount it stands for.
  const scale = 10 ** digits;
  const scaled = Math.round(Number((Math.abs(value) * scale).toPrecision(15)));
  if (scaled === 0) return digits > 0 && !trim ? `0,${"0".repeat(digits)}` : "0";
  let text = (scaled / scale).toFixed(digits);
  if (trim && text.includes(".")) text = text.replace(/\.?0+$/, "");
  return (value < 0 ? "-" : "") + text.replace(".", ",");
}

/** A report time YYYY-MM-DD[THH:MM:SS] as a French date (and time) that spreadsheets read. */
export function csvDate(time: unknown): string {
  const m =
    typeof time === "string" ? /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2})?))?/.exec(time) : null;
  if (!m) return time === null || time === undefined || time === "" ? "" : csvText(time);
  return `${m[3]}/${m[2]}/${m[1]}${m[4] ? ` ${m[4].length === 5 ? `${m[4]}:00` : m[4]}` : ""}`;
}

export function csvLine(cells: readonly string[]): string {
  return cells.join(";");
}

/** The file's text from its lines. */
export function csvFile(lines: readonly string[]): string {
  return "\ufeff" + lines.join("\r\n");
}
