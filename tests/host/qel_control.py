"""Client for the host's test control channel (test builds only, see README.md).

    with RealHost(binary, args=["--journal"]) as host:
        host.wait_for(lambda: host.window("vaza_trader"))
        host.eval("vaza_trader", "return await window.__QEL_HOST__.invoke('greet', {name: 'x'})")

RealHost starts its own Xvfb (one per instance) and D-Bus session bus, gives the host a private
data folder unless one is passed, and stops everything on exit.
"""
from __future__ import annotations

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time



def until_js(default_ms: int) -> str:
    """Page-side helper for eval scripts: `await until(test, ms)` resolves once test() gives a
    true value, polling every 20 ms, and fails with "délai dépassé" after `default_ms` unless told."""
    return """
const until = async (test, ms = %d) => {
  const end = Date.now() + ms;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() > end) throw new Error("délai dépassé");
    await new Promise((ok) => setTimeout(ok, 20));
  }
};
""" % default_ms


def add_account_script(name: str, currency: str, broker: str = "") -> str:
    """Page-side steps for eval scripts that use `until`: wait for the loaded workspace, add an
    account through "Comptes & imports", then open the journal with its report input ready."""
    fields = {"name": name, "broker": broker, "currency": currency}
    sets = "".join(
        "form.elements.namedItem(%s).value = %s;\n" % (json.dumps(k), json.dumps(v))
        for k, v in fields.items() if v
    )
    return """
await until(() => "__QEL_TRADER_STATE__" in window);
location.hash = "#accounts";
(await until(() => document.getElementById("add-account"))).click();
const form = await until(() => document.getElementById("account-form"));
%sform.requestSubmit();
await until(() => document.querySelector(".account-card"));
location.hash = "#journal";
await until(() => document.getElementById("report-file"));
""" % sets

# Wraps an eval script: it races its own document's "pagehide". WebKit answers a script still
# waiting when its document is replaced only once the old document's garbage is collected, which
# may be never: without this the request could end only at its timeout, long after the
# navigation that caused it.
UNTIL_PAGE_GOES = """
let qelLeave;
const qelGone = new Promise((_, fail) => {
  qelLeave = () => fail("document replaced before the script answered");
  addEventListener("pagehide", qelLeave);
});
try {
  return await Promise.race([(async () => {
%s
  })(), qelGone]);
} finally {
  removeEventListener("pagehide", qelLeave);
}
"""


def descendants(pid: int) -> list[int]:
    """Every process below `pid`, from /proc."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def alive(pid: int) -> bool:
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False



def stop_process(process: subprocess.Popen) -> None:
    """Asks a child process to end, and kills it if it has not within five seconds."""
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()

def picture_dir() -> str:
    """Where tests write their pictures: QEL_TEST_PICTURE_DIR, else the build folder's
    screenshots/ (QEL_BUILD_DIR, default build-test). Never docs/screenshots/, which only
    scripts/screenshots.sh refreshes."""
    source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    path = os.environ.get("QEL_TEST_PICTURE_DIR") or os.path.join(
        os.environ.get("QEL_BUILD_DIR") or os.path.join(source, "build-test"), "screenshots")
    os.makedirs(path, exist_ok=True)
    return path


def free_port() -> int:
    """A loopback TCP port that nothing listened on a moment ago."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ControlError(Exception):
    """The host answered a control request with an error."""


class Xvfb:
    """A private X server on a free display number."""

    def __init__(self) -> None:
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def stop(self) -> None:
        stop_process(self.process)


class SessionBus:
    """A private D-Bus session bus, so that nothing the host starts through the bus (the
    accessibility bus launcher) outlives the test or leaks into the user's session."""

    def __init__(self) -> None:
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.process.kill()
            self.process.wait()
            self.process.stdout.close()
            raise RuntimeError("dbus-daemon did not start")

    def stop(self) -> None:
        stop_process(self.process)
        self.process.stdout.close()


class RealHost:
    """Starts the host binary with its control socket and talks to it."""

    def __init__(self, binary: str, args: list[str] | None = None, data_home: str | None = None,
                 display: str | None = None, env: dict[str, str] | None = None,
                 closed_stdout: bool = False) -> None:
        self.binary = binary
        self.args = args or []
        self.own_dirs: list[str] = []
        self.data_home = data_home or self._tempdir("qel-data-")
        self.display = display
        self.extra_env = env or {}
        self.closed_stdout = closed_stdout  # the host's standard output is a pipe nobody reads
        self.xvfb: Xvfb | None = None
        self.bus: SessionBus | None = None
        self.process: subprocess.Popen | None = None
        self.stdout_lines: list[str] = []
        self._next_id = 0

    def _tempdir(self, prefix: str) -> str:
        path = tempfile.mkdtemp(prefix=prefix)
        self.own_dirs.append(path)
        return path

    # -- life cycle ---------------------------------------------------------------------------
    def start(self, timeout: float = 60) -> "RealHost":
        """Starts the host and connects to its control socket. A start that fails stops what it
        had started (the host, Xvfb, D-Bus) and removes its folders before raising: a `with`
        block or a setUpClass whose start raised never gets to close()."""
        try:
            return self._start(timeout)
        except BaseException:
            self.close()
            raise

    def _start(self, timeout: float) -> "RealHost":
        if self.display is None:
            self.xvfb = Xvfb()
            self.display = self.xvfb.display
        run_dir = self._tempdir("qel-run-")
        os.chmod(run_dir, 0o700)
        if self.bus is None:
            self.bus = SessionBus()
        self.socket_path = os.path.join(run_dir, "control.sock")
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "GTK_A11Y": "none",
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": os.path.join(self.data_home, ".cache"),
            "XDG_RUNTIME_DIR": run_dir,
            "QEL_TEST_CONTROL_SOCKET": self.socket_path,
            "DBUS_SESSION_BUS_ADDRESS": self.bus.address,
            "NO_AT_BRIDGE": "1",
            # The test build's hub: nothing listens there unless the test passes its own hub's
            # address, so a hub already running on 127.0.0.1:8791 never answers a test.
            "QEL_TEST_HUB_URL": "http://127.0.0.1:%d" % free_port(),
        })
        env.pop("WAYLAND_DISPLAY", None)
        env.update(self.extra_env)
        self.started_ns = time.monotonic_ns()
        if self.closed_stdout:
            read_end, write_end = os.pipe()
            os.close(read_end)
            self.process = subprocess.Popen([self.binary, *self.args], env=env, stdout=write_end,
                                            stderr=subprocess.PIPE, text=True)
            os.close(write_end)
        else:
            self.process = subprocess.Popen([self.binary, *self.args], env=env, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, text=True)
            threading.Thread(target=self._pump, args=(self.process.stdout, self.stdout_lines),
                             daemon=True).start()
        self.stderr_lines: list[str] = []
        threading.Thread(target=self._pump, args=(self.process.stderr, self.stderr_lines),
                         daemon=True).start()
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise RuntimeError("host exited early: " + "".join(self.stderr_lines))
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(self.socket_path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise RuntimeError("control socket did not appear")
                time.sleep(0.05)
        self.reader = self.sock.makefile("r", encoding="utf-8")
        return self

    @staticmethod
    def _pump(stream, lines: list[str]) -> None:
        for line in stream:
            lines.append(line)

    def quit(self, timeout: float = 20) -> int:
        """Asks the host to quit and waits for the process and its WebKit processes (which
        finish writing the web-view data after the host has gone); returns its exit status."""
        if self.process and self.process.poll() is None:
            children = descendants(self.process.pid)
            if hasattr(self, "reader"):
                try:
                    self.request("quit")
                except (OSError, ControlError):
                    pass
            else:
                # Never connected (a failed start): nobody would hear a quit request.
                self.process.terminate()
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.send_signal(signal.SIGKILL)
                self.process.wait()
            deadline = time.monotonic() + timeout
            while any(alive(pid) for pid in children) and time.monotonic() < deadline:
                time.sleep(0.05)
        return self.process.returncode if self.process else 0

    def close(self) -> None:
        self.quit()
        for stream in ("reader", "sock"):
            if hasattr(self, stream):
                getattr(self, stream).close()
        if self.bus:
            self.bus.stop()
            self.bus = None
        if self.xvfb:
            self.xvfb.stop()
            self.xvfb = None
        for path in self.own_dirs:
            shutil.rmtree(path, ignore_errors=True)

    def __enter__(self) -> "RealHost":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.close()

    # -- requests ------------------------------------------------------------------------------
    def request(self, cmd: str, timeout: float = 90, **fields):
        self._next_id += 1
        message = {"id": self._next_id, "cmd": cmd, **fields}
        self.sock.settimeout(timeout)
        self.sock.sendall((json.dumps(message) + "\n").encode())
        while True:
            line = self.reader.readline()
            if not line:
                raise ControlError("control channel closed")
            answer = json.loads(line)
            if answer.get("id") == self._next_id:
                break
        if not answer.get("ok"):
            raise ControlError(answer.get("error"))
        return answer.get("result")

    def windows(self) -> list[dict]:
        return self.request("windows")

    def window(self, label: str) -> dict | None:
        return next((w for w in self.windows() if w["label"] == label), None)

    def eval(self, label: str, script: str, world: str | None = None, timeout: float = 90):
        """Runs `script` as the body of an async function in the window's main frame. A script
        whose document goes away (a navigation, a reload) before it answers fails at once with
        "document replaced before the script answered" (WebKit may never answer it)."""
        fields = {"label": label, "script": UNTIL_PAGE_GOES % script}
        if world:
            fields["world"] = world
        return self.request("eval", timeout=timeout, **fields)

    def invoke(self, command: str, args: dict | None = None, **sender) -> dict:
        """Dispatches a command as a page would; returns {ok, value, error}."""
        return self.request("invoke", command=command, args=args or {}, **sender)

    def load(self, label: str, url: str) -> None:
        self.request("load", label=label, url=url)

    def snapshot(self, label: str, path: str) -> dict:
        return self.request("snapshot", label=label, path=path)

    def close_window(self, label: str) -> None:
        self.request("close", label=label)

    def opened(self) -> list[str]:
        return self.request("opened")

    def file_chooser(self, paths: list[str] | None) -> None:
        """Answers every later file chooser with `paths` (None: the normal dialog again)."""
        self.request("file_chooser", paths=paths)

    def downloads(self, folder: str | None = None) -> list[str]:
        """Paths of finished downloads; `folder` sets where later downloads go."""
        return self.request("downloads", **({"dir": folder} if folder else {}))

    def refused_downloads(self) -> int:
        """How many downloads the host cancelled at their start (from a window that may not save)."""
        return self.request("refused_downloads")

    def wait_for(self, predicate, timeout: float = 60, interval: float = 0.05):
        """Polls `predicate` until it returns a true value, which is returned."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("condition not met in %.0f s" % timeout)
            time.sleep(interval)

    def wait_loaded(self, label: str, timeout: float = 60) -> dict:
        """Waits until the window exists and its page finished loading at least once."""
        def loaded():
            w = self.window(label)
            return w if w and w["loads_finished"] > 0 and not w["loading"] else None
        return self.wait_for(loaded, timeout)
