// Runs the screenshot benchmark in Chromium and prints its figures, "name value unit".
import { resolve } from "node:path";
import { launchBrowser, startStaticServer } from "../../tests/e2e/support/browser";

const smoke = process.env.QEL_BENCH_SMOKE === "1";
const images = smoke ? 5 : 100;
const trades = smoke ? 1_000 : 10_000;
const runs = smoke ? 1 : 5;
const tag = `${images}img_${trades / 1000}k`;
const out: string[] = [];

const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)] ?? NaN;
const push = (name: string, times: number[]) => out.push(`${name}_median ${median(times).toFixed(2)} ms`);

const browser = await launchBrowser();
const server = await startStaticServer({ root: resolve(process.env.QEL_BENCH_OUT ?? "", "page") });
try {
  const page = await (await browser.newContext()).newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.mediaBench === "function");
  process.stderr.write(`media: ${images} screenshots of 1920×1080, ${trades} trades, ${runs} runs\n`);
  const r = await page.evaluate(([i, t, n]) => window.mediaBench(i, t, n), [images, trades, runs] as const);
  if (errors.length > 0) throw new Error(errors.join("\n"));
  out.push(`media_screenshot_png_size ${(r.imageBytes / 1e6).toFixed(2)} MB`);
  push("media_add_screenshot", r.add);
  push(`media_list_owner_${tag}`, r.list);
  push(`media_usage_${tag}`, r.usage);
  out.push(`media_backup_size_${tag} ${(r.backupBytes / 1e6).toFixed(1)} MB`);
  push(`media_backup_write_${tag}`, r.write);
  push(`media_backup_write_page_stall_${tag}`, r.writeStall);
  push(`media_backup_read_${tag}`, r.read);
  // Peers: the journal alone in the zip, and the JSON text of the old backup.
  push(`media_backup_write_journal_only_${trades / 1000}k`, r.journalOnlyWrite);
  push(`media_backup_json_text_${trades / 1000}k`, r.journalText);
  const ratio = median(r.journalOnlyWrite) / median(r.journalText);
  out.push(`media_backup_zip_over_json_${trades / 1000}k ${ratio.toFixed(2)} ratio`);
} finally {
  await server.close();
  await browser.close();
}
process.stdout.write(out.join("\n") + "\n");
