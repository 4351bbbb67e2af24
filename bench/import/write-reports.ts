// Writes the synthetic MT5 reports of the reading figures to files, for an engine that reads them
// from disk (the real host's file chooser): the same reports as the Chromium page makes, UTF-16 LE
// with its mark as MetaTrader writes them, or UTF-8. Arguments: the folder, then one
// `name:bytes:utf16|utf8` per report. Prints each file's path and size.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { mt5Report } from "./generate";

const [folder, ...specs] = process.argv.slice(2);
if (folder === undefined) throw new Error("usage: write-reports <folder> name:bytes:utf16|utf8…");
for (const spec of specs) {
  const [name, bytes, encoding] = spec.split(":");
  const size = Number(bytes);
  if (!name || !Number.isFinite(size) || (encoding !== "utf16" && encoding !== "utf8"))
    throw new Error(`bad report spec: ${spec}`);
  const utf16 = encoding === "utf16";
  const text = mt5Report(utf16 ? Math.floor(size / 2) - 1 : size);
  const content = utf16 ? Buffer.from(`\ufeff${text}`, "utf16le") : Buffer.from(text, "utf8");
  const path = join(folder, `${name}.html`);
  writeFileSync(path, content);
  process.stdout.write(`${path} ${content.length}\n`);
}
