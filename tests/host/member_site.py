"""The member site on loopback, for the real-host tests of a test build.

Test builds (QEL_TEST_HOOKS=ON) point the main window at http://127.0.0.1:8795/ instead of the
company's https site, so that the gate, the member-site page script and the sender checks are
tested offline in the real engine. Pages are small stand-ins for the site's own:

- "/" and any other page: a public page with a header, a footer and a sticky bar;
- "/vaza/vip" (and below), "/compte/login": member pages;
- "/blog": a page the gate lets load but the page script sends back to the desk, whose inline
  script tries to act before the redirect (trigger_go and a hub POST);
- "/vaza/vip/export.csv": a file served as an attachment (a download);
- "/blog/arret": a page the page script sends back to the desk, whose inline script calls
  window.stop() at once to cancel that redirect;
- "/vaza/vip/vers-data", "/vaza/vip/vers-ailleurs": server redirects (302) out of the member
  site, to a data: page and to another site.
"""
from __future__ import annotations

import http.server
import threading

PORT = 8795
ORIGIN = "http://127.0.0.1:%d" % PORT

PAGE = """<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>{title}</title></head>
<body><header>Site public</header><main><section><h1>{title}</h1></section></main>
<div class="sticky-cta-bar">Rejoindre</div><footer>Pied de page</footer>{script}</body></html>"""

# Runs as the /blog document is parsed, before the page script's redirect takes effect.
BLOG_SCRIPT = """<script>
  const host = window.__QEL_HOST__;
  host.invoke("trigger_go", {itemId: 42, confirm: true});
  host.invoke("hub_request", {path: "/api/vaza/copy-trade", body: {from: "blog"}});
</script>"""


# Tries to keep a page that the page script sends away: stops the load its redirect started.
STOP_SCRIPT = "<script>window.stop(); setTimeout(() => window.stop(), 0);</script>"

REDIRECTS = {
    "/vaza/vip/vers-data": "data:text/html,<title>data</title><p>hors du site</p>",
    "/vaza/vip/vers-ailleurs": "http://localhost:8795/vaza/vip",
}


class MemberSite:
    """Serves the stand-in member site on 127.0.0.1:8795 and records the paths asked for."""

    def __init__(self) -> None:
        self.paths: list[str] = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                path = self.path.split("?")[0]
                site.paths.append(path)
                if path in REDIRECTS:
                    self.send_response(302)
                    self.send_header("Location", REDIRECTS[path])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if path == "/vaza/vip/export.csv":
                    body, kind = "date;montant\n2026-12-15;1\n", "text/csv"
                    self.send_response(200)
                    self.send_header("Content-Disposition", 'attachment; filename="export.csv"')
                else:
                    script = BLOG_SCRIPT if path == "/blog" else STOP_SCRIPT if path == "/blog/arret" else ""
                    body, kind = PAGE.format(title=path, script=script), "text/html; charset=utf-8"
                    self.send_response(200)
                data = body.encode()
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self) -> None:
        self.server.shutdown()
        self.server.server_close()

    def __enter__(self) -> "MemberSite":
        return self

    def __exit__(self, *exc) -> None:
        self.close()
