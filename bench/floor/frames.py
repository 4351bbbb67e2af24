"""Frame times in the real host (bench/groups/host.sh with QEL_BENCH_FRAMES=1): the intervals
between requestAnimationFrame callbacks in the journal window while the journal scrolls (5 000
operations), while the terminal's chart is dragged, and while the ticker strip runs, for each
rendering setting given. Prints "name value unit" lines: median, 95th percentile and longest
interval, in ms (16.7 ms is one frame at 60 Hz); and the CPU time per frame of the host process, of
its web processes and of the X server (the private Xvfb each run starts), which a shared, loaded
machine moves far less than the intervals.

Usage: frames.py <qel-vaza with test hooks> <setting>[:NAME=value[,NAME=value...]] ...
e.g. frames.py build/src/qel-vaza chosen gpu:QEL_RENDERING=gpu cairo_accel:QEL_RENDERING=gpu,GSK_RENDERER=cairo
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["QEL_SOURCE_DIR"], "tests", "host"))
from qel_control import RealHost, descendants, until_js  # noqa: E402

LABEL = "vaza_trader"
WAIT = until_js(30000)

# A journal of 5 000 operations over two accounts, written as the stored record.
SEED = """
const accounts = [0, 1].map((i) => ({id: "00000000-0000-4000-8000-00000000000" + i, name: "Compte " + (i + 1),
  broker: "", currency: "EUR", type: "demo", initialBalance: 10000}));
const trades = [];
for (let i = 0; i < 5000; i++) {
  const a = accounts[i % 2], profit = ((i * 37) % 2001 - 1000) / 10, day = String(i % 28 + 1).padStart(2, "0");
  trades.push({id: a.id + ":position:" + (100000 + i), accountId: a.id, ticket: String(100000 + i),
    symbol: i % 2 ? "EURUSD" : "XAUUSD", side: i % 2 ? "buy" : "sell", kind: "close",
    closedAt: "2025-" + String(i % 12 + 1).padStart(2, "0") + "-" + day + "T10:15:00",
    openedAt: "2025-01-" + day + "T09:00:00", lots: 0.1, entry: 1.08, exit: 1.09, profit,
    commission: -0.7, swap: 0, fee: 0, net: Math.round((profit - 0.7) * 1e8) / 1e8,
    source: "ReportHistory.html", importedAt: "2026-01-05T09:30:00.000Z", note: "", strategy: "",
    emotion: "", risk: null});
}
const value = {version: 1, accounts, trades, imports: [], selectedAccount: accounts[0].id, checklist: {}};
const db = await new Promise((ok, ko) => {
  const r = indexedDB.open("qel-desk-private", 1);
  r.onupgradeneeded = () => r.result.createObjectStore("workspace");
  r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error);
});
await new Promise((ok, ko) => {
  const tx = db.transaction("workspace", "readwrite");
  tx.objectStore("workspace").put(value, "data");
  tx.oncomplete = ok; tx.onerror = () => ko(tx.error);
});
db.close();
"""

# Records rAF intervals for `ms` while `step(i)` runs on each frame.
MEASURE = """
const frames = (ms, step) => new Promise((ok) => {
  const deltas = []; let last = 0, i = 0; const end = performance.now() + ms;
  const tick = (t) => {
    if (last) deltas.push(t - last);
    last = t;
    if (step) step(i++);
    if (t < end) requestAnimationFrame(tick); else ok(deltas);
  };
  requestAnimationFrame(tick);
});
"""

JOURNAL = WAIT + MEASURE + """
// Scrolling, not drawing the page: the rows below the first screen come a frame after the first
// ones, and are waited for.
await until(() => document.querySelectorAll(".journal-table tbody tr").length > 24 || document.querySelector(".journal-list"));
await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
const scroller = [document.getElementById("content"), document.scrollingElement]
  .find((e) => e && e.scrollHeight > e.clientHeight + 100) || document.scrollingElement;
return await frames(3000, (i) => scroller.scrollBy(0, i % 120 < 60 ? 40 : -40));
"""

CHART = WAIT + MEASURE + """
await until(() => document.querySelector("#page-body svg"));
const target = Array.from(document.querySelectorAll("#page-body svg rect, #page-body svg"))
  .sort((a, b) => b.getBoundingClientRect().width * b.getBoundingClientRect().height
                 - a.getBoundingClientRect().width * a.getBoundingClientRect().height)[0];
const box = target.getBoundingClientRect(), y = box.top + box.height / 2;
const at = (type, x, on) => on.dispatchEvent(new MouseEvent(type, {bubbles: true, button: 0, clientX: x, clientY: y}));
at("mousedown", box.left + box.width / 2, target);
const deltas = await frames(2000, (i) => at("mousemove", box.left + box.width / 2 + 100 * Math.sin(i / 10), window));
at("mouseup", box.left + box.width / 2, window);
return deltas;
"""

TICKER = WAIT + MEASURE + """
await until(() => document.querySelector("#v3-ticker-strip"));
return await frames(3000, null);
"""


def stats(deltas):
    d = sorted(deltas)
    if not d:
        return None
    return d[len(d) // 2], d[min(len(d) - 1, int(len(d) * 0.95))], d[-1]


def cpu_ms(pids):
    """CPU time (user + system) in ms of each process, by its name."""
    tick = 1000.0 / os.sysconf("SC_CLK_TCK")
    times = {}
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
        except (OSError, IndexError):
            continue
        times[name] = times.get(name, 0.0) + (int(fields[11]) + int(fields[12])) * tick
    return times


def out(name, value, unit):
    print("%s %s %s" % (name, ("%.2f" % value).rstrip("0").rstrip("."), unit), flush=True)


def measure(binary, setting, env):
    data_home = tempfile.mkdtemp(prefix="qel-frames-")
    try:
        with RealHost(binary, args=["--journal"], data_home=data_home, env=env) as host:
            host.wait_loaded(LABEL, timeout=120)
            host.eval(LABEL, SEED, timeout=120)
            for scenario, route, script in (("journal_scroll", "journal", JOURNAL),
                                            ("chart_drag", "terminal", CHART),
                                            ("ticker", "terminal", TICKER)):
                # A fragment change is a navigation for the control channel: made by a script
                # that returns at once, then measured by the next one.
                host.eval(LABEL, 'location.hash = "#%s"; if ("%s" === "journal") location.reload();' % (route, route))
                if route == "journal":
                    host.wait_for(lambda: host.window(LABEL) and host.window(LABEL).get("loads_finished", 0) >= 2,
                                  timeout=60)
                pids = [host.process.pid] + descendants(host.process.pid)
                if host.xvfb:
                    pids.append(host.xvfb.process.pid)
                before = cpu_ms(pids)
                deltas = host.eval(LABEL, script, timeout=120) or []
                after = cpu_ms(pids)
                s = stats(deltas)
                if s is None:
                    continue
                for label, v in zip(("median", "p95", "max"), s):
                    out("host_frames_%s_%s_%s" % (scenario, setting, label), v, "ms")
                # Names as /proc gives them (cut to 15 characters): the host, its web processes,
                # the X server (which copies each frame the host sends into the window).
                for label, name in (("host", os.path.basename(binary)[:15]), ("web", "WebKitWebProces"),
                                    ("x", "Xvfb")):
                    used = after.get(name, 0.0) - before.get(name, 0.0)
                    out("host_frames_%s_%s_cpu_%s_per_frame" % (scenario, setting, label), used / len(deltas), "ms")
    finally:
        shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    for arg in sys.argv[2:]:
        setting, _, values = arg.partition(":")
        measure(sys.argv[1], setting, dict(v.split("=", 1) for v in values.split(",") if "=" in v))
