// Writes the synthetic MT5 reports of the reading figures to files, for an engine that reads them
// from disk (the real host's file chooser): the same reports as the Chromium page makes, UTF-16 LE
// with its mark as MetaTrader writes them, or UTF-8. Arguments: the folder, then one
// `name:bytes:utf16|utf8` per report, `name:bytes:utf16|utf8:hedging` for a hedging account's
// report with its table of positions. Prints each file's path and size.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { mt5HedgingReport, mt5Report } from "./generate";

const [folder, ...specs] = process.argv.slice(2);
if (folder === undefined) throw new Error("usage: write-reports <folder> name:bytes:utf16|utf8…");
for (const spec of specs) {
  const [name, bytes, encoding, kind] = spec.split(":");
  const size = Number(bytes);
  if (
    !name ||
    !Number.isFinite(size) ||
    (encoding !== "utf16" && encoding !== "utf8") ||
    (kind !== undefined && kind !== "hedging")
  )
    throw new Error(`bad report spec: ${spec}`);
  const utf16 = encoding === "utf16";
  const write = kind === "hedging" ? mt5HedgingReport : mt5Report;
  const text = write(utf16 ? Math.floor(size / 2) - 1 : size);
  const content = utf16 ? Buffer.from(`\ufeff${text}`, "utf16le") : Buffer.from(text, "utf8");
  const path = join(folder, `${name}.html`);
  writeFileSync(path, content);
  process.stdout.write(`${path} ${content.length}\n`);
}
