#!/usr/bin/env bash
# Import group: report reading speed, statistics and merge on many trades (Node); report reading in
# Chromium through the reader's worker (speed up to the 250 Mo cap, the page thread's longest task
# while a 50 MB report is read, the page's peak memory against the file's size); and redraws of
# the journal and results views with many trades (Chromium, built dist/): mounted again from another
# view on the same data, and drawn after a filter or period change; for the results view also until its long curve,
# which follows the figures, is set and painted. dist/ is built only when missing: build it after
# changing the interface. QEL_BENCH_SMOKE=1 runs small sizes once. Only "name value unit" lines go to standard output.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
# Built inside the repository so that Node finds playwright-core in node_modules.
out="$repo/node_modules/.cache/qel-bench-import"
if [ ! -f dist/index.html ]; then
  echo "building dist/" >&2
  npm run build >&2
fi
QEL_BENCH_OUT="$out" npx vite build -c bench/import/vite.config.ts >&2
# The reading page (browser build, with the reader's worker) for the Chromium reading figures.
QEL_BENCH_OUT="$out-read" npx vite build -c bench/import/read-page/vite.config.ts >&2
# The machine is shared: its load average is printed beside the timings it affects.
awk '{print "import_load_average_1min", $1, "load"}' /proc/loadavg
node "$out/node-bench.mjs"
QEL_REPO="$repo" QEL_READ_PAGE="$out-read/page" node "$out/browser-bench.mjs"
