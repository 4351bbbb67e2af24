#!/usr/bin/env bash
# Screenshot group, in Chromium: 100 screenshots (1920×1080 PNG) added to the image store, a
# gallery's listing and the space used, and the zip backup of a 10 000-operation journal with
# them written and read back; peers: the journal alone zipped, and its JSON text.
# QEL_BENCH_SMOKE=1 runs 5 screenshots and 1 000 operations once.
# Only "name value unit" lines go to standard output; progress goes to standard error.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
out="$repo/node_modules/.cache/qel-bench-media"
QEL_BENCH_OUT="$out" npx vite build -c bench/media/vite.config.ts >&2
QEL_BENCH_OUT="$out" QEL_BENCH_PART=runner npx vite build -c bench/media/vite.config.ts >&2
awk '{print "media_load_average_1min", $1, "load"}' /proc/loadavg
QEL_BENCH_OUT="$out" node "$out/runner/runner.mjs"
