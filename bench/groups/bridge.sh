#!/usr/bin/env bash
# The invoke bridge under a flood: the round trip of greet from the journal window, idle and
# while a refused frame of the main window sends arguments of 100 MB over and over; the host's
# peak resident memory (VmHWM) before and after the flood. Oversized messages are refused by the
# relay before they are posted and by the host on their length before they are copied: the
# journal's round trip should not move and the host should not grow; a flood posted past the
# relay (from its own world) still costs the engine's copy of the message into this process.
# Prints "name value unit" lines only; progress goes to standard error.
# QEL_VAZA_BINARY: the host built with -DQEL_TEST_HOOKS=ON (default build-test/src/qel-vaza).
# QEL_BENCH_SMOKE=1: a few round trips and one large message only.
set -euo pipefail
cd "$(dirname "$0")/../.."
export QEL_SOURCE_DIR="$PWD"
export QEL_VAZA_BINARY="${QEL_VAZA_BINARY:-$PWD/build-test/src/qel-vaza}"
if [ ! -x "$QEL_VAZA_BINARY" ]; then
  echo "bridge bench: no host binary at $QEL_VAZA_BINARY (build it with -DQEL_TEST_HOOKS=ON)" >&2
  exit 1
fi
exec python3 - <<'PY'
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.environ["QEL_SOURCE_DIR"], "tests", "host"))
from qel_control import RealHost

smoke = os.environ.get("QEL_BENCH_SMOKE") == "1"
rounds = 2 if smoke else 50
floods = 1 if smoke else 3

# Round trips in batches of 20 (the page's clock is coarse): the mean of each batch, in ms.
GREETS = """
const means = [];
for (let i = 0; i < %d; i++) {
  const t = performance.now();
  for (let j = 0; j < 20; j++) await window.__QEL_HOST__.invoke("greet", {name: "x"});
  means.push((performance.now() - t) / 20);
}
return means;
"""

# A frame no command is accepted from, sending arguments of 100 MB one after another.
FLOOD = """
const f = document.createElement("iframe");
document.documentElement.append(f);
const big = "x".repeat(100 * 1024 * 1024);
window.__flood = (async () => {
  const answers = [], start = performance.now();
  for (let i = 0; i < %d; i++)
    answers.push(await f.contentWindow.__QEL_HOST__.invoke("greet", {name: big}).then(() => "ok", (e) => String(e)));
  return [performance.now() - start, answers];
})();
"""


# Past the relay's own check: messages of 100 MB posted straight from its world, which the host
# refuses on their length, before copying them out of the engine.
RELAY_FLOOD = """
const text = JSON.stringify({kind: "invoke", command: "greet", origin: location.origin, top: true})
  + "\\n" + JSON.stringify({name: "x".repeat(100 * 1024 * 1024)});
const start = performance.now(), answers = [];
for (let i = 0; i < %d; i++) answers.push(JSON.parse(await window.webkit.messageHandlers.qelBridge.postMessage(text)).error);
return [performance.now() - start, answers];
"""


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))


def log(*args):
    print(*args, file=sys.stderr, flush=True)


with RealHost(os.environ["QEL_VAZA_BINARY"], args=["--journal"]) as host:
    host.wait_loaded("vaza_trader")
    host.wait_loaded("main")
    idle = host.eval("vaza_trader", GREETS % rounds, timeout=300)
    before = peak_kb(host.process.pid)
    log("bridge bench: flooding from the main window's frame")
    host.eval("main", FLOOD % floods)
    flooded = host.eval("vaza_trader", GREETS % rounds, timeout=300)
    flood_ms, answers = host.eval("main", "return await window.__flood;", timeout=600)
    after = peak_kb(host.process.pid)
    log("bridge bench: flood answers", answers)
    print("bridge_flood_wall %.0f ms" % flood_ms)
    relay_ms, relay_answers = host.eval("main", RELAY_FLOOD % floods, world="qel-bridge", timeout=600)
    after_relay = peak_kb(host.process.pid)
    log("bridge bench: relay-world answers", relay_answers)
    print("bridge_relay_flood_wall %.0f ms" % relay_ms)
    print("bridge_host_peak_after_relay_flood %.1f MiB" % (after_relay / 1024))
    idle_ms, flooded_ms = statistics.median(idle), statistics.median(flooded)
    print("bridge_greet_idle %.2f ms" % idle_ms)
    print("bridge_greet_flooded %.2f ms" % flooded_ms)
    print("bridge_greet_flooded_ratio %.2f x" % (flooded_ms / idle_ms if idle_ms else float("nan")))
    print("bridge_greet_flooded_worst_batch %.2f ms" % max(flooded))
    print("bridge_host_peak_before %.1f MiB" % (before / 1024))
    print("bridge_host_peak_after %.1f MiB" % (after / 1024))
PY
