#!/usr/bin/env bash
# The host against the platform floor (bench/floor: a bare GTK 4 window with one WebKitGTK view
# loading the same embedded page), both release builds under Xvfb: start-up wall time from the
# process start to the journal page's load, resident memory of the process and of all its WebKit
# processes once loaded (resident, RSS, and proportional, PSS: shared pages divided between the
# processes that map them, read from /proc/<pid>/smaps_rollup), executable size; with the ratios
# host ÷ floor. QEL_BENCH_SMAPS=1 also lists each process's largest mappings on standard error. The host opens two
# windows at start (member site, then journal), so the floor is also measured with a second bare
# window on the member site's URL first.
# The host's load time is read through the test control channel, so the timed host is a release
# build with QEL_TEST_HOOKS=ON (build-bench/hooks); the size is that of the release build without
# hooks (build-bench/release), which is what scripts/run.sh builds.
# Prints "name value unit" lines only; progress goes to standard error.
# QEL_BENCH_HOST=<qel-vaza built with test hooks>: times that binary instead of building one.
# QEL_BENCH_FRAMES=1: also the frame times of bench/floor/frames.py, with the rendering chosen
# at start and with the defaults.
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
if [ -n "${QEL_BENCH_HOST:-}" ]; then
  # A given host build (one with test hooks), e.g. an earlier commit's, against the floor built here.
  echo "host bench: using $QEL_BENCH_HOST" >&2
  build build-bench/hooks -DQEL_TEST_HOOKS=ON
  export QEL_BENCH_RELEASE_HOST="$QEL_BENCH_HOST"
  export QEL_BENCH_FLOOR="$PWD/build-bench/hooks/bench/floor/qel-floor"
  export QEL_BENCH_RELEASE_FLOOR="$QEL_BENCH_FLOOR"
elif [ "${QEL_BENCH_SMOKE:-}" = 1 ] && [ -x build-test/src/qel-vaza ] && [ -x build-test/bench/floor/qel-floor ]; then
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
if [ "${QEL_BENCH_FRAMES:-}" = 1 ]; then
  # Frame times in the journal window (bench/floor/frames.py): the rendering chosen at start
  # against GTK's and WebKit's defaults.
  python3 bench/floor/frames.py "$QEL_BENCH_HOST" chosen gpu_defaults:QEL_RENDERING=gpu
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
runs = 1 if smoke else int(os.environ.get("QEL_BENCH_RUNS", "5"))
SETTLE_S = 2.0  # after the load, before reading memory
# QEL_BENCH_HOST_ENV="NAME=value ..." starts the host with these variables (to measure one
# setting against another); the floor always runs with the platform's defaults.
host_env = dict(item.split("=", 1) for item in os.environ.get("QEL_BENCH_HOST_ENV", "").split() if "=" in item)


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def out(name, value, unit):
    print("%s %s %s" % (name, ("%.2f" % value).rstrip("0").rstrip("."), unit), flush=True)


def status_kib(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


# Proportional set size: shared pages (libraries, the GL driver, fonts) divided between the
# processes that map them, so that sums over processes count them once.
# PSS also falls when other programs on the machine map the same libraries (another WebKit
# application, another benchmark): USS, the pages that only this process maps, does not.
def rollup_kib(pid, fields):
    total = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                name = line.split(":", 1)[0]
                if name in fields:
                    total += int(line.split()[1])
    except OSError:
        pass
    return total


def pss_kib(pid):
    return rollup_kib(pid, ("Pss",))


def uss_kib(pid):
    return rollup_kib(pid, ("Private_Clean", "Private_Dirty"))


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


# Where the memory goes (QEL_BENCH_SMAPS=1): each process's largest mappings by PSS, anonymous
# mappings of one kind summed, on standard error.
def smaps_report(label, pids):
    for pid in pids:
        sizes, name = {}, None
        try:
            with open("/proc/%d/smaps" % pid) as f:
                for line in f:
                    parts = line.split()
                    if parts and "-" in parts[0] and len(parts) >= 5 and not parts[0].endswith(":"):
                        name = parts[5] if len(parts) > 5 else "[anon]"
                    elif parts and parts[0] == "Pss:" and name is not None:
                        sizes[name] = sizes.get(name, 0) + int(parts[1])
        except OSError:
            continue
        total = sum(sizes.values())
        if total < 1024:
            continue  # bwrap and xdg-dbus-proxy wrappers
        log("%s: %s (%d) PSS %.1f MiB" % (label, process_name(pid), pid, total / 1024))
        for mapping, kib in sorted(sizes.items(), key=lambda kv: -kv[1])[:10]:
            log("    %8.1f MiB  %s" % (kib / 1024, mapping))


def memory(pid, label):
    children = descendants(pid)
    if os.environ.get("QEL_BENCH_SMAPS") == "1":
        smaps_report(label, [pid, *children])
    return {
        "own_rss": status_kib(pid, "VmRSS") / 1024,
        "webkit_rss": sum(status_kib(p, "VmRSS") for p in children) / 1024,
        "own_pss": pss_kib(pid) / 1024,
        "webkit_pss": sum(pss_kib(p) for p in children) / 1024,
        "own_uss": uss_kib(pid) / 1024,
        "webkit_uss": sum(uss_kib(p) for p in children) / 1024,
    }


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
        with RealHost(os.environ["QEL_BENCH_HOST"], args=["--journal"], data_home=data_home,
                      env=host_env) as host:
            journal = host.wait_loaded("vaza_trader", timeout=60)
            startup_ms = journal["first_load_finished_us"] / 1000 - host.started_ns / 1e6
            time.sleep(SETTLE_S)
            return dict(memory(host.process.pid, "host"), start=startup_ms)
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
        return dict(memory(proc.pid, "floor" + (" (two windows)" if args else "")), start=startup_ms)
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


def median(rows, key):
    return statistics.median(key(r) if callable(key) else r[key] for r in rows)


def total(kind):
    return lambda r: r["own_" + kind] + r["webkit_" + kind]


h_start, f_start = median(host_runs, "start"), median(floor_runs, "start")
h_size = os.path.getsize(os.environ["QEL_BENCH_RELEASE_HOST"]) / 1024
f_size = os.path.getsize(os.environ["QEL_BENCH_RELEASE_FLOOR"]) / 1024

out("host_startup_to_journal_load", h_start, "ms")
out("floor_startup_to_page_load", f_start, "ms")
out("startup_ratio_host_over_floor", h_start / f_start, "x")
for kind in ("rss", "pss", "uss"):
    h_own, f_own = median(host_runs, "own_" + kind), median(floor_runs, "own_" + kind)
    h_total, f_total = median(host_runs, total(kind)), median(floor_runs, total(kind))
    out("host_process_" + kind, h_own, "MiB")
    out("host_webkit_processes_" + kind, median(host_runs, "webkit_" + kind), "MiB")
    out("host_total_" + kind, h_total, "MiB")
    out("floor_process_" + kind, f_own, "MiB")
    out("floor_webkit_processes_" + kind, median(floor_runs, "webkit_" + kind), "MiB")
    out("floor_total_" + kind, f_total, "MiB")
    out("process_%s_ratio_host_over_floor" % kind, h_own / f_own, "x")
    out("total_%s_ratio_host_over_floor" % kind, h_total / f_total, "x")
# The host starts two windows (the member site, then the journal): the same two bare views,
# with WebKit's and GTK's defaults, are the floor that the goals are set against.
f2_start = median(floor2_runs, "start")
out("floor_two_windows_startup_to_page_load", f2_start, "ms")
out("startup_ratio_host_over_floor_two_windows", h_start / f2_start, "x")
for kind in ("rss", "pss", "uss"):
    f2_total = median(floor2_runs, total(kind))
    out("floor_two_windows_process_" + kind, median(floor2_runs, "own_" + kind), "MiB")
    out("floor_two_windows_total_" + kind, f2_total, "MiB")
    out("total_%s_ratio_host_over_floor_two_windows" % kind, median(host_runs, total(kind)) / f2_total, "x")
out("host_executable_size", h_size, "KiB")
out("floor_executable_size", f_size, "KiB")
out("executable_size_ratio_host_over_floor", h_size / f_size, "x")
PY
