#!/usr/bin/env bash
# The hub relay's overhead: round trip of hub_request from a page of the real host (test build)
# to a local hub, against a direct HTTP request to the same hub; throughput with 32 requests in
# flight. The hub is tools/fake-hub on 127.0.0.1:8791 answering a fixed small JSON.
# Prints "name value unit" lines only; progress goes to standard error.
# QEL_VAZA_BINARY: the host built with -DQEL_TEST_HOOKS=ON (default build-test/src/qel-vaza).
# QEL_BENCH_SMOKE=1: a few requests only.
set -euo pipefail
cd "$(dirname "$0")/../.."
export QEL_SOURCE_DIR="$PWD"
export QEL_VAZA_BINARY="${QEL_VAZA_BINARY:-$PWD/build-test/src/qel-vaza}"
if [ ! -x "$QEL_VAZA_BINARY" ]; then
  echo "hub bench: no host binary at $QEL_VAZA_BINARY (build it with -DQEL_TEST_HOOKS=ON)" >&2
  exit 1
fi
exec python3 - <<'PY'
import http.client
import json
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.environ["QEL_SOURCE_DIR"], "tests", "hub"))
sys.path.insert(0, os.path.join(os.environ["QEL_SOURCE_DIR"], "tests", "host"))
from qel_control import RealHost
from fake_hub_process import FakeHub

smoke = os.environ.get("QEL_BENCH_SMOKE") == "1"
rounds = 30 if smoke else 1000
flight_total = 128 if smoke else 4000
IN_FLIGHT = 32
PATH = "/api/vaza/bench"
ANSWER = {"ok": True, "signals": [{"id": i, "symbol": "XAUUSD", "entry": 2387.4 + i} for i in range(5)]}


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def out(name, value, unit):
    print("%s %s %s" % (name, ("%.3f" % value).rstrip("0").rstrip("."), unit), flush=True)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def direct_once():
    # A new connection per request, as the host's client makes one per exchange.
    conn = http.client.HTTPConnection("127.0.0.1", 8791, timeout=30)
    conn.request("GET", PATH)
    body = conn.getresponse().read()
    conn.close()
    json.loads(body)


def direct_round_trips(n):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        direct_once()
        times.append((time.perf_counter() - t0) * 1000)
    return times


def direct_throughput(total, in_flight):
    left = [total]
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if left[0] == 0:
                    return
                left[0] -= 1
            direct_once()

    threads = [threading.Thread(target=worker) for _ in range(in_flight)]
    t0 = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return total / (time.perf_counter() - t0)


RELAY_ROUND_TRIPS = """
  const inv = window.__QEL_HOST__.invoke, times = [];
  for (let i = 0; i < %d; i++) {
    const t0 = performance.now();
    await inv('hub_request', {path: '%s'});
    times.push(performance.now() - t0);
  }
  return times;
"""

RELAY_THROUGHPUT = """
  const inv = window.__QEL_HOST__.invoke;
  let left = %d;
  const lane = async () => { while (left > 0) { left--; await inv('hub_request', {path: '%s'}); } };
  const t0 = performance.now();
  await Promise.all(Array.from({length: %d}, lane));
  return performance.now() - t0;
"""

hub = FakeHub(8791)
try:
    hub.respond(PATH, {"json": ANSWER})
    with RealHost(os.environ["QEL_VAZA_BINARY"], args=["--journal"]) as host:
        host.wait_loaded("vaza_trader", timeout=60)
        page = lambda script: host.eval("vaza_trader", script, timeout=600)
        log("hub: warming up")
        page(RELAY_ROUND_TRIPS % (10, PATH))
        direct_round_trips(10)
        log("hub: %d sequential round trips, relayed and direct" % rounds)
        relay = page(RELAY_ROUND_TRIPS % (rounds, PATH))
        direct = direct_round_trips(rounds)
        log("hub: %d requests, %d in flight" % (flight_total, IN_FLIGHT))
        relay_ms = page(RELAY_THROUGHPUT % (flight_total, PATH, IN_FLIGHT))
        relay_rate = flight_total / (relay_ms / 1000)
        direct_rate = direct_throughput(flight_total, IN_FLIGHT)
finally:
    hub.stop()

relay_median, direct_median = statistics.median(relay), statistics.median(direct)
relay_p99, direct_p99 = percentile(relay, 99), percentile(direct, 99)
out("hub_relay_rtt_median", relay_median, "ms")
out("hub_direct_rtt_median", direct_median, "ms")
out("hub_relay_vs_direct_rtt_median", relay_median / direct_median, "x")
out("hub_relay_rtt_p99", relay_p99, "ms")
out("hub_direct_rtt_p99", direct_p99, "ms")
out("hub_relay_vs_direct_rtt_p99", relay_p99 / direct_p99, "x")
out("hub_relay_throughput_32_in_flight", relay_rate, "req/s")
out("hub_direct_throughput_32_in_flight", direct_rate, "req/s")
out("hub_relay_vs_direct_throughput", relay_rate / direct_rate, "x")
PY
