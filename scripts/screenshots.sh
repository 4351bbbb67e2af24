#!/usr/bin/env bash
# Refreshes docs/screenshots/: one picture per view of the journal window, taken in the real host
# (WebKitGTK under Xvfb) at its default size (1200 × 820), with realistic data: a genuine MT5
# report imported into an account and the fake hub running on a free port. Tests never write
# there (their pictures go to the build folder). Look at each picture before committing them.
# QEL_VAZA_BINARY: a test build of the host (default build-test/src/qel-vaza, built if missing).
# QEL_MT_REPORTS: the folder of genuine MetaTrader reports (default ../shared/fixtures/mt-reports).
set -euo pipefail
cd "$(dirname "$0")/.."
export QEL_SOURCE_DIR="$PWD"
export QEL_VAZA_BINARY="${QEL_VAZA_BINARY:-$PWD/build-test/src/qel-vaza}"
if [ ! -x "$QEL_VAZA_BINARY" ]; then
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_TEST_HOOKS=ON >/dev/null
  cmake --build build-test --target qel-vaza
fi
exec python3 - <<'PY'
import os
import shutil
import sys
import tempfile

source = os.environ["QEL_SOURCE_DIR"]
sys.path.insert(0, os.path.join(source, "tests", "host"))
sys.path.insert(0, os.path.join(source, "tests", "hub"))
from qel_control import RealHost, add_account_script, until_js
from fake_hub_process import FakeHub

REPORTS = os.environ.get("QEL_MT_REPORTS", os.path.join(source, "..", "shared", "fixtures", "mt-reports"))
REPORT = "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html"
OUT = os.path.join(source, "docs", "screenshots")
JOURNAL = "vaza_trader"
WAIT = until_js(60000)
# Every route of the sidebar, in its order; the file is named after the route.
ROUTES = ["overview", "vip", "terminal", "calculator", "journal", "analytics", "accounts", "settings", "help"]

work = tempfile.mkdtemp(prefix="qel-screens-")
report = os.path.join(work, "ReportHistory-5036821030.html")
shutil.copyfile(os.path.join(REPORTS, REPORT), report)
hub = FakeHub()
try:
    with RealHost(os.environ["QEL_VAZA_BINARY"], args=["--journal"], env={"QEL_TEST_HUB_URL": hub.origin}) as host:
        host.wait_loaded(JOURNAL)
        host.close_window("main")
        window = host.window(JOURNAL)
        assert (window["width"], window["height"]) == (1200, 820), window
        host.eval(JOURNAL, WAIT + add_account_script("Compte principal MT5", "USD", broker="Bennie Joe"))
        host.file_chooser([report])
        host.eval(JOURNAL, WAIT + """
            document.querySelector('label[for="report-file"]').click();
            (await until(() => document.querySelector("#dialog[open] #confirm-import"))).click();
            await until(() => !document.querySelector("#dialog[open]"));
            await until(() => document.querySelectorAll("#page-body tbody tr").length > 0);
        """)
        os.makedirs(OUT, exist_ok=True)
        for old in os.listdir(OUT):
            if old.endswith(".png"):
                os.remove(os.path.join(OUT, old))
        for route in ROUTES:
            host.eval(JOURNAL, WAIT + """
                location.hash = %r;
                const route = %r;
                await until(() => route === "terminal" ? document.querySelector(".v3-topbar")
                                                       : document.querySelector(`.nav-link.active[data-route="${route}"]`));
                if (route === "calculator") {
                  (await until(() => document.getElementById("example"))).click();
                  await until(() => !document.querySelector("#size-result .lot-value")?.textContent.startsWith("—"));
                }
                // Hub answers, module loads and toasts settle before the picture.
                await new Promise((ok) => setTimeout(ok, 2500));
                for (const toast of document.querySelectorAll(".toast")) toast.remove();
                window.scrollTo(0, 0);
                await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
            """ % ("#" + route, route))
            path = os.path.join(OUT, route + ".png")
            size = host.snapshot(JOURNAL, path)
            print("%s %dx%d" % (os.path.relpath(path, source), size["width"], size["height"]))
finally:
    hub.stop()
    shutil.rmtree(work, ignore_errors=True)
PY
