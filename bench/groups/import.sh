#!/usr/bin/env bash
# Import group: report reading speed, statistics and merge on many trades (Node), and redraws of
# the journal and results views with many trades (Chromium, built dist/): drawn again on the same
# data, and drawn after a filter or period change; for the results view also until its long curve,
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
# The machine is shared: its load average is printed beside the timings it affects.
awk '{print "import_load_average_1min", $1, "load"}' /proc/loadavg
node "$out/node-bench.mjs"
QEL_REPO="$repo" node "$out/browser-bench.mjs"
