"""One instance per user in the real host under Xvfb: a later launch hands over to the running
one over D-Bus (its private session bus here, so parallel tests never hand over to each other),
brings its windows forward, opens or focuses the journal with --journal, and exits 0; one from
another session, which D-Bus cannot hand over, is refused by the data folder's lock.

Run by CTest (real_input.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import fcntl
import os
import shutil
import subprocess
import tempfile
import unittest

from qel_control import RealHost

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")


class SingleInstance(unittest.TestCase):
    def launch_again(self, host: RealHost, *args: str) -> subprocess.CompletedProcess:
        """Starts the binary a second time on the same display, session bus and data folder."""
        env = dict(os.environ, DISPLAY=host.display, DBUS_SESSION_BUS_ADDRESS=host.bus.address,
                   XDG_DATA_HOME=host.data_home, GTK_A11Y="none", NO_AT_BRIDGE="1")
        env.pop("QEL_TEST_CONTROL_SOCKET", None)
        return subprocess.run([BINARY, *args], env=env, capture_output=True, text=True, timeout=60)

    def test_later_launches_hand_over_to_the_first(self) -> None:
        with RealHost(BINARY) as host:
            host.wait_for(lambda: host.window("main"))
            self.assertIsNone(host.window("vaza_trader"))

            plain = self.launch_again(host)
            self.assertEqual(plain.returncode, 0, plain.stderr)
            self.assertEqual([w["label"] for w in host.windows()], ["main"])

            for _ in range(2):
                journal = self.launch_again(host, "--journal")
                self.assertEqual(journal.returncode, 0, journal.stderr)
                host.wait_loaded("vaza_trader")
            labels = sorted(w["label"] for w in host.windows())
            self.assertEqual(labels, ["main", "vaza_trader"])
            self.assertTrue(host.window("vaza_trader")["active"])
            # The first process is the only one: the later launches ended and it still answers.
            self.assertIsNone(host.process.poll())
            self.assertEqual(host.quit(), 0)


DATA_FOLDER = "com.kestramovila.vaza"
BUSY = ("QEL Vaza est déjà ouvert avec ces données, dans une autre session. Ferme-le là-bas, "
        "puis relance-le ici : rien n'a été modifié.")


def folder_state(folder: str) -> dict[str, tuple[int, int]]:
    """Every file of the data folder but the lock, with its size and modification time."""
    state = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if name != ".qel-vaza.lock":
                info = os.stat(path)
                state[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return state


class DataFolderLock(unittest.TestCase):
    """An instance from another desktop session (its own D-Bus, so no hand-over) on the same data
    folder: while the folder's lock is held it shows a notice and exits 1 without touching the
    data; once the lock is gone it starts."""

    def test_a_held_folder_refuses_the_later_instance(self) -> None:
        data_home = tempfile.mkdtemp(prefix="qel-lock-")
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as first:
                first.wait_loaded("vaza_trader")
                first.eval("vaza_trader", "localStorage.setItem('compte', 'premier'); return 1")
                # Another session's instance holds the lock while this one runs.
                self.assertIsNone(first.process.poll())
                with RealHost(BINARY, args=["--journal"], data_home=data_home) as second:
                    second.wait_for(lambda: any(BUSY in line for line in second.stderr_lines))
                    self.assertEqual(second.windows(), [])
                    self.assertEqual(second.quit(), 1)
                self.assertEqual(first.quit(), 0)
            folder = os.path.join(data_home, DATA_FOLDER)
            before = folder_state(folder)
            self.assertTrue(before)  # the first instance left data to compare
            # The lock held by another process, as a running instance holds it.
            with open(os.path.join(folder, ".qel-vaza.lock"), "w") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                with RealHost(BINARY, args=["--journal"], data_home=data_home) as refused:
                    refused.wait_for(lambda: any(BUSY in line for line in refused.stderr_lines))
                    self.assertEqual(refused.windows(), [])
                    self.assertEqual(refused.quit(), 1)
            self.assertEqual(folder_state(folder), before)
            # Released: the next start is the running instance, with the data it left.
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as later:
                later.wait_loaded("vaza_trader")
                self.assertEqual(later.eval("vaza_trader", "return localStorage.getItem('compte')"), "premier")
                self.assertEqual(later.quit(), 0)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
