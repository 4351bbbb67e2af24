"""Reading figures in WebKitGTK: the same synthetic MT5 reports as the Chromium page, chosen in the
real host's journal (test build under Xvfb, its control channel answering the file chooser) and
read by the journal's own reader, as a trader's import is.

Usage: webkit-read.py <test-build binary> <folder of the reports> [smoke]
The folder holds the reports written by write-reports.mjs (<case>.html). Prints "name value unit"
lines; progress goes to standard error.

Per case, in a new host: the journal opens its import area (its reading workers start), the file
is chosen a second later and read; its review is closed without importing. Timed in the page,
from the file input's change to the parsing worker's last answer (the trades are unpacked by
then). Memory is the resident memory (VmRSS) of the journal window's web process, which also runs
its workers (WebKit's dedicated workers are threads of the page's process), read every 10 ms from
/proc during the first read: the peak's rise over the level before the read, per byte of file;
and the level 10 s after the first read's end over the level before it. The best time is of
several reads (the next ones in the workers the first one left, as in Chromium).
"""
from __future__ import annotations

import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/host"))
from qel_control import RealHost, add_account_script, descendants, until_js  # noqa: E402

# The reports of the targets, then a hedging account's (its deals grouped by the table of
# positions, as the genuine reports are).
FULL = [("mt5_utf16_50mb", "utf16", 3), ("mt5_utf8_50mb", "utf8", 3),
        ("mt5_hedging_utf16_50mb", "utf16", 2), ("mt5_hedging_utf8_50mb", "utf8", 2)]
SMOKE = [("mt5_utf16_2mb", "utf16", 1)]
# Figures named by the encoding alone for the 50 MB cases, as their targets are written.
SHORT = {"mt5_utf16_50mb": "utf16_50mb", "mt5_utf8_50mb": "utf8_50mb", "mt5_utf16_2mb": "utf16_2mb",
         "mt5_hedging_utf16_50mb": "hedging_utf16_50mb", "mt5_hedging_utf8_50mb": "hedging_utf8_50mb"}
PICK_DELAY_S = float(os.environ.get("QEL_BENCH_PICK_DELAY_MS", "1000")) / 1000
WAIT = until_js(240000)

# Notes when the page's parsing worker answers last (its "done", after every batch of trades).
WATCH = """
window.__qelRead = { done: 0 };
const Original = window.Worker;
window.Worker = function (url, options) {
  const worker = new Original(url, options);
  worker.addEventListener("message", (event) => {
    if (event.data && event.data.kind === "done") window.__qelRead.done = performance.now();
  });
  return worker;
};
"""

# One read: the file input's change to the parser's last answer, with a 10 ms heartbeat on the
# page's thread meanwhile (as long as the reading); then the review, closed without importing.
READ = WAIT + """
const input = document.getElementById("report-file");
let chosen = 0;
document.addEventListener("change", (event) => {
  if (event.target === input) chosen = performance.now();
}, { capture: true, once: true });
window.__qelRead.done = 0;
let last = performance.now();
let late = 0;
const beat = setInterval(() => {
  if (window.__qelRead.done) return; // the reading's result is there: the review's drawing follows
  const now = performance.now();
  late = Math.max(late, now - last - 10);
  last = now;
}, 10);
document.querySelector('label[for="report-file"]').click();
const confirm = await until(() => document.querySelector("#dialog[open] #confirm-import"));
clearInterval(beat);
const count = confirm.textContent;
document.getElementById("dialog").close();
return { ms: window.__qelRead.done - chosen, heartbeat: late, review: count };
"""


def resident(pid: int) -> int:
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def journal_process(host: RealHost) -> int:
    """The web process that runs the journal's reading workers (threads named by WebCore)."""
    for pid in descendants(host.process.pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() != "WebKitWebProces":
                    continue
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                    if f.read().strip().startswith("WebCore: Worker"):
                        return pid
        except OSError:
            continue
    raise RuntimeError("no web process runs the journal's reading workers")


class Sampler:
    """The peak of a process's resident memory, read every 10 ms on a thread of its own."""

    def __init__(self, pid: int) -> None:
        self.pid = pid
        self.peak = resident(pid)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self) -> None:
        while not self._stop.wait(0.01):
            self.peak = max(self.peak, resident(self.pid))

    def stop(self) -> int:
        self._stop.set()
        self._thread.join()
        return self.peak


def measure(binary: str, folder: str, label: str, runs: int, keep_wait: float) -> list[str]:
    path = os.path.join(folder, label + ".html")
    size = os.path.getsize(path)
    with RealHost(binary, args=["--journal"]) as host:
        host.wait_loaded("vaza_trader")
        host.eval("vaza_trader", WAIT + WATCH + add_account_script("Compte MT5", "USD") + "return true;",
                  timeout=120)
        pid = journal_process(host)
        host.file_chooser([path])
        time.sleep(PICK_DELAY_S)
        before = resident(pid)
        sampler = Sampler(pid)
        results = []
        try:
            results.append(host.eval("vaza_trader", READ, timeout=300))
        finally:
            peak = sampler.stop()
        time.sleep(keep_wait)
        kept = resident(pid)
        for _ in range(runs - 1):
            results.append(host.eval("vaza_trader", READ, timeout=300))
        host.quit()
    best = min(r["ms"] for r in results)
    name = "import_read_webkit_" + SHORT[label]
    sys.stderr.write("webkit read %s: %.1f MB, %d runs, best %.0f ms, first %.0f ms, review %r, "
                     "web process %.0f MB before, peak %.0f MB, %.0f MB %.0f s after\n"
                     % (label, size / 1e6, runs, best, results[0]["ms"], results[0]["review"],
                        before / 1e6, peak / 1e6, kept / 1e6, keep_wait))
    out = [
        "%s_mbps %.1f MB/s" % (name, size / 1e6 / (best / 1000)),
        "%s_time %.0f ms" % (name, best),
        "%s_page_heartbeat_delay %.1f ms" % (name, max(r["heartbeat"] for r in results)),
        "%s_page_memory_per_file_byte %.2f x" % (name, (peak - before) / size),
    ]
    if label in ("mt5_utf16_50mb", "mt5_utf16_2mb"):
        out.append("%s_memory_kept_after_%ds_ratio %.2f x" % (name, round(keep_wait), kept / before))
    return out


def main() -> None:
    binary, folder = sys.argv[1], sys.argv[2]
    smoke = len(sys.argv) > 3 and sys.argv[3] == "smoke"
    only = [c for c in os.environ.get("QEL_BENCH_READ_CASES", "").split(",") if c]
    for label, _, runs in SMOKE if smoke else FULL:
        if only and label not in only:
            continue
        # The smoke run only checks that the figures come: a second instead of ten.
        for line in measure(binary, folder, label, runs, 1.0 if smoke else 10.0):
            print(line, flush=True)


if __name__ == "__main__":
    main()
