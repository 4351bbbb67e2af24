#!/usr/bin/env bash
# Builds the libFuzzer fuzzers with clang (AddressSanitizer + UBSan) in build-fuzz/ and runs each
# for the given number of seconds (default 30), two at a time, starting from the seed corpus in
# fuzz/corpus/<name>. New inputs go to a scratch corpus, never into the repository. Prints one
# line per fuzzer, "fuzz_<name> <executions> runs", and fails when a fuzzer finds a crash (its
# input is kept in build-fuzz/findings/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQEL_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_UI=OFF >/dev/null
fuzzers=(invoke_args hub_answer member_url hub_path status_line app_path relaunch page_message link_opener)
cmake --build build-fuzz --target "${fuzzers[@]/#/fuzz_}" >/dev/null
mkdir -p build-fuzz/findings

# One fuzzer: its line on standard output; a failure leaves the word FAILED.
fuzz_one() {
  local name=$1 seconds=$2 scratch log runs
  scratch=$(mktemp -d)
  log=build-fuzz/findings/$name.log
  if build-fuzz/fuzz/fuzz_$name -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix=build-fuzz/findings/$name- "$scratch" fuzz/corpus/$name >"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo 0)
    echo "fuzz_$name $runs runs"
  else
    echo "fuzz_$name FAILED (see $log)"
  fi
  rm -rf "$scratch"
}
export -f fuzz_one
results=$(printf '%s\n' "${fuzzers[@]}" | xargs -P 2 -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$seconds")
echo "$results"
if grep -q FAILED <<<"$results"; then exit 1; fi
