"""The real host binary under Xvfb with WebKitGTK, driven through the test control channel.

Run by CTest (one test class per CTest test, each with its own Xvfb and data folder):
QEL_VAZA_BINARY names the test build's executable, QEL_BUILD_DIR its build folder.
"""
from __future__ import annotations

import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from member_site import ORIGIN as SITE, MemberSite
from qel_control import ControlError, RealHost, picture_dir, until_js

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
REFUSAL = "[qel-desk] navigation hors espace VIP\n"
SENDER_REFUSED = ("Appel refusé : seules les pages de l'application et de l'espace membre peuvent "
                  "utiliser les commandes.")

# Settles a bridge call in the page and reports how: ["ok", value] or ["err", reason type, reason].
SETTLE = """
const settle = (p) => p.then((v) => ["ok", v], (e) => ["err", typeof e, e]);
"""


class LocalSite:
    """Other-origin pages on 127.0.0.1 (a page, and a frame that reports its own invoke)."""

    PAGES = {
        "/page.html": "<!doctype html><title>autre origine</title><p>autre</p>",
        "/frame.html": """<!doctype html><script>
          window.__QEL_HOST__.invoke("greet", {name: "cadre"}).then(
            (v) => parent.postMessage({ok: true, v}, "*"),
            (e) => parent.postMessage({ok: false, type: typeof e, e}, "*"));
        </script>""",
    }

    def __init__(self) -> None:
        pages = self.PAGES

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                body = pages.get(self.path.split("?")[0])
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.end_headers()
                self.wfile.write((body or "").encode())

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self) -> None:
        self.server.shutdown()
        self.server.server_close()


def wait_on_desk(host: RealHost) -> None:
    """Waits until the main window has loaded the member desk (the page script's redirect done)."""
    def on_desk():
        if host.window("main")["url"] != SITE + "/vaza/vip" or host.window("main")["loading"]:
            return False
        try:  # a document replaced while the script runs gives no answer: ask the next one
            return host.eval("main", "return location.pathname === '/vaza/vip' && document.readyState === 'complete'")
        except Exception:
            return False
    host.wait_for(on_desk)


def keeps_page(test: unittest.TestCase, host: RealHost, label: str, url: str, seconds: float = 3) -> None:
    """Checks for a few seconds that the window stays on `url` and loads nothing more."""
    before = host.window(label)["loads_finished"]
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        w = host.window(label)
        test.assertEqual((w["url"], w["loading"], w["loads_finished"]), (url, False, before))
        time.sleep(0.1)


def screenshot_dir() -> str:
    return picture_dir()


class StartUp(unittest.TestCase):
    """Without --journal: exactly one window, the member-site window."""

    def test_one_main_window(self):
        with MemberSite() as site, RealHost(BINARY) as host:
            main = host.wait_loaded("main")
            windows = host.windows()
            self.assertEqual([w["label"] for w in windows], ["main"])
            self.assertEqual(main["title"], "QEL Vaza — Mon espace")
            self.assertEqual((main["width"], main["height"]), (1440, 920))
            self.assertEqual((main["min_width"], main["min_height"]), (1024, 700))
            ua = "QELVaza/1.0 (KESTRAMOVILA VIP Desktop; macOS)"
            self.assertEqual(main["user_agent"], ua)
            self.assertEqual(host.eval("main", "return navigator.userAgent"), ua)
            # The site's root loads first; the page script sends the window on to the desk.
            wait_on_desk(host)
            self.assertEqual(set(site.paths), {"/", "/vaza/vip"})
            # The member site's own page titles are not the window's.
            self.assertNotEqual(host.eval("main", "return document.title"), "")
            self.assertEqual(host.window("main")["title"], "QEL Vaza — Mon espace")
            # The start-up page is allowed: nothing refused, and no journal window.
            self.assertEqual(host.stdout_lines, [])
            # An unreachable page (nothing answers on port 2) shows the French notice.
            host.load("main", "http://127.0.0.1:2/vaza/vip")
            notice = host.wait_for(lambda: host.window("main")["url"].startswith("http://127.0.0.1:2/")
                                   and host.eval("main", """
                return document.getElementById("qel-retry") &&
                    document.scripts[0].textContent.includes('"http://127.0.0.1:2/vaza/vip"')
                  ? [document.title, document.querySelector("p").textContent] : null;"""))
            self.assertEqual(notice, ["Page indisponible",
                                      "Impossible d'ouvrir cette page. Vérifie ta connexion internet, puis réessaie."])
            self.assertEqual(host.stdout_lines, [])
            host.snapshot("main", os.path.join(screenshot_dir(), "host-main-window.png"))
            self.assertEqual(host.quit(), 0)


class Unreachable(unittest.TestCase):
    """The member site unreachable: why in French, a retry that shows itself, the way to the journal."""

    def test_notice_retries_visibly_and_leads_to_the_journal(self):
        # Nothing serves the member site: the page script's desk fails too, and its notice stays.
        with RealHost(BINARY) as host:
            def notice():
                return host.eval("main", """
                    const cause = document.getElementById("qel-cause"), journal = document.getElementById("qel-journal");
                    return cause && location.pathname === "/vaza/vip" && document.readyState === "complete"
                      ? [cause.textContent, document.querySelector("small").textContent !== "", journal.hidden] : null;""")
            got = host.wait_for(notice)
            self.assertEqual(got, ["Le serveur a refusé la connexion.", True, False])
            # A retry says it is trying, then that it failed again.
            host.eval("main", "document.getElementById('qel-retry').click();")
            again = host.wait_for(lambda: host.eval("main", """
                const s = document.getElementById("qel-status");
                return s && s.textContent.startsWith("Toujours indisponible") ? s.textContent : null;"""))
            self.assertRegex(again, r"^Toujours indisponible après ta nouvelle tentative de \d\d:\d\d:\d\d\.$")
            # What the button shows while it tries, noted before its document goes.
            host.eval("main", """
                const b = document.getElementById("qel-retry");
                b.click();
                sessionStorage.setItem("qel-test-seen", JSON.stringify(
                    [b.disabled, b.textContent, document.getElementById("qel-status").textContent]));""")
            host.wait_for(notice)
            self.assertEqual(host.eval("main", "return JSON.parse(sessionStorage.getItem('qel-test-seen'));"),
                             [True, "Nouvelle tentative…", "Connexion en cours…"])
            # The journal opens from there, without the network.
            host.eval("main", "document.getElementById('qel-journal').click();")
            journal = host.wait_loaded("vaza_trader")
            self.assertEqual(journal["url"], "qel://app/index.html")
            self.assertEqual(host.stdout_lines, [])
            host.snapshot("main", os.path.join(screenshot_dir(), "host-main-unreachable.png"))


class Journal(unittest.TestCase):
    """--journal and open_workspace open vaza_trader on the embedded page."""

    @classmethod
    def setUpClass(cls):
        cls.host = RealHost(BINARY, args=["--journal"]).start()
        cls.journal = cls.host.wait_loaded("vaza_trader")

    @classmethod
    def tearDownClass(cls):
        cls.host.close()

    def test_journal_window_on_the_embedded_page(self):
        j = self.journal
        # The window names the view shown (the page's title), its own title while the page names none.
        host = self.host
        for route in ("settings", "journal"):
            host.eval("vaza_trader", "location.hash = '#%s';" % route)
            page_title = host.wait_for(lambda: host.eval("vaza_trader", """
                return document.querySelector('.nav-link.active[data-route="%s"]') ? document.title : null;""" % route))
            self.assertRegex(page_title, r" · QEL Vaza$")
            host.wait_for(lambda: host.window("vaza_trader")["title"] == page_title)
        host.eval("vaza_trader", "document.title = '';")
        host.wait_for(lambda: host.window("vaza_trader")["title"] == "QEL Vaza — Journal local historique")
        host.eval("vaza_trader", "location.hash = '#overview';")
        self.assertEqual(j["url"], "qel://app/index.html")
        self.assertEqual((j["width"], j["height"]), (1200, 820))
        self.assertEqual((j["min_width"], j["min_height"]), (900, 600))
        self.assertNotIn("QELVaza", j["user_agent"])
        self.assertEqual(sorted(w["label"] for w in self.host.windows()), ["main", "vaza_trader"])
        facts = self.host.eval("vaza_trader", """
            const db = await new Promise((ok, ko) => {
              const r = indexedDB.open("qel-host-probe"); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error);
            });
            db.close();
            return {origin: location.origin, secure: isSecureContext, uuid: crypto.randomUUID().length,
                    modules: document.querySelectorAll("script[type=module]").length,
                    hosted: typeof window.__QEL_HOST__.invoke, owner: "__QEL_OWNER_BUILD__" in window,
                    clipboard: typeof navigator.clipboard?.writeText, localStorage: typeof localStorage.setItem};
        """)
        self.assertEqual(facts, {"origin": "qel://app", "secure": True, "uuid": 36, "modules": 1,
                                 "hosted": "function", "owner": False, "clipboard": "function",
                                 "localStorage": "function"})

    def test_window_class_is_the_desktop_entrys(self):
        with open(os.path.join(SOURCE_DIR, "packaging", "com.kestramovila.vaza.desktop"), encoding="utf-8") as f:
            wm_class = next(line.split("=", 1)[1].strip() for line in f if line.startswith("StartupWMClass="))
        env = dict(os.environ, DISPLAY=self.host.display)
        def search(*how):
            out = subprocess.run(["xdotool", "search", "--onlyvisible", *how], capture_output=True, text=True, env=env)
            return set(out.stdout.split())
        exact = "^%s$" % wm_class.replace(".", "\\.")
        shown = search("--pid", str(self.host.process.pid))
        self.assertEqual(len(shown), 2)
        # Both halves of WM_CLASS, the instance and the class, on both windows.
        self.assertEqual(search("--classname", exact) & shown, shown)
        self.assertEqual(search("--class", exact) & shown, shown)

    def test_eval_fails_at_once_when_its_document_goes(self):
        # WebKit drops a script still waiting when its document is replaced: the client fails it
        # then (an error, not a socket timeout), and the window carries on on the new document.
        host = self.host
        before = host.window("vaza_trader")["loads_finished"]
        with self.assertRaisesRegex(ControlError, "document replaced"):
            host.eval("vaza_trader", "location.reload(); await new Promise(() => {});", timeout=30)
        host.wait_for(lambda: (lambda w: w["loads_finished"] > before and not w["loading"])(host.window("vaza_trader")))
        self.assertEqual(host.eval("vaza_trader", "return location.href"), "qel://app/index.html")

    def test_every_built_file_is_served_with_its_type(self):
        dist = os.path.join(SOURCE_DIR, "dist")
        files = []
        for root, _, names in os.walk(dist):
            for name in names:
                files.append("/" + os.path.relpath(os.path.join(root, name), dist).replace(os.sep, "/"))
        answers = self.host.eval("vaza_trader", """
            const out = {};
            for (const path of %s) {
              const r = await fetch(path);
              out[path] = [r.status, r.headers.get("content-type"), (await r.arrayBuffer()).byteLength];
            }
            out["/missing.js"] = await fetch("/missing.js").then((r) => r.status, () => "refused");
            return out;
        """ % json.dumps(files))
        for path in files:
            status, ctype, size = answers[path]
            self.assertEqual(status, 200, path)
            self.assertEqual(size, os.path.getsize(os.path.join(dist, path[1:])), path)
            expected = {".js": "text/javascript", ".css": "text/css", ".html": "text/html",
                        ".woff2": "font/woff2", ".woff": "font/woff", ".svg": "image/svg+xml"}
            ext = os.path.splitext(path)[1]
            if ext in expected:
                self.assertTrue(ctype.startswith(expected[ext]), (path, ctype))
        self.assertEqual(answers["/missing.js"], 404)

    def test_dynamic_import_of_a_chunk(self):
        chunks = [n for n in os.listdir(os.path.join(SOURCE_DIR, "dist", "assets")) if n.endswith(".js")]
        # import() needs a module importer: an inline module script of the page does the loading.
        result = self.host.eval("vaza_trader", """
            const done = new Promise((ok) => addEventListener("qel-test-imported", (e) => ok(e.detail), {once: true}));
            const s = document.createElement("script");
            s.type = "module";
            s.textContent = `
              const out = [];
              for (const name of ${JSON.stringify(%s)}) {
                try { out.push(typeof (await import("./assets/" + name))); } catch (e) { out.push(String(e)); }
              }
              dispatchEvent(new CustomEvent("qel-test-imported", {detail: JSON.stringify(out)}));`;
            document.body.append(s);
            const result = JSON.parse(await done);
            s.remove();
            return result;
        """ % json.dumps(chunks))
        self.assertEqual(result, ["object"] * len(chunks))

    def test_second_request_only_focuses_and_a_closed_window_comes_back(self):
        before = self.host.window("vaza_trader")
        answer = self.host.invoke("open_workspace", {"space": "local-journal"})
        self.assertEqual(answer, {"ok": True, "value": None, "error": ""})
        page = self.host.eval("vaza_trader", "return await window.__QEL_HOST__.invoke('open_workspace', {space: 'local-journal'})")
        self.assertIsNone(page)
        after = self.host.window("vaza_trader")
        self.assertEqual(after["created_us"], before["created_us"])
        self.assertEqual(after["loads_finished"], before["loads_finished"])  # not reloaded
        self.assertEqual([w["label"] for w in self.host.windows()].count("vaza_trader"), 1)

        host = self.host
        host.snapshot("vaza_trader", os.path.join(screenshot_dir(), "host-journal-window.png"))
        host.close_window("vaza_trader")
        host.wait_for(lambda: host.window("vaza_trader") is None)
        self.assertEqual(host.invoke("open_workspace", {"space": "local-journal"})["ok"], True)
        again = host.wait_loaded("vaza_trader")
        self.assertNotEqual(again["created_us"], before["created_us"])
        self.assertEqual(again["url"], "qel://app/index.html")

    def test_url_the_engine_will_not_show_keeps_the_page(self):
        # WebKit refuses the load itself (a policy error): no error page of its own replaces the
        # journal, which answers as before.
        host = self.host
        before = host.window("vaza_trader")["loads_finished"]
        host.load("vaza_trader", "about:qel-inconnu")
        host.wait_for(lambda: (lambda w: w["loads_finished"] > before and not w["loading"])(host.window("vaza_trader")))
        self.assertEqual(host.eval("vaza_trader", "return [location.href, document.querySelectorAll('script[type=module]').length]"),
                         ["qel://app/index.html", 1])

    def test_z_main_window_closed_then_vip_is_refused(self):
        # Runs last in this class (names sort): the main window does not come back.
        host = self.host
        self.assertTrue(host.invoke("open_workspace", {"space": "vip"})["ok"])
        host.close_window("main")
        host.wait_for(lambda: host.window("main") is None)
        for space in ("vip", "trader"):
            self.assertEqual(host.invoke("open_workspace", {"space": space}),
                             {"ok": False, "value": None, "error": "Fenêtre Reze DAD introuvable."})
        self.assertEqual([w["label"] for w in host.windows()], ["vaza_trader"])


def web_processes(host: RealHost) -> list[int]:
    """The host's WebKit web processes (children of its own children included)."""
    found, parents = [], [host.process.pid]
    while parents:
        parent = parents.pop()
        try:
            with open("/proc/%d/task/%d/children" % (parent, parent)) as f:
                children = [int(p) for p in f.read().split()]
        except OSError:
            continue
        for child in children:
            parents.append(child)
            try:
                with open("/proc/%d/comm" % child) as f:
                    if f.read().strip().startswith("WebKitWebProces"):
                        found.append(child)
            except OSError:
                pass
    return found


class WebProcess(unittest.TestCase):
    """A web process that dies: the window reloads, says so, and keeps the journal."""

    def test_journal_reloads_after_its_web_process_dies(self):
        with RealHost(BINARY, args=["--journal"]) as host:
            host.wait_loaded("vaza_trader")
            host.eval("vaza_trader", until_js(30000) + "await until(() => document.querySelector('.nav-link.active'));")
            host.eval("vaza_trader", "location.hash = '#accounts';")
            host.eval("vaza_trader", until_js(15000) + """
                (await until(() => document.getElementById("first-account"))).click();
                const form = await until(() => document.getElementById("account-form"));
                form.elements.name.value = "Compte gardé";
                form.elements.currency.value = "EUR";
                form.requestSubmit();
                await until(() => document.querySelector(".account-card.selected"));
            """)
            before = host.window("vaza_trader")["loads_finished"]
            for pid in web_processes(host):
                os.kill(pid, signal.SIGKILL)
            host.wait_for(lambda: host.window("vaza_trader")["loads_finished"] > before)
            restored = host.eval("vaza_trader", until_js(15000) + """
                const toast = await until(() => document.querySelector(".toast.info"));
                location.hash = "#accounts";
                const card = await until(() => document.querySelector(".account-card.selected h3"));
                return [toast.textContent, card.textContent];
            """)
            self.assertEqual(restored, ["La page s'est arrêtée de façon inattendue et a été rechargée. "
                                        "Ton journal enregistré est intact.", "Compte gardé"])
            host.snapshot("vaza_trader", os.path.join(screenshot_dir(), "host-page-restored.png"))
            # Dying again at once: a notice with a retry, not a reload loop.
            for pid in web_processes(host):
                os.kill(pid, signal.SIGKILL)
            def notice_cause():
                try:  # the page may be gone for a moment
                    return host.eval("vaza_trader", """
                        const c = document.getElementById("qel-cause"); return c ? c.textContent : null;""")
                except ControlError:
                    return None
            cause = host.wait_for(notice_cause)
            self.assertEqual(cause, "La page s'est arrêtée plusieurs fois de suite.")
            self.assertTrue(host.eval("vaza_trader", "return document.getElementById('qel-journal').hidden;"))
            host.eval("vaza_trader", "document.getElementById('qel-retry').click();")
            host.wait_for(lambda: host.eval("vaza_trader", "return !!document.querySelector('.nav-link.active');"))


class Bridge(unittest.TestCase):
    """The invoke bridge: results, rejections as plain text, and the sender check."""

    @classmethod
    def setUpClass(cls):
        cls.site = LocalSite()
        cls.host = RealHost(BINARY, args=["--journal"]).start()
        cls.host.wait_loaded("vaza_trader")

    @classmethod
    def tearDownClass(cls):
        cls.host.close()
        cls.site.close()

    def call(self, js: str, label: str = "vaza_trader"):
        return self.host.eval(label, SETTLE + js)

    def test_results_and_rejections(self):
        cases = [
            ("greet", {"name": "été"}, ["ok", "Hello, été!"]),
            ("greet", {"name": ""}, ["ok", "Hello, !"]),
            ("Greet", {"name": "x"}, ["err", "string", "Commande inconnue : Greet"]),
            ("greet", {"name": 42}, ["err", "string", "Argument invalide pour greet : name doit être un texte."]),
            ("greet", {}, ["err", "string", "Argument manquant pour greet : name."]),
            ("open_workspace", {"space": "owner"}, ["err", "string", "Cet espace est réservé à l'équipe KESTRAMOVILA."]),
            ("open_workspace", {"space": "Vip"}, ["err", "string", "Espace inconnu : Vip"]),
            ("trigger_go", {"itemId": -1, "confirm": True},
             ["err", "string", "Argument invalide pour trigger_go : itemId doit être un entier de 0 à 4294967295."]),
        ]
        for command, args, expected in cases:
            got = self.call("return settle(window.__QEL_HOST__.invoke(%s, %s));" % (json.dumps(command), json.dumps(args)))
            self.assertEqual(got, expected, command)

    def test_message_size_is_checked_before_it_is_read(self):
        too_large = "Message de page refusé : il dépasse 1 Mio."
        got = self.call("""
            const name = (n) => "é".repeat(n);
            const fits = await settle(window.__QEL_HOST__.invoke("greet", {name: "x".repeat(1024 * 1024 - 20)}));
            return [fits[0], fits[1].length,
                    await settle(window.__QEL_HOST__.invoke("greet", {name: "x".repeat(2 * 1024 * 1024)})),
                    await settle(window.__QEL_HOST__.invoke("greet", {name: name(4 * 1024 * 1024)})),
                    await settle(window.__QEL_HOST__.invoke("greet", {name: "x".repeat(8 * 1024 * 1024)}))];
        """)
        self.assertEqual(got, ["ok", len("Hello, !") + 1024 * 1024 - 20, ["err", "string", too_large],
                               ["err", "string", too_large], ["err", "string", too_large]])
        # Straight from the relay's world, past its own check: the host refuses it on its length.
        answer = self.host.eval("vaza_trader", """
            const text = JSON.stringify({kind: "invoke", command: "greet", origin: location.origin, top: true})
                + "\\n" + JSON.stringify({name: "x".repeat(3 * 1024 * 1024)});
            return JSON.parse(await window.webkit.messageHandlers.qelBridge.postMessage(text));
        """, world="qel-bridge")
        self.assertEqual(answer, {"ok": False, "error": too_large})
        # The bytes count, not the characters: 600 000 "é" are 1,2 MB.
        answer = self.host.eval("vaza_trader", """
            const text = JSON.stringify({kind: "invoke", command: "greet", origin: location.origin, top: true})
                + "\\n" + JSON.stringify({name: "é".repeat(600000)});
            return JSON.parse(await window.webkit.messageHandlers.qelBridge.postMessage(text));
        """, world="qel-bridge")
        self.assertEqual(answer, {"ok": False, "error": too_large})

    def test_async_command_settles_from_the_worker_pool(self):
        # Nothing listens on the studio's port in tests: the command must still settle, with text.
        got = self.call("return settle(window.__QEL_HOST__.invoke('studio_pairing'));")
        self.assertEqual(got[0], "err")
        self.assertEqual(got[1], "string")
        many = self.call("""
            const all = await Promise.all(Array.from({length: 8}, () => settle(window.__QEL_HOST__.invoke("studio_health"))));
            return all.map((r) => r[0] === "ok" || r[1] === "string");
        """)
        self.assertEqual(many, [True] * 8)

    def test_subframe_of_the_app_origin_is_refused(self):
        got = self.call("""
            const f = document.createElement("iframe");
            f.src = "/index.html?frame";
            await new Promise((ok) => { f.onload = ok; document.body.append(f); });
            const r = await settle(f.contentWindow.__QEL_HOST__.invoke("greet", {name: "x"}));
            f.remove();
            return r;
        """)
        self.assertEqual(got, ["err", "string", SENDER_REFUSED])

    def test_cross_origin_frame_is_refused(self):
        got = self.call("""
            const f = document.createElement("iframe");
            const answer = new Promise((ok) => addEventListener("message", (e) => ok(e.data), {once: true}));
            f.src = %s;
            document.body.append(f);
            const r = await answer;
            f.remove();
            return r;
        """ % json.dumps(self.site.origin + "/frame.html"))
        self.assertEqual(got, {"ok": False, "type": "string", "e": SENDER_REFUSED})

    def test_other_origin_top_document_is_refused_and_cannot_reach_the_handler(self):
        host = self.host
        try:
            host.load("vaza_trader", self.site.origin + "/page.html")
            host.wait_for(lambda: host.eval("vaza_trader", "return location.origin === %s && document.readyState === 'complete'" % json.dumps(self.site.origin)))
            got = self.call("""
                return [await settle(window.__QEL_HOST__.invoke("greet", {name: "x"})),
                        typeof window.webkit?.messageHandlers?.qelBridge];
            """)
            self.assertEqual(got, [["err", "string", SENDER_REFUSED], "undefined"])
            # Its links do not reach the opener either: it was granted to the app origin only.
            start = len(host.opened())
            self.call("""
                const a = Object.assign(document.createElement("a"), {href: "https://example.org/x", target: "_blank"});
                document.body.append(a); a.click();
            """)
            self.assertEqual(host.opened()[start:], [])
        finally:
            host.load("vaza_trader", "qel://app/index.html")
            host.wait_for(lambda: host.eval("vaza_trader", "return location.href === 'qel://app/index.html' && document.readyState === 'complete'"))

    def test_opener_ignores_clicks_made_by_scripts(self):
        host = self.host
        start = len(host.opened())
        self.call("""
            const link = (href, target) => {
              const a = Object.assign(document.createElement("a"), {href, target: target || ""});
              a.textContent = href; document.body.append(a); return a;
            };
            const click = (a, init) => a.dispatchEvent(new MouseEvent("click", {bubbles: true, cancelable: true, button: 0, ...init}));
            link("https://example.org/doc", "_blank").click();
            click(link("mailto:contact@example.org"), {ctrlKey: true});
            click(link("tel:+33100000000"), {shiftKey: true});
            for (const a of document.querySelectorAll("a[href*='example.org'], a[href^='tel:']")) a.remove();
            await new Promise((ok) => setTimeout(ok, 500));
        """)
        self.assertEqual(host.opened()[start:], [])
        # Nor does the window follow them: a mailto: or tel: load could only fail, and its error
        # page would replace the journal a second or more later (over the next test's page).
        keeps_page(self, host, "vaza_trader", "qel://app/index.html")


class Opener(unittest.TestCase):
    """The URL opener takes the user's qualifying link clicks, never a script's."""

    @classmethod
    def setUpClass(cls):
        cls.host = RealHost(BINARY, args=["--journal"]).start()
        cls.host.wait_loaded("vaza_trader")

    @classmethod
    def tearDownClass(cls):
        cls.host.close()

    def call(self, js: str, label: str = "vaza_trader"):
        return self.host.eval(label, SETTLE + js)

    def xdotool(self, *args: str) -> None:
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.host.display), check=True,
                       capture_output=True, timeout=30)

    def user_click(self, href: str, target: str = "", modifier: str | None = None) -> None:
        """A real pointer click (trusted) on a link that covers the whole journal page."""
        self.call("""
            for (const old of document.querySelectorAll("#qel-test-link")) old.remove();
            const a = Object.assign(document.createElement("a"), {id: "qel-test-link", href: %s, target: %s});
            a.textContent = "lien";
            a.style.cssText = "position:fixed;inset:0;z-index:2147483647;display:block;background:#fff";
            document.body.append(a);
            await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
        """ % (json.dumps(href), json.dumps(target)))
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Journal local"],
                                env=dict(os.environ, DISPLAY=self.host.display), capture_output=True,
                                text=True, timeout=30).stdout.split()[0]
        # A fresh point each time, and apart in time, so that no two clicks make a double click.
        Opener.clicks = getattr(Opener, "clicks", 0) + 1
        time.sleep(0.6)
        self.xdotool("mousemove", "--window", window, "--sync", str(200 + 40 * Opener.clicks), "300")
        if modifier:
            self.xdotool("keydown", modifier, "click", "1", "keyup", modifier)
        else:
            self.xdotool("click", "1")

    @unittest.skipUnless(shutil.which("xdotool"), "xdotool is not installed")
    def test_opener_takes_qualifying_user_clicks(self):
        host = self.host
        start = len(host.opened())
        try:
            self.user_click("https://example.org/doc", "_blank")
            host.wait_for(lambda: len(host.opened()) >= start + 1)
            self.user_click("mailto:contact@example.org", modifier="ctrl")
            host.wait_for(lambda: len(host.opened()) >= start + 2)
            self.user_click("tel:+33100000000", modifier="shift")
            host.wait_for(lambda: len(host.opened()) >= start + 3)
            self.user_click("ftp://example.org/no", "_blank")
            self.user_click("https://example.org/last", "_blank")
            host.wait_for(lambda: len(host.opened()) >= start + 4)
        finally:
            self.call("document.getElementById('qel-test-link')?.remove();")
        self.assertEqual(host.opened()[start:], ["https://example.org/doc", "mailto:contact@example.org",
                                                 "tel:+33100000000", "https://example.org/last"])
        self.assertEqual(host.window("vaza_trader")["url"], "qel://app/index.html")
        # A new-window request that no link handler took opens nothing.
        labels = sorted(w["label"] for w in host.windows())
        popup = self.call("return [window.open('https://example.org/popup') === null, window.open('/index.html', '_blank') === null];")
        self.assertEqual(popup, [True, True])
        self.assertEqual(sorted(w["label"] for w in host.windows()), labels)
        self.assertEqual(len(host.opened()), start + 4)
        # open_workspace hands the hub's and the studio's pages to the same opener.
        for space in ("hub", "studio"):
            got = self.call("return settle(window.__QEL_HOST__.invoke('open_workspace', {space: %s}));" % json.dumps(space))
            self.assertEqual(got, ["ok", None], space)
        self.assertEqual(host.opened()[start + 4:], ["http://127.0.0.1:8791", "http://127.0.0.1:4466/"])


class Files(unittest.TestCase):
    """Files chosen for an import reach the page; downloads never overwrite a file."""

    def test_file_chooser_and_downloads(self):
        folder = tempfile.mkdtemp(prefix="qel-downloads-")
        try:
            with RealHost(BINARY, args=["--journal"]) as host:
                host.wait_loaded("vaza_trader")
                report = os.path.join(folder, "rapport.csv")
                with open(report, "w", encoding="utf-8") as f:
                    f.write("Ticket;Profit\n1;12,5\n")
                host.file_chooser([report])
                got = host.eval("vaza_trader", """
                    const input = Object.assign(document.createElement("input"), {type: "file"});
                    document.body.append(input);
                    const chosen = new Promise((ok) => input.addEventListener("change", ok, {once: true}));
                    input.click();
                    await chosen;
                    const file = input.files[0];
                    input.remove();
                    return [file.name, await file.text()];
                """)
                self.assertEqual(got, ["rapport.csv", "Ticket;Profit\n1;12,5\n"])

                host.downloads(folder)
                for body in ("premier", "second"):
                    host.eval("vaza_trader", """
                        const a = document.createElement("a");
                        a.href = URL.createObjectURL(new Blob([%s], {type: "application/json"}));
                        a.download = "qel-desk-2026-12-15.json";
                        document.body.append(a); a.click(); a.remove();
                    """ % json.dumps(body))
                    host.wait_for(lambda: len(host.downloads()) >= (1 if body == "premier" else 2))
                saved = host.downloads()
                self.assertEqual([os.path.basename(p) for p in saved],
                                 ["qel-desk-2026-12-15.json", "qel-desk-2026-12-15 (1).json"])
                contents = []
                for path in saved:
                    with open(path, encoding="utf-8") as f:
                        contents.append(f.read())
                self.assertEqual(contents, ["premier", "second"])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


    def test_failed_saves_say_why(self):
        folder = tempfile.mkdtemp(prefix="qel-downloads-")
        full = os.path.join(folder, "plein")
        os.mkdir(full)
        # A full disk: a small tmpfs, filled up, where this machine lets us mount one.
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", full],
                                 capture_output=True).returncode == 0
        if mounted:
            with open(os.path.join(full, "remplissage"), "wb") as f:
                try:
                    f.write(b"x" * 65536)
                    f.flush()
                except OSError:
                    pass
        not_a_folder = os.path.join(folder, "fichier")
        with open(not_a_folder, "w") as f:
            f.write("x")
        cases = [(os.path.join(not_a_folder, "dessous"), "le dossier n'existe pas")]
        if mounted:
            cases.append((full, "le disque est plein"))
        try:
            with RealHost(BINARY, args=["--journal"]) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", "location.hash = '#settings'; await new Promise((ok) => setTimeout(ok, 300));")
                for target, reason in cases:
                    with self.subTest(reason=reason):
                        host.downloads(target)
                        toast = host.eval("vaza_trader", """
                            for (const t of document.querySelectorAll(".toast")) t.remove();
                            document.querySelector("#backup").click();
                            for (let i = 0; i < 100; i++) {
                              const t = document.querySelector(".toast.error.save-failed");
                              if (t) return [t.firstChild.textContent, t.querySelector(".toast-detail")?.textContent ?? ""];
                              await new Promise((ok) => setTimeout(ok, 100));
                            }
                            return null;
                        """)
                        self.assertIsNotNone(toast)
                        self.assertRegex(toast[0], r"^« qel-desk-[0-9-]+\.zip » n'a pas pu être enregistré : %s\.$" % reason,
                                         toast[1])
                        self.assertNotEqual(toast[1], "")  # the system's own words, after the sentence
                        self.assertEqual(host.downloads(), [])
                        host.snapshot("vaza_trader", os.path.join(screenshot_dir(), "host-save-failed.png"))
        finally:
            if mounted:
                subprocess.run(["umount", full])
            shutil.rmtree(folder, ignore_errors=True)

    def test_member_site_cannot_download(self):
        folder = tempfile.mkdtemp(prefix="qel-downloads-")
        try:
            with MemberSite() as site, RealHost(BINARY) as host:
                wait_on_desk(host)
                host.downloads(folder)
                host.eval("main", """
                    const a = Object.assign(document.createElement("a"), {href: "/vaza/vip/export.csv"});
                    a.download = "export.csv";
                    document.body.append(a); a.click(); a.remove();
                """)
                # The download was refused at its start (WebKit may cancel it before the file is
                # even asked for), and nothing was written.
                host.wait_for(lambda: host.refused_downloads() >= 1)
                host.eval("main", "return await new Promise((ok) => setTimeout(ok, 1000))")
                self.assertEqual(host.downloads(), [])
                self.assertEqual(os.listdir(folder), [])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class MemberSitePages(unittest.TestCase):
    """The member-site page script and the sender checks in WebKit, against the loopback site."""

    def test_page_script_keeps_the_desk_and_hides_the_public_frame(self):
        with MemberSite() as site, RealHost(BINARY) as host:
            wait_on_desk(host)
            looks = """
                await new Promise((ok) => document.readyState === "complete" ? ok() : addEventListener("load", ok));
                const shown = (sel) => getComputedStyle(document.querySelector(sel)).display !== "none";
                return [location.pathname, document.querySelectorAll("#qel-desk-css").length,
                        shown("body > header"), shown("body > footer"), shown(".sticky-cta-bar"),
                        getComputedStyle(document.body).getPropertyValue("--qel-desk-top").trim()];
            """
            self.assertEqual(host.eval("main", looks), ["/vaza/vip", 1, False, False, False, "0px"])
            # Allowed by the gate but not kept by the script: back to the desk, replaced in history.
            for path, end in (("/blog", "/vaza/vip"), ("/compte", "/vaza/vip"), ("/compte/login", "/compte/login"),
                              ("/api/auth/callback", "/api/auth/callback")):
                host.load("main", SITE + path)
                host.wait_for(lambda: host.window("main")["url"] == SITE + end and not host.window("main")["loading"])
                if end != "/vaza/vip":
                    self.assertEqual(host.eval("main", looks)[:2], [end, 1], path)
            self.assertIn("/blog", site.paths)
            self.assertEqual(host.stdout_lines, [])

    def test_redirect_holds_against_the_page_stopping_it(self):
        # The page's own script calls window.stop() at once (it won about one load in ten): loaded
        # again and again, it never stays.
        with MemberSite() as site, RealHost(BINARY) as host:
            wait_on_desk(host)
            for attempt in range(1, 41):
                host.load("main", SITE + "/blog/arret?essai=%d" % attempt)
                host.wait_for(lambda: site.paths.count("/blog/arret") == attempt)
                # A stopped redirect leaves the window on the page for good.
                host.wait_for(lambda: host.window("main")["url"] == SITE + "/vaza/vip"
                              and not host.window("main")["loading"], timeout=15)
            self.assertEqual(host.stdout_lines, [])

    def test_redirected_pages_cannot_invoke(self):
        sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "hub"))
        from fake_hub_process import FakeHub
        hub = FakeHub()
        try:
            with MemberSite() as site, RealHost(BINARY, env={"QEL_TEST_HUB_URL": hub.origin}) as host:
                wait_on_desk(host)
                host.load("main", SITE + "/blog")
                host.wait_for(lambda: site.paths.count("/vaza/vip") >= 2)
                wait_on_desk(host)
                # The desk itself may invoke; the invocation also orders the checks below after /blog's.
                got = host.eval("main", SETTLE + "return settle(window.__QEL_HOST__.invoke('greet', {name: 'bureau'}));")
                self.assertEqual(got, ["ok", "Hello, bureau!"])
                host.eval("main", "return await new Promise((ok) => setTimeout(ok, 1000))")
                self.assertEqual([r for r in hub.requests() if r.get("method") == "POST"], [])
        finally:
            hub.stop()


class Gate(unittest.TestCase):
    """Navigations of the main window outside the member area are refused with one log line."""

    def test_refused_navigations_write_one_line_each(self):
        with MemberSite(), RealHost(BINARY) as host:
            host.wait_loaded("main")
            wait_on_desk(host)
            self.assertEqual(host.stdout_lines, [])
            desk = host.window("main")["url"]

            def still_on_desk():
                # The window shows the page it showed before, and its document is that page's.
                self.assertEqual(host.window("main")["url"], desk)
                self.assertEqual(host.eval("main", "return location.href"), desk)

            host.load("main", "https://evil.test/vaza")
            host.wait_for(lambda: len(host.stdout_lines) >= 1)
            still_on_desk()
            host.load("main", SITE.replace("http:", "https:") + "/vaza/vip")  # another scheme
            host.wait_for(lambda: len(host.stdout_lines) >= 2)
            still_on_desk()
            # A frame inside the page is judged too: it stays empty.
            host.eval("main", """
                const f = document.createElement("iframe");
                f.id = "judged";
                f.src = "http://localhost:8795/vaza";
                document.documentElement.append(f);
            """)
            host.wait_for(lambda: len(host.stdout_lines) >= 3)
            still_on_desk()
            self.assertEqual(host.eval("main", """
                const f = document.getElementById("judged");
                try { return f.contentWindow.location.href; } catch (e) { return "cross-origin"; }
            """), "about:blank")
            # An allowed navigation writes nothing.
            host.load("main", SITE + "/vaza/vip/alertes")
            host.wait_for(lambda: host.window("main")["url"] == SITE + "/vaza/vip/alertes"
                          and not host.window("main")["loading"])
            self.assertEqual(host.quit(), 0)
            self.assertEqual(host.stdout_lines, [REFUSAL] * 3)

    def test_server_redirects_out_of_the_site_are_refused_and_the_page_stays(self):
        with MemberSite(), RealHost(BINARY) as host:
            host.wait_loaded("main")
            wait_on_desk(host)
            shown = lambda: host.eval("main", """
                return document.readyState === "complete" ? [location.pathname, document.querySelector("h1")?.textContent ?? null] : null;""")
            for count, path in enumerate(("/vaza/vip/vers-data", "/vaza/vip/vers-ailleurs"), start=1):
                with self.subTest(path=path):
                    host.load("main", SITE + path)
                    host.wait_for(lambda: len(host.stdout_lines) >= count)
                    # Back on the desk, drawn: not the redirecting page's empty document.
                    self.assertEqual(host.wait_for(lambda: (shown() or [None])[0] == "/vaza/vip" and shown()),
                                     ["/vaza/vip", "/vaza/vip"])
            self.assertEqual(host.quit(), 0)
            self.assertEqual(host.stdout_lines, [REFUSAL] * 2)

    def test_refusal_holds_when_stdout_is_closed(self):
        with MemberSite(), RealHost(BINARY, closed_stdout=True) as host:
            host.wait_loaded("main")
            host.load("main", "https://evil.test/")
            host.load("main", "https://evil.test/again")
            # Still running (no SIGPIPE), back on the member site once the refusals are done.
            host.wait_for(lambda: host.window("main")["url"].startswith(SITE + "/"))
            self.assertEqual(host.eval("main", "return 6 * 7"), 42)
            self.assertIsNone(host.process.poll())
            self.assertEqual(host.quit(), 0)


class Persistence(unittest.TestCase):
    """IndexedDB and local storage of the journal window survive a restart."""

    def test_value_survives_restart(self):
        data_home = tempfile.mkdtemp(prefix="qel-persist-")
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", """
                    const db = await new Promise((ok, ko) => {
                      const r = indexedDB.open("qel-host-test", 1);
                      r.onupgradeneeded = () => r.result.createObjectStore("kv");
                      r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error);
                    });
                    await new Promise((ok, ko) => {
                      const tx = db.transaction("kv", "readwrite");
                      tx.objectStore("kv").put({montant: 1234.5, note: "clôture été"}, "k");
                      tx.oncomplete = ok; tx.onerror = () => ko(tx.error);
                    });
                    db.close();
                    localStorage.setItem("qel_member_id", "M-42");
                """)
                self.assertEqual(host.quit(), 0)
            self.assertTrue(os.path.isdir(os.path.join(data_home, "com.kestramovila.vaza")))
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                got = host.eval("vaza_trader", """
                    const db = await new Promise((ok, ko) => {
                      const r = indexedDB.open("qel-host-test", 1);
                      r.onupgradeneeded = () => r.result.createObjectStore("kv");
                      r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error);
                    });
                    const value = await new Promise((ok, ko) => {
                      const r = db.transaction("kv").objectStore("kv").get("k");
                      r.onsuccess = () => ok(r.result ?? null); r.onerror = () => ko(r.error);
                    });
                    db.close();
                    return [value, localStorage.getItem("qel_member_id")];
                """)
                self.assertEqual(got, [{"montant": 1234.5, "note": "clôture été"}, "M-42"])
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


class Install(unittest.TestCase):
    """Command-line answers and the install layout."""

    def test_command_line(self):
        version = subprocess.run([BINARY, "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual((version.returncode, version.stdout), (0, "QEL Vaza 1.0.0\n"))
        usage = subprocess.run([BINARY, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(usage.returncode, 0)
        self.assertIn("--journal", usage.stdout)
        wrong = subprocess.run([BINARY, "--jornal"], capture_output=True, text=True, timeout=30)
        self.assertEqual(wrong.returncode, 2)
        self.assertIn("--jornal", wrong.stderr)

    def test_install_layout(self):
        prefix = tempfile.mkdtemp(prefix="qel-install-")
        try:
            subprocess.run(["cmake", "--install", os.environ["QEL_BUILD_DIR"], "--prefix", prefix],
                           check=True, capture_output=True, timeout=120)
            expected = ["bin/qel-vaza", "share/applications/com.kestramovila.vaza.desktop",
                        "share/metainfo/com.kestramovila.vaza.metainfo.xml"] + [
                "share/icons/hicolor/%s/apps/com.kestramovila.vaza.png" % s for s in ("32x32", "128x128", "256x256")]
            for rel in expected:
                self.assertTrue(os.path.isfile(os.path.join(prefix, rel)), rel)
            self.assertTrue(os.access(os.path.join(prefix, "bin/qel-vaza"), os.X_OK))
            with open(os.path.join(prefix, "share/applications/com.kestramovila.vaza.desktop")) as f:
                entry = f.read()
            self.assertIn("Exec=qel-vaza", entry)
            self.assertIn("Icon=com.kestramovila.vaza", entry)
            if shutil.which("desktop-file-validate"):
                subprocess.run(["desktop-file-validate", os.path.join(prefix, "share/applications/com.kestramovila.vaza.desktop")], check=True)
            if shutil.which("appstreamcli"):
                subprocess.run(["appstreamcli", "validate", "--no-net",
                                os.path.join(prefix, "share/metainfo/com.kestramovila.vaza.metainfo.xml")], check=True)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


class JavaScriptHeaps(unittest.TestCase):
    """The web processes' JavaScript heaps are sized for their 1 GiB budget, not for the
    machine's memory; a sizing the user gave is kept."""

    @staticmethod
    def web_process_sizings(host: RealHost) -> set[str | None]:
        return {Rendering.environment_of(pid).get("JSC_forceRAMSize") for pid in web_processes(host)}

    def test_web_processes_get_the_budget_unless_the_user_chose(self):
        for given, expected in ((None, str(1 << 30)), ("536870912", "536870912")):
            env = {} if given is None else {"JSC_forceRAMSize": given}
            with RealHost(BINARY, args=["--journal"], env=env) as host:
                host.wait_loaded("vaza_trader")
                self.assertEqual(self.web_process_sizings(host), {expected}, given)


class Rendering(unittest.TestCase):
    """Under Xvfb (software GL) the host keeps Mesa's GL driver out of its own process, and a
    program it launches gets the environment the host was given, not its rendering settings."""

    GL_DRIVER = ("libLLVM", "swrast_dri", "libgallium", "libEGL_mesa")
    OWN_SETTINGS = ("GSK_RENDERER", "GDK_DEBUG", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE",
                    "JSC_forceRAMSize")

    def gl_driver_mapped(self, pid: int) -> list[str]:
        with open("/proc/%d/maps" % pid) as f:
            maps = f.read()
        return [name for name in self.GL_DRIVER if name in maps]

    @staticmethod
    def environment_of(pid: int) -> dict[str, str]:
        with open("/proc/%d/environ" % pid, "rb") as f:
            entries = f.read().decode(errors="replace").split("\0")
        return dict(e.split("=", 1) for e in entries if "=" in e)

    def test_gl_driver_stays_out_and_launched_programs_get_the_given_environment(self):
        folder = tempfile.mkdtemp(prefix="qel-render-")
        try:
            # A stand-in browser: the desktop's http handler writes its environment to a file.
            out = os.path.join(folder, "browser-env.txt")
            script = os.path.join(folder, "browser.sh")
            with open(script, "w") as f:
                f.write("#!/bin/sh\nenv > '%s.part' && mv '%s.part' '%s'\n" % (out, out, out))
            os.chmod(script, 0o755)
            data, config = os.path.join(folder, "data"), os.path.join(folder, "config")
            os.makedirs(os.path.join(data, "applications"))
            os.makedirs(config)
            with open(os.path.join(data, "applications", "qel-test-browser.desktop"), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Navigateur de test\nExec=%s %%u\n"
                        "MimeType=x-scheme-handler/http;\n" % script)
            with open(os.path.join(config, "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\nx-scheme-handler/http=qel-test-browser.desktop\n")
            # An empty render device file counts as unset: the host sets its own, and gives "" back.
            env = {"QEL_TEST_REAL_OPENER": "1", "XDG_CONFIG_HOME": config, "WEBKIT_WEB_RENDER_DEVICE_FILE": ""}
            with RealHost(BINARY, args=["--journal"], data_home=data, env=env) as host:
                host.wait_loaded("vaza_trader")
                self.assertEqual(self.gl_driver_mapped(host.process.pid), [])
                given = self.environment_of(host.process.pid)
                got = host.eval("vaza_trader", SETTLE + "return settle(window.__QEL_HOST__.invoke('open_workspace', {space: 'hub'}));")
                self.assertEqual(got, ["ok", None])
                host.wait_for(lambda: os.path.exists(out), timeout=30)
            with open(out) as f:
                launched = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            self.assertEqual(launched.get("QEL_TEST_CONTROL_SOCKET"), given["QEL_TEST_CONTROL_SOCKET"])
            for name in self.OWN_SETTINGS:
                self.assertEqual(launched.get(name), given.get(name), name)
            self.assertEqual(launched.get("WEBKIT_WEB_RENDER_DEVICE_FILE"), "")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        # The same check sees the driver when the platform's GL defaults are kept.
        with RealHost(BINARY, args=["--journal"], env={"QEL_RENDERING": "gpu"}) as host:
            host.wait_loaded("vaza_trader")
            self.assertIn("libEGL_mesa", self.gl_driver_mapped(host.process.pid))

    @staticmethod
    def frame_segments(pid: int) -> dict[int, int]:
        """The X shared-memory segments of at least 4 MiB that `pid` created: id → resident bytes."""
        with open("/proc/sysvipc/shm") as f:
            rows = [line.split() for line in f.readlines()[1:]]
        return {int(r[1]): int(r[14]) for r in rows if int(r[4]) == pid and int(r[3]) >= 4 << 20}

    def test_frames_share_one_x_segment_given_back_once_painting_stops(self):
        # Whole-view repaints (the page's background changes each frame) for about two seconds,
        # while the segments the host made are sampled.
        paint = """
const frames = []; const colours = ["#101418", "#182028"];
await new Promise((done) => {
  const step = (t) => {
    document.documentElement.style.background = document.body.style.background = colours[frames.length % 2];
    frames.push(t);
    if (frames.length < 120) requestAnimationFrame(step); else done();
  };
  requestAnimationFrame(step);
});
return frames.length;
"""
        with RealHost(BINARY, args=["--journal"]) as host:
            host.wait_loaded("vaza_trader")
            pid = host.process.pid
            seen: set[int] = set()
            done = threading.Event()
            answer = {}
            painter = threading.Thread(target=lambda: answer.update(n=host.eval("vaza_trader", paint)) or done.set())
            painter.start()
            while not done.wait(0.03):
                seen.update(self.frame_segments(pid))
            painter.join()
            self.assertEqual(answer.get("n"), 120)
            # A segment per frame (cairo's pool made and dropped again) shows about as many ids as
            # frames; a kept pool shows one, a few more on a loaded machine (a release in a pause
            # of painting, or a second pool while the X server lags behind the frames).
            self.assertGreaterEqual(len(seen), 1)
            self.assertLess(len(seen), 12, seen)
            # Painting stopped: the pool and its pages go back (the check waits for a quiet half
            # second, at most ten seconds of painting elsewhere).
            host.wait_for(lambda: not self.frame_segments(pid), timeout=30)


if __name__ == "__main__":
    unittest.main()
