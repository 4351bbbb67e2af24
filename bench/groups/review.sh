#!/usr/bin/env bash
# Review group (Node): an account's standing against its limits and the playbooks' and mistakes'
# results on 100 000 trades, each beside the results' own figures walk of the same trades, and a
# search in 2 000 day pages. QEL_BENCH_SMOKE=1 runs 10 000 trades once. Only "name value unit"
# lines go to standard output.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
out="$repo/node_modules/.cache/qel-bench-review"
QEL_BENCH_OUT="$out" npx vite build -c bench/review/vite.config.ts >&2
# The machine is shared: its load average is printed beside the timings it affects.
awk '{print "review_load_average_1min", $1, "load"}' /proc/loadavg
node "$out/node-bench.mjs"
