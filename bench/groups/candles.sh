#!/usr/bin/env bash
# Candles group: reading 1 million bars of MetaTrader history (an MT4 .hst of format 401, 60 MB,
# and the Python package's CSV, 57 MB) by the pure reader in Node, then through the interface's
# own path (file chosen, read in the candle worker, review shown) in Chromium and in WebKitGTK
# (the real host under Xvfb); the web processes' memory before, at the peak of and 10 s after an
# import in the real host, with the ratio. QEL_BENCH_HOST names the host build (default
# build-test/src/qel-vaza, a test-hook build); dist/ is built only when missing. QEL_BENCH_SMOKE=1
# reads 100 000 bars once. Only "name value unit" lines go to standard output.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repo"
out="$repo/node_modules/.cache/qel-bench-candles"
files="$(mktemp -d /tmp/qel-bench-candles.XXXXXX)"
trap 'rm -rf "$files"' EXIT
if [ "${QEL_BENCH_SMOKE:-}" = "1" ]; then bars=100000 tag=100k; else bars=1000000 tag=1m; fi
if [ ! -f dist/index.html ]; then
  echo "building dist/" >&2
  npm run build >&2
fi
QEL_BENCH_OUT="$out" npx vite build -c bench/candles/vite.config.ts >&2
awk '{print "candles_load_average_1min", $1, "load"}' /proc/loadavg
export QEL_BENCH_FILES="$files" QEL_BENCH_BARS="$bars" QEL_BENCH_TAG="$tag"
node "$out/node-bench.mjs"
QEL_REPO="$repo" node "$out/browser-bench.mjs"
host="${QEL_BENCH_HOST:-$repo/build-test/src/qel-vaza}"
if [ -x "$host" ]; then
  QEL_SOURCE_DIR="$repo" QEL_BENCH_HOST="$host" GTK_A11Y=none python3 bench/candles/webkit_bench.py
else
  echo "no host build at $host: the WebKitGTK figures are skipped" >&2
fi
