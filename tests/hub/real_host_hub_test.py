"""The hub relay through the real host: pages of the journal window invoke hub_request, the host
performs the exchange with a fake hub on a free loopback port and the page gets the answer.

Needs a test build of the host (QEL_VAZA_BINARY), Xvfb and Node (for tools/fake-hub).
"""
from __future__ import annotations

import json
import os
import sys
import unittest

SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "host"))

from qel_control import RealHost  # noqa: E402
from fake_hub_process import FakeHub  # noqa: E402

FIXTURES = os.path.join(SOURCE_DIR, "tools", "fake-hub", "fixtures")


class HubThroughHost(unittest.TestCase):
    hub: FakeHub
    host: RealHost

    @classmethod
    def setUpClass(cls) -> None:
        binary = os.environ.get("QEL_VAZA_BINARY")
        if not binary:
            raise unittest.SkipTest("QEL_VAZA_BINARY is not set")
        cls.hub = FakeHub()
        try:
            cls.host = RealHost(binary, args=["--journal"], env={"QEL_TEST_HUB_URL": cls.hub.origin}).start()
            cls.host.wait_loaded("vaza_trader", timeout=60)
        except Exception:
            cls.hub.stop()
            raise

    @classmethod
    def tearDownClass(cls) -> None:
        cls.host.close()
        cls.hub.stop()

    def setUp(self) -> None:
        self.hub.reset()

    def page(self, script: str, timeout: float = 60):
        return self.host.eval("vaza_trader", script, timeout=timeout)

    def test_page_request_reaches_the_hub_and_resolves_with_its_json(self):
        got = self.page("""
            const v = await window.__QEL_HOST__.invoke('hub_request', {path: '/api/vaza/vardo-signals'});
            return {value: v, keys: Object.keys(v)};
        """)
        with open(os.path.join(FIXTURES, "vardo-signals.json"), encoding="utf-8") as f:
            expected = json.load(f)
        self.assertEqual(got["value"], expected)
        self.assertEqual(got["keys"], sorted(expected))
        [req] = self.hub.requests("/api/vaza/vardo-signals")
        self.assertEqual(req["method"], "GET")
        self.assertEqual(sorted(req["headers"]), ["accept", "host"])
        self.assertEqual(req["headers"]["accept"], "*/*")

    def test_page_post_sends_the_body_with_sorted_keys(self):
        got = self.page("""
            return await window.__QEL_HOST__.invoke('hub_request', {
              path: '/api/vaza/copy-trade?src=page',
              body: {sens: 'buy', member: '42', lots: 0.1, capital_eur: 10000, risque_eur: 100}});
        """)
        self.assertEqual(got["statut"], "EN_FILE_SITE")
        [req] = self.hub.requests("/api/vaza/copy-trade")
        self.assertEqual(req["method"], "POST")
        self.assertEqual(req["path"], "/api/vaza/copy-trade?src=page")
        self.assertEqual(req["body"], '{"capital_eur":10000,"lots":0.1,"member":"42","risque_eur":100,"sens":"buy"}')
        self.assertEqual(req["headers"]["content-type"], "application/json")
        self.assertNotIn("user-agent", req["headers"])

    def test_erreur_answer_rejects_with_its_text(self):
        self.hub.respond("/api/vaza/vardo-niveaux", {"status": 500, "json": {"ok": False, "erreur": "Niveaux Vardo non publiés."}})
        self.hub.respond("/api/vaza/broker-status", {"status": 502, "json": {"error": "bad gateway"}})
        got = self.page("""
            const settle = (p) => p.then((v) => ({resolved: v}), (e) => ({rejected: e, type: typeof e}));
            const inv = window.__QEL_HOST__.invoke;
            return [await settle(inv('hub_request', {path: '/api/vaza/vardo-niveaux'})),
                    await settle(inv('hub_request', {path: '/api/vaza/broker-status'})),
                    await settle(inv('hub_request', {path: '/api/../secret'}))];
        """)
        self.assertEqual(got, [
            {"rejected": "Niveaux Vardo non publiés.", "type": "string"},
            {"rejected": "Le service répond avec une erreur (502 Bad Gateway).", "type": "string"},
            {"rejected": "Chemin hub invalide.", "type": "string"},
        ])
        self.assertEqual(self.hub.requests("/api/../"), [])

    def test_greet_answers_at_once_while_fifty_slow_requests_wait(self):
        # The slow answers take 4 s: greet must come back before any of them, whatever the load.
        self.hub.respond("/api/vaza/slow", {"delayMs": 4000, "json": {"lent": True}})
        got = self.page("""
            const inv = window.__QEL_HOST__.invoke;
            let settled = 0;
            const slow = [];
            for (let i = 0; i < 50; i++) {
              slow.push(inv('hub_request', {path: '/api/vaza/slow?i=' + i})
                .then((v) => ({ok: true, v}), (e) => ({ok: false, e: String(e)}))
                .finally(() => { settled++; }));
            }
            window.__qelSlow = Promise.all(slow);
            const t0 = performance.now();
            const hello = await inv('greet', {name: 'été'});
            return {hello, greetMs: performance.now() - t0, settledAtGreet: settled};
        """)
        self.assertEqual(got["hello"], "Hello, été!")
        self.assertEqual(got["settledAtGreet"], 0)
        self.assertLess(got["greetMs"], 4000)
        print("greet while 50 hub requests are pending: %.1f ms" % got["greetMs"], file=sys.stderr)
        results = self.page("return await window.__qelSlow;", timeout=120)
        self.assertEqual(results, [{"ok": True, "v": {"lent": True}}] * 50)
        paths = sorted(r["path"] for r in self.hub.requests("/api/vaza/slow"))
        self.assertEqual(paths, sorted("/api/vaza/slow?i=%d" % i for i in range(50)))


if __name__ == "__main__":
    unittest.main()


class Studio:
    """A stand-in studio on a free loopback port: answers /healthz with `status` and `answer`."""

    def __init__(self) -> None:
        import http.server
        import threading
        self.status, self.answer, self.requests = 200, {"etat": "ok"}, []
        studio = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                studio.requests.append(("GET", self.path))
                data = json.dumps(studio.answer).encode()
                self.send_response(studio.status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.health_url = "http://127.0.0.1:%d/healthz" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self) -> None:
        self.server.shutdown()
        self.server.server_close()


def fixture(name: str):
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
        return json.load(f)


class EveryAsyncCommand(unittest.TestCase):
    """Each of the eleven async commands, invoked from a page, reaches the hub (or the studio) on
    its path with its method, and its answer or its error comes back to the page."""

    # command, arguments, method, path (None: nothing is sent), answer on success, error when the
    # hub (or studio) answers 503 with {"panne": true}
    CASES = [
        ("hub_request", {"path": "/api/vaza/vardo-signals"}, "GET", "/api/vaza/vardo-signals",
         fixture("vardo-signals.json"), "Le service répond avec une erreur (503 Service Unavailable)."),
        ("get_probe", {}, "GET", "/api/vaza/probe", fixture("probe.json"), None),
        ("get_services", {}, "GET", "/api/vaza/services", fixture("services.json"), None),
        ("get_action_queue", {}, "GET", "/api/vaza/action-queue", fixture("action-queue.json"), None),
        ("get_cash_summary", {}, "GET", "/api/vaza/cash-summary", fixture("cash-summary.json"), None),
        ("get_vip_pipeline", {}, "GET", "/api/vaza/vip-pipeline", fixture("vip-pipeline.json"), None),
        ("get_funnel", {}, "GET", "/api/vaza/funnel", fixture("funnel.json"), None),
        ("reprobe_panel", {"panelId": "caisse"}, "GET", "/api/vaza/probe", fixture("probe.json"), None),
        ("trigger_go", {"itemId": 42, "confirm": False}, "POST", "/api/vaza/action-go", None, None),
        ("studio_health", {}, "GET", "/healthz", {"etat": "ok"}, "Le studio est indisponible. (HTTP 503 Service Unavailable)"),
        ("studio_pairing", {}, None, None, None, "Connexion réservée au Vaza propriétaire."),
    ]
    HTTP_503 = 'HTTP 503 Service Unavailable — {"panne":true}'

    @classmethod
    def setUpClass(cls) -> None:
        binary = os.environ.get("QEL_VAZA_BINARY")
        if not binary:
            raise unittest.SkipTest("QEL_VAZA_BINARY is not set")
        cls.hub = FakeHub()
        cls.studio = Studio()
        try:
            cls.host = RealHost(binary, args=["--journal"], env={
                "QEL_TEST_HUB_URL": cls.hub.origin, "QEL_TEST_STUDIO_HEALTH_URL": cls.studio.health_url}).start()
            cls.host.wait_loaded("vaza_trader", timeout=60)
        except Exception:
            cls.hub.stop()
            cls.studio.stop()
            raise

    @classmethod
    def tearDownClass(cls) -> None:
        cls.host.close()
        cls.hub.stop()
        cls.studio.stop()

    def invoke(self, command: str, args: dict):
        return self.host.eval("vaza_trader", """
            return await window.__QEL_HOST__.invoke(%s, %s).then((v) => ["ok", v], (e) => ["err", typeof e, e]);
        """ % (json.dumps(command), json.dumps(args)))

    def sent(self) -> list:
        hub = [(r["method"], r["path"]) for r in self.hub.requests()]
        studio, self.studio.requests = self.studio.requests, []
        return hub + studio

    def test_each_command_reaches_its_path_and_answers(self):
        self.assertEqual(len(self.CASES), 11)
        for command, args, method, path, answer, _ in self.CASES:
            with self.subTest(command=command):
                self.hub.reset()
                self.studio.status, self.studio.answer = 200, {"etat": "ok"}
                got = self.invoke(command, args)
                self.assertEqual(self.sent(), [(method, path)] if method else [])
                if answer is None and method:  # the action: the hub's answer echoes the item
                    self.assertEqual(got[0], "ok", got)
                    self.assertEqual(got[1]["item_id"], 42)
                elif answer is None:
                    self.assertEqual(got, ["err", "string", "Connexion réservée au Vaza propriétaire."])
                else:
                    self.assertEqual(got, ["ok", answer])

    def test_each_command_hands_its_error_back(self):
        for command, args, method, path, _, error in self.CASES:
            with self.subTest(command=command):
                self.hub.reset()
                if path and path != "/healthz":
                    self.hub.respond(path, {"status": 503, "json": {"panne": True}})
                self.studio.status, self.studio.answer = 503, {"panne": True}
                got = self.invoke(command, args)
                self.assertEqual(got, ["err", "string", error or self.HTTP_503])
                self.assertEqual(self.sent(), [(method, path)] if method else [])


class QuitInFlight(unittest.TestCase):
    """Quitting while exchanges wait on a stalled hub ends them and joins their threads: the host
    exits at once with status 0 and, in a sanitizer build (QEL_VAZA_BINARY built with
    -DQEL_SANITIZE=ON), without any report."""

    def test_quit_with_sixteen_posts_stalled(self):
        binary = os.environ.get("QEL_VAZA_BINARY")
        if not binary:
            raise unittest.SkipTest("QEL_VAZA_BINARY is not set")
        import time
        hub = FakeHub()
        try:
            hub.respond("/api/vaza/stall", {"delayMs": 600000, "json": {"ok": True}})
            host = RealHost(binary, args=["--journal"], env={
                "QEL_TEST_HUB_URL": hub.origin, "ASAN_OPTIONS": "detect_leaks=0"}).start()
            try:
                host.wait_loaded("vaza_trader", timeout=120)
                host.eval("vaza_trader", """
                    for (let i = 0; i < 16; i++)
                      window.__QEL_HOST__.invoke('hub_request', {path: '/api/vaza/stall', body: {i}}).catch(() => {});
                    await new Promise((ok) => setTimeout(ok, 300));
                """)
                host.wait_for(lambda: len(hub.requests("/api/vaza/stall")) == 16)
                start = time.monotonic()
                status = host.quit(timeout=30)
                took = time.monotonic() - start
            finally:
                host.close()
            self.assertEqual(status, 0)
            self.assertLess(took, 10)
            reports = [line for line in host.stderr_lines if "Sanitizer" in line or "runtime error" in line]
            self.assertEqual(reports, [])
        finally:
            hub.stop()
