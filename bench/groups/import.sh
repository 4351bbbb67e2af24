#!/usr/bin/env bash
# Import group: report reading speed, statistics and merge on many trades (Node); report reading in
# Chromium through the reader's worker (speed up to the 250 Mo cap, the page thread's longest task
# while a 50 MB report is read, the page's peak memory against the file's size); the same reading
# in WebKitGTK, in the real host's journal (the test build, QEL_BENCH_TEST_HOST, default
# build-test/src/qel-vaza, under Xvfb: speed, the web process's peak memory and what it keeps
# 10 s after); and redraws of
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
# The reading in WebKitGTK needs the test build's control channel.
host="${QEL_BENCH_TEST_HOST:-$repo/build-test/src/qel-vaza}"
if [ -x "$host" ]; then
  reports="$(mktemp -d)"
  trap 'rm -rf "$reports"' EXIT
  if [ "${QEL_BENCH_SMOKE:-}" = "1" ]; then
    node "$out/write-reports.mjs" "$reports" mt5_utf16_2mb:2000000:utf16 >&2
    python3 bench/import/webkit-read.py "$host" "$reports" smoke
  else
    node "$out/write-reports.mjs" "$reports" mt5_utf16_50mb:50000000:utf16 mt5_utf8_50mb:50000000:utf8 \
      mt5_hedging_utf16_50mb:50000000:utf16:hedging mt5_hedging_utf8_50mb:50000000:utf8:hedging >&2
    python3 bench/import/webkit-read.py "$host" "$reports"
  fi
else
  echo "no test build at $host (cmake -DQEL_TEST_HOOKS=ON): the WebKitGTK reading figures are left out" >&2
fi
