#!/usr/bin/env bash
# Trade chart group: an operation's chart redrawn with 100 000 one-minute bars in view (reduced
# per pixel column; every bar drawn as the peer), and the MAE/MFE of 100 000 operations over
# 500 000 bars measured by the worker, with the page's longest stall meanwhile; in Chromium, and
# in WebKitGTK when a test build of the host is at hand (QEL_BENCH_HOST, default build-test/).
# Targets: the redraw under 16 ms, the MAE/MFE under 1 s. QEL_BENCH_SMOKE=1 runs a few rounds of
# 10 000 operations over 100 000 bars.
# Only "name value unit" lines go to standard output; progress goes to standard error.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
out="$repo/node_modules/.cache/qel-bench-trade-chart"
QEL_BENCH_OUT="$out" npx vite build -c bench/trade-chart/vite.config.ts >&2
QEL_BENCH_OUT="$out" QEL_BENCH_PART=runner npx vite build -c bench/trade-chart/vite.config.ts >&2
# The machine is shared: its load average is printed beside the timings it affects.
awk '{print "trade_chart_load_average_1min", $1, "load"}' /proc/loadavg
QEL_BENCH_OUT="$out" QEL_REPO="$repo" node "$out/runner/runner.mjs"
