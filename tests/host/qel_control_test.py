"""The test client leaves nothing behind when a host fails to start: its Xvfb, its D-Bus session
bus and its temporary folders go with the error, since nobody calls close() on a failed start."""
import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(__file__))
import qel_control  # noqa: E402
from qel_control import RealHost, alive  # noqa: E402


class Recorded:
    """Keeps every Xvfb and bus the client starts, to look at them after the failure."""

    def __init__(self) -> None:
        self.started: list = []

    def kind(self, base):
        started = self.started

        class Recording(base):
            def __init__(self) -> None:
                super().__init__()
                started.append(self)
        return Recording


class FailedStart(unittest.TestCase):
    def test_failed_start_stops_what_it_started(self):
        cases = [
            # (what the host does, start's timeout, error expected)
            ("exits at once", ["/bin/false"], 30, RuntimeError),
            ("never opens its socket", ["/bin/sleep", "600"], 1, RuntimeError),
            ("does not exist", ["/nonexistent/qel-vaza"], 30, FileNotFoundError),
        ]
        for name, command, timeout, error in cases:
            with self.subTest(name):
                seen = Recorded()
                with mock.patch.object(qel_control, "Xvfb", seen.kind(qel_control.Xvfb)), \
                     mock.patch.object(qel_control, "SessionBus", seen.kind(qel_control.SessionBus)):
                    host = RealHost(command[0], args=command[1:])
                    with self.assertRaises(error):
                        host.start(timeout=timeout)
                self.assertEqual(len(seen.started), 2)  # one Xvfb, one bus
                for server in seen.started:
                    self.assertFalse(alive(server.process.pid), type(server).__mro__[1].__name__)
                if host.process is not None:
                    self.assertIsNotNone(host.process.poll())
                self.assertGreaterEqual(len(host.own_dirs), 1)
                for path in host.own_dirs:
                    self.assertFalse(os.path.exists(path), path)


if __name__ == "__main__":
    unittest.main()
