#!/usr/bin/env bash
# Sets up, builds and runs every test: host (GoogleTest, real host under Xvfb), the Debian
# package (built, installed, run and removed), hub link
# (also under AddressSanitizer + UBSan), interface logic (Vitest), browser flows (Playwright
# on Chromium), then a quick smoke run of the benchmarks.
set -uo pipefail
cd "$(dirname "$0")/.."
export GTK_A11Y=none

./scripts/setup.sh || exit 1

failed=()
step() {
  local name=$1; shift
  echo "::: $name"
  if "$@"; then echo "::: $name ok"; else echo "::: $name FAILED"; failed+=("$name"); fi
}

step "interface build" npm run build
step "interface layers" npm run layers
step "interface formatting" npm run format:check
step "host build" bash -c 'cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_TEST_HOOKS=ON >/dev/null && cmake --build build-test'
step "host tests" ctest --test-dir build-test --output-on-failure --timeout 600
step "package (build, validate, install, run, remove)" bash -c 'deb=$(./scripts/package.sh | tail -n 1) && ./scripts/check-package.sh "$deb"'
step "hub tests (sanitizers)" bash -c 'cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_BUILD_UI=OFF >/dev/null && cmake --build build-asan --target hub_tests && ctest --test-dir build-asan -L hub --output-on-failure --timeout 600'
step "interface unit tests" npx vitest run
step "browser tests" npx vitest run -c vitest.e2e.config.ts
step "fuzzing (30 s per fuzzer)" fuzz/run.sh 30
step "benchmarks (smoke)" env QEL_BENCH_SMOKE=1 bench/run

if [ "${#failed[@]}" -gt 0 ]; then
  echo "Failed steps: ${failed[*]}"
  exit 1
fi
echo "All test steps passed."
