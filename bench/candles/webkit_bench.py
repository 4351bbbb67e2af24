"""Candle reading and the memory after an import, in the real host (WebKitGTK under Xvfb).

Reading: the file chosen in « Sauvegarde & données » through the host's file chooser, read in the
candle worker, until the review shows it (median of runs), as MB/s of the file's size. Memory: the
web processes' PSS before an import of the 1-million-bar history file, at its peak, and 10 s after
it was saved and its review closed; the ratio after/before must stay within 1.10.
Environment: QEL_SOURCE_DIR, QEL_BENCH_HOST (test build), QEL_BENCH_FILES, QEL_BENCH_TAG.
"""
from __future__ import annotations

import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.environ["QEL_SOURCE_DIR"], "tests", "host"))
from qel_control import RealHost, descendants, until_js  # noqa: E402

smoke = os.environ.get("QEL_BENCH_SMOKE") == "1"
runs = 1 if smoke else 5
files = os.environ["QEL_BENCH_FILES"]
tag = os.environ.get("QEL_BENCH_TAG", "1m")
WAIT = until_js(120000)
SETTLE_S = 10.0


def out(name, value, unit):
    print("%s %s %s" % (name, ("%.3f" % value).rstrip("0").rstrip("."), unit), flush=True)


def web_pss_kib(host_pid):
    total = 0
    for pid in descendants(host_pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if not f.read().startswith("WebKitWebProces"):
                    continue
            with open("/proc/%d/smaps_rollup" % pid) as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total


CHOOSE = WAIT + """
    document.addEventListener("change", () => (window.__t0 = performance.now()), { capture: true, once: true });
    document.querySelector('label[for="candle-file"]').click();
    await until(() => document.querySelector("#dialog[open] #candle-save"));
    return performance.now() - window.__t0;
"""


def main():
    data_home = tempfile.mkdtemp(prefix="qel-bench-candles-")
    with RealHost(os.environ["QEL_BENCH_HOST"], args=["--journal"], data_home=data_home) as host:
        host.wait_loaded("vaza_trader")
        host.eval("vaza_trader", WAIT + """
            location.hash = "#settings";
            await until(() => document.querySelector('label[for="candle-file"]'));
            return true;
        """)
        for kind in ("hst", "csv"):
            path = os.path.join(files, "EURUSD1.%s" % kind)
            times = []
            for _ in range(runs):
                host.file_chooser([path])
                times.append(host.eval("vaza_trader", CHOOSE, timeout=180))
                host.eval("vaza_trader", 'document.querySelector("#candle-cancel").click(); return true;')
            times.sort()
            median = times[len(times) // 2]
            mbps = os.path.getsize(path) / 1e6 / (median / 1000)
            name = "candles_read_webkit_%s_bars_mbps" % tag if kind == "hst" else "candles_read_webkit_%s_bars_csv_mbps" % tag
            out(name, mbps, "MB/s")

        # Memory: the level before, the peak while importing, the level 10 s after.
        time.sleep(SETTLE_S)
        before = web_pss_kib(host.process.pid)
        peak = [before]
        stop = threading.Event()

        def sample():
            while not stop.is_set():
                peak[0] = max(peak[0], web_pss_kib(host.process.pid))
                time.sleep(0.05)

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        host.file_chooser([os.path.join(files, "EURUSD1.hst")])
        host.eval("vaza_trader", CHOOSE, timeout=180)
        host.eval("vaza_trader", WAIT + """
            document.querySelector("#candle-save").click();
            await until(() => !document.querySelector("#dialog[open]") && document.querySelector("#candle-store tbody tr"));
            return true;
        """, timeout=180)
        time.sleep(SETTLE_S)
        stop.set()
        sampler.join()
        after = web_pss_kib(host.process.pid)
        out("candles_import_webkit_memory_before_mib", before / 1024, "MiB")
        out("candles_import_webkit_memory_peak_mib", peak[0] / 1024, "MiB")
        out("candles_import_webkit_memory_after_10s_mib", after / 1024, "MiB")
        out("candles_import_webkit_memory_after_10s_ratio", after / before, "x")


if __name__ == "__main__":
    main()
