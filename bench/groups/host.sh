#!/usr/bin/env bash
# The host against the platform floor (bench/floor: a bare GTK 4 window with one WebKitGTK view
# loading the same embedded page), both release builds under Xvfb: start-up wall time from the
# process start to the journal page's load, resident memory of the process and of all its WebKit
# processes once loaded, executable size; with the ratios host ÷ floor. The host opens two
# windows at start (member site, then journal), so the floor is also measured with a second bare
# window on the member site's URL first.
# The host's load time is read through the test control channel, so the timed host is a release
# build with QEL_TEST_HOOKS=ON (build-bench/hooks); the size is that of the release build without
# hooks (build-bench/release), which is what scripts/run.sh builds.
# Prints "name value unit" lines only; progress goes to standard error.
# QEL_BENCH_SMOKE=1: one start of each, with the test build of build-test/ when it exists.
set -euo pipefail
cd "$(dirname "$0")/../.."
export QEL_SOURCE_DIR="$PWD"

build() {
  local dir=$1; shift
  {
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_UI=OFF "$@"
    cmake --build "$dir" --target qel-vaza qel-floor -- -j2
  } >&2
}
if [ ! -f dist/index.html ]; then npm run build >&2; fi
if [ "${QEL_BENCH_SMOKE:-}" = 1 ] && [ -x build-test/src/qel-vaza ] && [ -x build-test/bench/floor/qel-floor ]; then
  # The smoke check only proves the measurement runs: it uses the test build already there.
  echo "host bench (smoke): using the test build in build-test/" >&2
  for v in QEL_BENCH_HOST QEL_BENCH_RELEASE_HOST; do export "$v=$PWD/build-test/src/qel-vaza"; done
  for v in QEL_BENCH_FLOOR QEL_BENCH_RELEASE_FLOOR; do export "$v=$PWD/build-test/bench/floor/qel-floor"; done
else
  build build-bench/hooks -DQEL_TEST_HOOKS=ON
  build build-bench/release -DQEL_TEST_HOOKS=OFF
  export QEL_BENCH_HOST="$PWD/build-bench/hooks/src/qel-vaza"
  export QEL_BENCH_FLOOR="$PWD/build-bench/hooks/bench/floor/qel-floor"
  export QEL_BENCH_RELEASE_HOST="$PWD/build-bench/release/src/qel-vaza"
  export QEL_BENCH_RELEASE_FLOOR="$PWD/build-bench/release/bench/floor/qel-floor"
fi
exec python3 - <<'PY'
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QEL_SOURCE_DIR"], "tests", "host"))
from qel_control import RealHost, SessionBus, Xvfb, descendants

smoke = os.environ.get("QEL_BENCH_SMOKE") == "1"
runs = 1 if smoke else 5
SETTLE_S = 2.0  # after the load, before reading memory


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def out(name, value, unit):
    print("%s %s %s" % (name, ("%.2f" % value).rstrip("0").rstrip("."), unit), flush=True)


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory(pid):
    own = rss_kib(pid)
    webkit = sum(rss_kib(p) for p in descendants(pid))
    return own / 1024, webkit / 1024


def environment(display, data_home):
    env = dict(os.environ, DISPLAY=display, GTK_A11Y="none", XDG_DATA_HOME=data_home,
               XDG_CACHE_HOME=os.path.join(data_home, ".cache"))
    env.pop("WAYLAND_DISPLAY", None)
    return env


# Every start gets a fresh X server, session bus and data folder (the host's test client does
# the same for the host).
def run_host():
    data_home = tempfile.mkdtemp(prefix="qel-bench-")
    try:
        with RealHost(os.environ["QEL_BENCH_HOST"], args=["--journal"], data_home=data_home) as host:
            journal = host.wait_loaded("vaza_trader", timeout=60)
            startup_ms = journal["first_load_finished_us"] / 1000 - host.started_ns / 1e6
            time.sleep(SETTLE_S)
            own, webkit = memory(host.process.pid)
        return startup_ms, own, webkit
    finally:
        shutil.rmtree(data_home, ignore_errors=True)


def run_floor(*args):
    data_home = tempfile.mkdtemp(prefix="qel-bench-")
    run_dir = tempfile.mkdtemp(prefix="qel-bench-run-")
    xvfb, bus = Xvfb(), SessionBus()
    env = environment(xvfb.display, data_home)
    env.update(XDG_RUNTIME_DIR=run_dir, DBUS_SESSION_BUS_ADDRESS=bus.address, NO_AT_BRIDGE="1")
    os.chmod(run_dir, 0o700)
    started_ms = time.monotonic_ns() / 1e6
    proc = subprocess.Popen([os.environ["QEL_BENCH_FLOOR"], *args], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    try:
        ready, _, _ = select.select([proc.stdout], [], [], 90)
        line = proc.stdout.readline().split() if ready else []
        if len(line) != 2 or line[0] != "loaded":
            proc.kill()
            raise RuntimeError("floor did not load its page: " + proc.stderr.read()[-2000:])
        startup_ms = int(line[1]) / 1000 - started_ms
        time.sleep(SETTLE_S)
        own, webkit = memory(proc.pid)
        return startup_ms, own, webkit
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        proc.stdout.close()
        proc.stderr.close()
        bus.stop()
        xvfb.stop()
        shutil.rmtree(data_home, ignore_errors=True)
        shutil.rmtree(run_dir, ignore_errors=True)


host_runs, floor_runs, floor2_runs = [], [], []
for i in range(runs):
    log("host bench: run %d/%d" % (i + 1, runs))
    floor_runs.append(run_floor())
    floor2_runs.append(run_floor("--two-windows", "https://kestramovila.com/"))
    host_runs.append(run_host())


def median(rows, column):
    return statistics.median(r[column] for r in rows)


h_start, f_start = median(host_runs, 0), median(floor_runs, 0)
h_own, f_own = median(host_runs, 1), median(floor_runs, 1)
h_webkit, f_webkit = median(host_runs, 2), median(floor_runs, 2)
h_total = statistics.median(r[1] + r[2] for r in host_runs)
f_total = statistics.median(r[1] + r[2] for r in floor_runs)
h_size = os.path.getsize(os.environ["QEL_BENCH_RELEASE_HOST"]) / 1024
f_size = os.path.getsize(os.environ["QEL_BENCH_RELEASE_FLOOR"]) / 1024

out("host_startup_to_journal_load", h_start, "ms")
out("floor_startup_to_page_load", f_start, "ms")
out("startup_ratio_host_over_floor", h_start / f_start, "x")
out("host_process_rss", h_own, "MiB")
out("host_webkit_processes_rss", h_webkit, "MiB")
out("host_total_rss", h_total, "MiB")
out("floor_process_rss", f_own, "MiB")
out("floor_webkit_processes_rss", f_webkit, "MiB")
out("floor_total_rss", f_total, "MiB")
out("process_rss_ratio_host_over_floor", h_own / f_own, "x")
out("total_rss_ratio_host_over_floor", h_total / f_total, "x")
# The host starts two windows (the member site, then the journal): the same two bare views.
f2_start, f2_total = median(floor2_runs, 0), statistics.median(r[1] + r[2] for r in floor2_runs)
out("floor_two_windows_startup_to_page_load", f2_start, "ms")
out("startup_ratio_host_over_floor_two_windows", h_start / f2_start, "x")
out("floor_two_windows_total_rss", f2_total, "MiB")
out("total_rss_ratio_host_over_floor_two_windows", h_total / f2_total, "x")
out("host_executable_size", h_size, "KiB")
out("floor_executable_size", f_size, "KiB")
out("executable_size_ratio_host_over_floor", h_size / f_size, "x")
PY
