#!/usr/bin/env bash
# Terminal group, in Chromium: one chart redraw from a provider with 480 one-minute candles (the
# default M5 view, and the deepest view with all 480 bars drawn), and one dashboard redraw with
# 500 signals. Target: each under 16 ms. QEL_BENCH_SMOKE=1 runs a few rounds only.
# Only "name value unit" lines go to standard output; progress goes to standard error.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
out="$repo/node_modules/.cache/qel-bench-terminal"
QEL_BENCH_OUT="$out" npx vite build -c bench/terminal/vite.config.ts >&2
QEL_BENCH_OUT="$out" QEL_BENCH_PART=runner npx vite build -c bench/terminal/vite.config.ts >&2
# The machine is shared: its load average is printed beside the timings it affects.
awk '{print "terminal_load_average_1min", $1, "load"}' /proc/loadavg
QEL_BENCH_OUT="$out" node "$out/runner/runner.mjs"
