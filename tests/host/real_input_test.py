"""The real host driven as a person drives it: a real pointer and keyboard (xdotool) under Xvfb.

Element clicks from a script cannot see what lies over an element on screen (a scroll bar, an
overlay) nor a native dialog. These flows click screen points and type keys instead:

- the centre of every visible sidebar link and terminal pill (and of the "Plus" menu's entries)
  at the default window size and at the minimum size, checking the route each time;
- a capital, a risk and a stop typed into the calculator, reading the lot size;
- a genuine MetaTrader report picked in the real GTK file chooser by typing its path.

The host runs as on an English system (LC_ALL=C, LANG=en_US.UTF-8): the page's languages and the
GTK dialog must be French all the same.

Run by CTest (tests/host/CMakeLists.txt) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import datetime
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from qel_control import RealHost, until_js

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
REPORTS = os.environ.get("QEL_MT_REPORTS", os.path.join(SOURCE_DIR, "..", "shared", "fixtures", "mt-reports"))
MT4_REPORT = "DYK42__Project_GB__DetailedStatement.htm"
JOURNAL = "vaza_trader"
CHOOSER_TITLE = "Choisir un fichier"
WAIT = until_js(30000)


class Desktop:
    """xdotool on the host's X display, in the journal window's page coordinates."""

    def __init__(self, host: RealHost) -> None:
        self.host = host
        self.env = dict(os.environ, DISPLAY=host.display)
        self.offset = (0, 0)

    def xdotool(self, *args: str) -> str:
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True, timeout=30).stdout

    def window_id(self) -> str:
        return self.xdotool("search", "--onlyvisible", "--name", "QEL Vaza").split()[0]

    def calibrate(self) -> None:
        """Finds where the page's point (0, 0) is on screen from a real pointer move."""
        self.host.eval(JOURNAL, """
            window.__lastMove = null;
            addEventListener("mousemove", (e) => { window.__lastMove = [e.clientX, e.clientY]; });
        """)
        self.xdotool("mousemove", "--sync", "300", "300")
        first = self.host.eval(JOURNAL, WAIT + "return await until(() => window.__lastMove);")
        self.xdotool("mousemove", "--sync", "340", "320")
        moved = self.host.eval(JOURNAL, WAIT + "return await until(() => window.__lastMove[0] !== %d && window.__lastMove);" % first[0])
        self.offset = (340 - moved[0], 320 - moved[1])

    def resize(self, width: int, height: int) -> None:
        self.xdotool("windowsize", "--sync", self.window_id(), str(width), str(height))
        self.host.eval(JOURNAL, WAIT + "await until(() => innerWidth === %d && innerHeight === %d);" % (width, height))
        self.calibrate()

    def click(self, point: list[float]) -> None:
        x, y = round(point[0] + self.offset[0]), round(point[1] + self.offset[1])
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def type(self, text: str) -> None:
        self.xdotool("type", "--clearmodifiers", "--delay", "100", text)

    def key(self, *keys: str) -> None:
        self.xdotool("key", "--clearmodifiers", "--delay", "40", *keys)


def centres(host: RealHost, selector: str) -> list[list]:
    """[route, x, y] for each element whose centre is on screen and shows that element (not
    clipped by a scrolled parent, not under another element)."""
    return host.eval(JOURNAL, WAIT + """
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
        return [...document.querySelectorAll(%r)].flatMap((el) => {
          const r = el.getBoundingClientRect();
          const x = r.left + r.width / 2, y = r.top + r.height / 2;
          const shown = r.width > 0 && x < innerWidth && y < innerHeight && el.contains(document.elementFromPoint(x, y));
          return shown ? [[el.dataset.route ?? null, x, y]] : [];
        });
    """ % selector)


def go(host: RealHost, route: str, ready: str) -> None:
    """Sets the route and waits until it is drawn."""
    host.eval(JOURNAL, WAIT + """
        location.hash = %r;
        await until(() => document.querySelector(%r));
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    """ % ("#" + route, ready))


def centre_of_selector(host: RealHost, selector: str, block: str = "center") -> list[float]:
    """Scrolls the first element that `selector` matches into view (`block` as scrollIntoView
    takes it) and gives its centre."""
    return host.eval(JOURNAL, """
        const el = document.querySelector(%r);
        el.scrollIntoView({ block: %r });
        const r = el.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
    """ % (selector, block))


def centre_of(host: RealHost, element_id: str) -> list[float]:
    """Scrolls the element of that id to the middle of the view and gives its centre."""
    return centre_of_selector(host, "#" + element_id)


def english_journal(case: unittest.TestCase) -> tuple[RealHost, str]:
    """Starts the test build as on an English system whose locales are not even generated (the
    application is French anyway), with a home of its own (with no user-dirs file there, it is
    also the download folder), and leaves only the journal window on screen (the member-site
    window lies under it otherwise). Gives the host and the home; both are cleaned up after."""
    home = tempfile.mkdtemp(prefix="qel-home-")
    case.addCleanup(shutil.rmtree, home, True)
    host = RealHost(BINARY, args=["--journal"], env={"LC_ALL": "C", "LANG": "en_US.UTF-8", "HOME": home}).start()
    case.addCleanup(host.close)
    host.wait_loaded(JOURNAL)
    host.close_window("main")
    return host, home


@unittest.skipUnless(shutil.which("xdotool"), "xdotool is not installed")
class RealInput(unittest.TestCase):
    def setUp(self) -> None:
        self.host, self.home = english_journal(self)
        self.host.eval(JOURNAL, WAIT + 'await until(() => "__QEL_TRADER_STATE__" in window);')
        self.desk = Desktop(self.host)
        self.desk.calibrate()

    def test_sidebar_links_and_terminal_pills_navigate_where_clicked(self) -> None:
        for size in ((1200, 820), (900, 600)):
            with self.subTest(size=size):
                self.desk.resize(*size)
                go(self.host, "overview", ".nav-link")
                links = centres(self.host, ".sidebar .nav-link")
                self.assertGreaterEqual(len(links), 6)
                for route, x, y in links:
                    go(self.host, "help" if route == "overview" else "overview", ".nav-link")
                    self.desk.click([x, y])
                    self.host.eval(JOURNAL, WAIT + "await until(() => location.hash === %r);" % ("#" + route))

                go(self.host, "terminal", ".v3-topbar .v3-pill")
                pills = centres(self.host, ".v3-pill")
                self.assertGreaterEqual(len(pills), 2)
                for route, x, y in pills:
                    go(self.host, "terminal", ".v3-topbar .v3-pill")
                    self.desk.click([x, y])
                    self.host.eval(JOURNAL, WAIT + "await until(() => location.hash === %r);" % ("#" + route))
                # The routes whose pill did not fit are one click away in the "Plus" menu.
                go(self.host, "terminal", ".v3-topbar .v3-pill")
                shown = {p[0] for p in pills}
                every = self.host.eval(JOURNAL, "return [...document.querySelectorAll('.v3-pill')].map((p) => p.dataset.route);")
                hidden = [r for r in every if r not in shown]
                for route in hidden:
                    go(self.host, "terminal", ".v3-topbar .v3-pill")
                    self.desk.click(centres(self.host, ".v3-more-button")[0][1:])
                    # The click reaches the page after xdotool returns: wait for the menu.
                    self.host.eval(JOURNAL, WAIT + "await until(() => !document.querySelector('.v3-more-menu').hidden);")
                    entry = [c for c in centres(self.host, ".v3-more-item") if c[0] == route]
                    self.assertEqual(len(entry), 1, route)
                    self.desk.click(entry[0][1:])
                    self.host.eval(JOURNAL, WAIT + "await until(() => location.hash === %r);" % ("#" + route))
                self.assertEqual(len(shown) + len(hidden), 9)

        # The palette button reads "Ctrl K" on Linux, and Ctrl+K typed on the keyboard opens it.
        go(self.host, "terminal", ".v3-topbar .v3-pill")
        self.assertEqual(self.host.eval(JOURNAL, "return document.querySelector('.v3-cmd').textContent;"), "Ctrl K rechercher")
        self.desk.key("ctrl+k")
        self.host.eval(JOURNAL, WAIT + "await until(() => !document.querySelector('.cmd-palette').hidden);")

    def test_tab_keeps_cycling_inside_the_page(self) -> None:
        # The page's focusable controls; real Tab presses go round them, past the last one and on.
        count = self.host.eval(JOURNAL, """
            return [...document.querySelectorAll("a[href], button, input, select, textarea, [tabindex]")]
                .filter((e) => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length).length;""")
        active = "const e = document.activeElement; return e === document.body ? null : (e.id || e.textContent.trim());"
        for key in ("Tab", "shift+Tab"):
            with self.subTest(key=key):
                seen = []
                for _ in range(2 * (count + 1)):
                    self.desk.key(key)
                    time.sleep(0.05)
                    seen.append(self.host.eval(JOURNAL, active))
                # A round is every control once and one stop on the page itself (as a browser makes
                # one on its own bar), then the same round again: the keyboard is never lost.
                first, second = seen[:count + 1], seen[count + 1:]
                self.assertEqual(first, second, seen)
                self.assertEqual(first.count(None), 1, seen)
                self.assertEqual(len(set(first) - {None}), count, seen)
                self.assertTrue(self.host.window(JOURNAL)["view_focused"])

    def test_calculator_sizes_a_position_from_typed_values(self) -> None:
        self.assertEqual(self.host.eval(JOURNAL, "return navigator.languages;"), ["fr-FR"])
        go(self.host, "calculator", "#calc-capital")
        # Capital 5 000, 2 % at risk, EURUSD bought at 1,1000 with its stop at 1.0950: a budget of
        # 100 over 500 ticks of 0.00001 worth 1 per lot gives 0.20 lot.
        typed = {"calc-capital": "5000", "calc-riskPct": "2", "calc-symbol": "EURUSD", "calc-entry": "1,1000",
                 "calc-stop": "1.0950", "calc-tickSize": "0.00001", "calc-tickValue": "1"}
        for field, text in typed.items():
            self.desk.click(centre_of(self.host, field))
            self.desk.key("ctrl+a", "BackSpace")
            self.desk.type(text)
            # Keys reach the page later than xdotool returns: the next click waits for them.
            self.host.eval(JOURNAL, WAIT + "await until(() => document.getElementById(%r).value === %r);" % (field, text))
        shown = self.host.eval(JOURNAL, "return %s.map((id) => document.getElementById(id).value);" % json.dumps(list(typed)))
        self.assertEqual(shown, list(typed.values()))
        lots = self.host.eval(JOURNAL, WAIT + """
            return await until(() => {
              const text = document.querySelector("#size-result .lot-value")?.firstChild?.textContent;
              return text && text !== "—" ? text : null;
            });
        """)
        self.assertEqual(lots, "0,20")

    def new_window(self, before: set[str]) -> str:
        """The id of the first visible window that was not in `before`."""
        return self.host.wait_for(lambda: [w for w in self.desk.xdotool(
            "search", "--onlyvisible", "--name", ".").split() if w not in before], timeout=30)[0]

    def keys_to(self, window: str, *keys: str) -> None:
        """Keys for a dialog: the pointer over it gives it the keyboard (no window manager)."""
        g = dict(line.split("=") for line in self.desk.xdotool("getwindowgeometry", "--shell", window).split())
        self.desk.xdotool("mousemove", "--sync", str(int(g["X"]) + int(g["WIDTH"]) // 2), str(int(g["Y"]) + 12))
        time.sleep(0.5)
        self.desk.key(*keys)

    def test_backup_saved_through_the_save_dialog_then_shown_in_its_folder(self) -> None:
        go(self.host, "settings", "#backup")
        windows = set(self.desk.xdotool("search", "--onlyvisible", "--name", ".").split())
        self.desk.click(centre_of(self.host, "backup"))
        dialog = self.new_window(windows)
        self.assertEqual(self.desk.xdotool("getwindowname", dialog).strip(), "Enregistrer sous")
        # Enter keeps the name filled in (today's backup) and the folder it opened in.
        self.keys_to(dialog, "Return")
        name = "qel-desk-%s.zip" % datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
        saved = os.path.join(self.home, name)
        self.host.wait_for(lambda: os.path.isfile(saved) and os.path.getsize(saved) > 0, timeout=30)
        with zipfile.ZipFile(saved) as backup:
            self.assertIn("accounts", json.loads(backup.read("workspace.json").decode("utf-8")))
        toast = self.host.eval(JOURNAL, WAIT + "return (await until(() => document.querySelector('.toast.saved-file'))).textContent;")
        self.assertEqual(toast, "« %s » enregistré dans %s. Afficher dans le dossier" % (name, self.home))
        link = self.host.eval(JOURNAL, """
            const r = document.querySelector(".toast.saved-file .toast-action").getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        """)
        self.desk.click(link)
        folder = "file://%s/" % self.home
        self.host.wait_for(lambda: folder in self.host.opened(), timeout=20)

        # A cancelled dialog writes nothing and says nothing.
        self.host.eval(JOURNAL, "for (const t of document.querySelectorAll('.toast')) t.remove(); return null;")
        windows = set(self.desk.xdotool("search", "--onlyvisible", "--name", ".").split())
        self.desk.click(centre_of(self.host, "backup"))
        self.keys_to(self.new_window(windows), "Escape")
        time.sleep(1.5)
        self.assertEqual(sorted(f for f in os.listdir(self.home) if f.endswith(".zip")), [name])
        self.assertEqual(self.host.eval(JOURNAL, "return document.querySelectorAll('.toast').length;"), 0)

    @unittest.skipUnless(os.path.isfile(os.path.join(REPORTS, MT4_REPORT)), "genuine reports not available")
    def test_report_picked_in_the_gtk_file_chooser_by_typing_its_path(self) -> None:
        folder = tempfile.mkdtemp(prefix="qel-input-")
        self.addCleanup(shutil.rmtree, folder, True)
        report = os.path.join(folder, "Statement.htm")
        shutil.copyfile(os.path.join(REPORTS, MT4_REPORT), report)
        self.host.eval(JOURNAL, WAIT + """
            location.hash = "#accounts";
            (await until(() => document.getElementById("add-account"))).click();
            const form = await until(() => document.getElementById("account-form"));
            form.elements.namedItem("name").value = "Compte MT4";
            form.requestSubmit();
            await until(() => document.querySelector(".account-card"));
            location.hash = "#journal";
            await until(() => document.querySelector('label[for="report-file"]'));
        """)
        label = self.host.eval(JOURNAL, """
            const r = document.querySelector('label[for="report-file"]').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        """)
        before = set(self.desk.xdotool("search", "--onlyvisible", "--name", ".").split())
        self.desk.click(label)
        dialog = self.host.wait_for(lambda: [w for w in self.desk.xdotool(
            "search", "--onlyvisible", "--name", ".").split() if w not in before], timeout=30)[0]
        self.assertEqual(self.desk.xdotool("getwindowname", dialog).strip(), CHOOSER_TITLE)
        # The pointer over the dialog gives it the keyboard (no window manager on Xvfb).
        geometry = self.desk.xdotool("getwindowgeometry", "--shell", dialog)
        g = dict(line.split("=") for line in geometry.split())
        self.desk.xdotool("mousemove", "--sync", str(int(g["X"]) + int(g["WIDTH"]) // 2),
                          str(int(g["Y"]) + 12))
        time.sleep(0.5)
        self.desk.key("ctrl+l")
        self.desk.type(report)
        time.sleep(0.3)
        self.desk.key("Return")
        title = self.host.eval(JOURNAL, WAIT + """
            await until(() => document.querySelector("#dialog[open] #confirm-import"));
            return document.querySelector("#dialog h2").textContent;
        """, timeout=60)
        self.assertEqual(title, "Statement.htm")
        self.desk.click(centre_of(self.host, "confirm-import"))
        rows = self.host.eval(JOURNAL, WAIT + """
            await until(() => !document.querySelector("#dialog[open]"));
            return await until(() => window.__QEL_TRADER_STATE__ && document.querySelectorAll("#page-body tbody tr").length);
        """)
        self.assertGreater(rows, 0)


if __name__ == "__main__":
    unittest.main()
