#!/usr/bin/env bash
# The hub relay's overhead: round trip of hub_request from a page of the real host (test build)
# to a local hub, against a direct HTTP request to the same hub; throughput with 32 requests in
# flight; GETs asked while 64 POSTs stall, and the time to quit with those POSTs in flight; the
# host's memory while 64 answers without end are read at once. The hub is tools/fake-hub on a free
# loopback port answering a fixed small JSON (the endless answers come from a socket of its own).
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
import subprocess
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


# Direct requests from Node (one process, no relay): a new connection per request, as the
# host's client makes one per exchange.
DIRECT = r"""
import { request } from "node:http";
const [rounds, total, inFlight, path, port] = process.argv.slice(1).map((v, i) => (i < 3 || i === 4 ? Number(v) : v));
const once = () => new Promise((resolve, reject) => {
  const req = request({ host: "127.0.0.1", port, path, agent: false }, (res) => {
    const chunks = [];
    res.on("data", (c) => chunks.push(c));
    res.on("end", () => { JSON.parse(Buffer.concat(chunks).toString()); resolve(); });
  });
  req.on("error", reject);
  req.end();
});
for (let i = 0; i < 10; i++) await once();
const times = [];
for (let i = 0; i < rounds; i++) {
  const t0 = process.hrtime.bigint();
  await once();
  times.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
let left = total;
const lane = async () => { while (left > 0) { left--; await once(); } };
const t0 = process.hrtime.bigint();
await Promise.all(Array.from({ length: inFlight }, lane));
const ms = Number(process.hrtime.bigint() - t0) / 1e6;
console.log(JSON.stringify({ times, rate: total / (ms / 1000) }));
"""


def direct_figures(rounds, total, in_flight, port):
    result = subprocess.run(["node", "--input-type=module", "-e", DIRECT, str(rounds), str(total),
                             str(in_flight), PATH, str(port)], check=True, capture_output=True, text=True)
    answer = json.loads(result.stdout)
    return answer["times"], answer["rate"]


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

# Stalled POSTs (the hub never answers them) must not hold back the GETs asked after them: each
# GET takes the time of its own exchange. Then the host quits with the POSTs still in flight.
STALLED_POSTS = 64
STALL_GETS = 20 if smoke else 200
STALL_PATH = "/api/vaza/stall"
GETS_BEHIND_STALLED_POSTS = """
  const inv = window.__QEL_HOST__.invoke;
  for (let i = 0; i < %d; i++) inv('hub_request', {path: '%s', body: {i}}).catch(() => {});
  await new Promise((ok) => setTimeout(ok, 500));
  const times = await Promise.all(Array.from({length: %d}, async () => {
    const t0 = performance.now();
    await inv('hub_request', {path: '%s'});
    return performance.now() - t0;
  }));
  return times;
"""

# A hub that answers every request with a body that never ends: the host's memory while 64 of
# them are read at once (the process's peak) and once they have all failed.
ENDLESS_CALLS = 64
ENDLESS_FLOOD = """
  const inv = window.__QEL_HOST__.invoke;
  const got = await Promise.all(Array.from({length: %d}, () =>
    inv('hub_request', {path: '/endless'}).then(() => 'ok', (e) => String(e))));
  return got;
"""


def endless_hub():
    import socket
    import threading
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(128)

    def serve(conn):
        try:
            conn.recv(65536)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[")
            chunk = b"1," * 32768
            while True:
                conn.sendall(chunk)
        except OSError:
            pass
        finally:
            conn.close()

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


endless = endless_hub()
try:
    log("hub: %d answers without end at once" % ENDLESS_CALLS)
    origin = "http://127.0.0.1:%d" % endless.getsockname()[1]
    with RealHost(os.environ["QEL_VAZA_BINARY"], args=["--journal"], env={"QEL_TEST_HUB_URL": origin}) as host:
        host.wait_loaded("vaza_trader", timeout=60)
        base_kib = memory_kib(host.process.pid, "VmRSS")
        flood = host.eval("vaza_trader", ENDLESS_FLOOD % ENDLESS_CALLS, timeout=600)
        peak_kib = memory_kib(host.process.pid, "VmHWM")
        time.sleep(1)
        after_kib = memory_kib(host.process.pid, "VmRSS")
        host.quit()
finally:
    endless.close()
log("hub: endless answers: %s" % sorted(set(flood)))

hub = FakeHub()
try:
    hub.respond(PATH, {"json": ANSWER})
    with RealHost(os.environ["QEL_VAZA_BINARY"], args=["--journal"], env={"QEL_TEST_HUB_URL": hub.origin}) as host:
        host.wait_loaded("vaza_trader", timeout=60)
        page = lambda script: host.eval("vaza_trader", script, timeout=600)
        log("hub: warming up")
        page(RELAY_ROUND_TRIPS % (10, PATH))
        log("hub: %d sequential round trips relayed, then %d requests with %d in flight"
            % (rounds, flight_total, IN_FLIGHT))
        relay = page(RELAY_ROUND_TRIPS % (rounds, PATH))
        relay_ms = page(RELAY_THROUGHPUT % (flight_total, PATH, IN_FLIGHT))
        relay_rate = flight_total / (relay_ms / 1000)
        log("hub: %d GETs while %d POSTs stall" % (STALL_GETS, STALLED_POSTS))
        hub.respond(STALL_PATH, {"json": {"ok": True}, "delayMs": 600000})
        stalled_gets = page(GETS_BEHIND_STALLED_POSTS % (STALLED_POSTS, STALL_PATH, STALL_GETS, PATH))
        quit_t0 = time.monotonic()
        quit_status = host.quit()
        quit_ms = (time.monotonic() - quit_t0) * 1000
    log("hub: the same, direct")
    direct, direct_rate = direct_figures(rounds, flight_total, IN_FLIGHT, int(hub.origin.rsplit(":", 1)[1]))
finally:
    hub.stop()

relay_median, direct_median = statistics.median(relay), statistics.median(direct)
relay_p99, direct_p99 = percentile(relay, 99), percentile(direct, 99)
out("hub_relay_rtt_median", relay_median, "ms")
out("hub_direct_rtt_median", direct_median, "ms")
out("hub_relay_vs_direct_rtt_median", relay_median / direct_median, "x")
# The page's clock is coarse (WebKit rounds performance.now()), so the means are given too.
relay_mean, direct_mean = statistics.fmean(relay), statistics.fmean(direct)
out("hub_relay_rtt_mean", relay_mean, "ms")
out("hub_direct_rtt_mean", direct_mean, "ms")
out("hub_relay_vs_direct_rtt_mean", relay_mean / direct_mean, "x")
out("hub_relay_rtt_p99", relay_p99, "ms")
out("hub_direct_rtt_p99", direct_p99, "ms")
out("hub_relay_vs_direct_rtt_p99", relay_p99 / direct_p99, "x")
out("hub_get_behind_64_stalled_posts_median", statistics.median(stalled_gets), "ms")
out("hub_get_behind_64_stalled_posts_max", max(stalled_gets), "ms")
out("hub_get_behind_64_stalled_posts_vs_direct_median", statistics.median(stalled_gets) / direct_median, "x")
out("hub_quit_with_64_posts_in_flight", quit_ms, "ms")
out("hub_quit_with_64_posts_in_flight_status", quit_status, "code")
out("hub_endless_64_rss_before", base_kib / 1024, "MiB")
out("hub_endless_64_rss_peak", peak_kib / 1024, "MiB")
out("hub_endless_64_rss_after", after_kib / 1024, "MiB")
out("hub_relay_throughput_32_in_flight", relay_rate, "req/s")
out("hub_direct_throughput_32_in_flight", direct_rate, "req/s")
out("hub_relay_vs_direct_throughput", relay_rate / direct_rate, "x")
PY
