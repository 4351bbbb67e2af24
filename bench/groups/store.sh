#!/usr/bin/env bash
# Store group, in Chromium: validateWorkspace, commitWorkspace (IndexedDB) and loadWorkspace of a
# workspace with 200 accounts and 100000 trades; page load to the first view drawn, with an empty
# store and with that workspace stored. QEL_BENCH_SMOKE=1 runs 20 accounts and 10000 trades once;
# QEL_BENCH_STORE_PAGE_LOADS=0 leaves out the page loads.
# Only "name value unit" lines go to standard output; progress goes to standard error.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
out="$repo/node_modules/.cache/qel-bench-store"
if [ ! -f dist/index.html ]; then
  echo "building dist/" >&2
  npm run build >&2
fi
QEL_BENCH_OUT="$out" npx vite build -c bench/store/vite.config.ts >&2
QEL_BENCH_OUT="$out" QEL_BENCH_PART=runner npx vite build -c bench/store/vite.config.ts >&2
# The machine is shared: its load average is printed beside the timings it affects.
awk '{print "store_load_average_1min", $1, "load"}' /proc/loadavg
QEL_BENCH_OUT="$out" QEL_REPO="$repo" node "$out/runner/runner.mjs"
