#!/usr/bin/env python3
"""Runs the trade chart benchmark page inside the real host (WebKitGTK, test build) and prints its
figures as one JSON object. The page is served on the test member site's loopback host (on a free
port: the gate checks the scheme, the host and the path, and the real-host tests hold the member
site's own port) under the desk's path, the one place the main window's gate lets a page load.

Usage: webkit.py BINARY PAGE_DIR RUNS SMOKE(0|1)
"""
import functools
import http.server
import json
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../tests/host"))
from qel_control import RealHost  # noqa: E402

MEMBER_HOST = "127.0.0.1"
PREFIX = "/vaza/vip/bench/"


class PageHandler(http.server.SimpleHTTPRequestHandler):
    def translate_path(self, path):
        path = path.split("?", 1)[0]
        if not path.startswith(PREFIX):
            return os.path.join(self.directory, "missing")
        return super().translate_path("/" + path[len(PREFIX):])

    def log_message(self, *args):
        pass


def main() -> int:
    binary, page, runs, smoke = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
    handler = functools.partial(PageHandler, directory=page)
    handler.extensions_map = {**PageHandler.extensions_map, ".js": "text/javascript"}
    server = http.server.ThreadingHTTPServer((MEMBER_HOST, 0), handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with RealHost(binary) as host:
            host.wait_loaded("main")
            host.load("main", f"http://{MEMBER_HOST}:{port}{PREFIX}index.html")
            host.wait_for(lambda: host.eval("main", "return typeof window.tradeChartBench === 'function'"), timeout=60)
            result = host.eval("main", f"return await window.tradeChartBench({runs}, {'true' if smoke else 'false'})",
                               timeout=600)
            print(json.dumps(result))
    finally:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
