"""One instance per user in the real host under Xvfb: a later launch hands over to the running
one over D-Bus (its private session bus here, so parallel tests never hand over to each other),
brings its windows forward, opens or focuses the journal with --journal, and exits 0.

Run by CTest (real_input.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import os
import subprocess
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


if __name__ == "__main__":
    unittest.main()
