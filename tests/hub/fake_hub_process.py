"""tools/fake-hub run as its own process, for the real-host tests and the hub benchmark."""
from __future__ import annotations

import json
import os
import shutil
import subprocess
import unittest
import urllib.request

SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))


class FakeHub:
    """tools/fake-hub run as its own process, driven over its HTTP control paths."""

    def __init__(self, port: int = 0) -> None:
        """Listens on 127.0.0.1:`port`; 0 (the default) takes a free port, named in `origin`."""
        node = shutil.which("node")
        if not node:
            raise unittest.SkipTest("node is not installed")
        self.process = subprocess.Popen(
            [node, os.path.join(SOURCE_DIR, "tools", "fake-hub", "fake-hub.mjs"), "--port", str(port)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("fake hub listening on "):
            self.process.wait(5)
            raise RuntimeError("fake hub did not start: " + self.process.stderr.read())
        self.origin = line.split("listening on ", 1)[1].strip()
        # The control requests must not be sent through a proxy from the environment.
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    def _control(self, method: str, path: str, payload=None):
        data = None if payload is None else json.dumps(payload).encode()
        req = urllib.request.Request(self.origin + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with self.opener.open(req, timeout=10) as answer:
            return json.loads(answer.read())

    def respond(self, path: str, reply: dict) -> None:
        self._control("POST", "/__fake/respond", {"path": path, "reply": reply})

    def reset(self) -> None:
        self._control("POST", "/__fake/reset", {})

    def requests(self, path_prefix: str = "") -> list[dict]:
        return [r for r in self._control("GET", "/__fake/requests") if r["path"].startswith(path_prefix)]

    def stop(self) -> None:
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
