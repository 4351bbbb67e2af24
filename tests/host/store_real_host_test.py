"""The journal's workspace inside the real host (WebKitGTK under Xvfb).

FirstStart: a first start in a fresh data folder, an account created through the accounts view,
found again, selected, after a restart of the host.

CrashSafety: while the page commits workspaces in a loop (restoring a backup whose checklist holds
a rising sequence number, through the settings view), the host is killed with SIGKILL at random
moments, 20 times. After every restart the stored workspace loads without the storage error, and
its sequence number is at least that of the last commit seen completed before the kill.

Run by CTest with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import json
import os
import random
import shutil
import signal
import tempfile
import time
import unittest

from qel_control import RealHost, picture_dir, until_js

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
LABEL = "vaza_trader"
STORAGE_OK = "Stockage sur cet appareil"

# Waits in the page until a condition holds (the eval script's own helper).
WAIT = until_js(15000)

# The stored record, read straight from the database the interface uses.
READ_RECORD = """
const db = await new Promise((ok, ko) => {
  const r = indexedDB.open("qel-desk-private", 1);
  r.onupgradeneeded = () => r.result.createObjectStore("workspace");
  r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error);
});
const value = await new Promise((ok, ko) => {
  const r = db.transaction("workspace").objectStore("workspace").get("data");
  r.onsuccess = () => ok(r.result ?? null); r.onerror = () => ko(r.error);
});
db.close();
// A record in columns holds the workspace's own keys beside its trades in columns.
return value && /^qel-columns-/.test(value.format) ? value.workspace : value;
"""


class Journal(RealHost):
    """The host started with --journal on a given data folder; entering waits for the page."""

    def __init__(self, data_home: str) -> None:
        super().__init__(BINARY, args=["--journal"], data_home=data_home)

    def start(self, timeout: float = 30) -> "Journal":
        super().start(timeout)
        self.wait_loaded(LABEL, timeout=60)
        return self


def page_state(host: RealHost, route: str) -> dict:
    """Goes to a route once the start-up load has drawn it; tells the storage line and toasts."""
    host.eval(LABEL, WAIT + """
        await until(() => document.getElementById("connection-status") && document.querySelector(".nav-link.active"));
    """, timeout=60)
    # A fragment change is a navigation: an eval that is still waiting when it happens loses its
    # answer, so the change is made by a script that returns at once.
    host.eval(LABEL, 'location.hash = "#%s";' % route)
    return host.eval(LABEL, WAIT + """
        await until(() => document.querySelector('.nav-link.active[data-route="%s"]'));
        return {status: document.getElementById("connection-status").textContent,
                errors: Array.from(document.querySelectorAll(".toast.error"), (t) => t.textContent)};
    """ % route, timeout=60)


class FirstStart(unittest.TestCase):
    def test_account_survives_a_restart(self):
        data_home = tempfile.mkdtemp(prefix="qel-store-first-")
        try:
            with Journal(data_home) as host:
                self.assertEqual(page_state(host, "accounts"), {"status": STORAGE_OK, "errors": []})
                created = host.eval(LABEL, WAIT + """
                    document.getElementById("first-account").click();
                    const form = await until(() => document.getElementById("account-form"));
                    form.elements.name.value = "  Compte <b>principal</b>  ";
                    form.elements.broker.value = "IC Markets";
                    form.elements.currency.value = "EUR";
                    form.requestSubmit();
                    const toast = await until(() => document.querySelector(".toast.success"));
                    return {toast: toast.textContent,
                            selected: document.querySelector(".account-card.selected h3").textContent,
                            open: document.getElementById("dialog").open};
                """)
                self.assertEqual(created, {"toast": "Compte ajouté. Tu peux importer son historique.",
                                           "selected": "Compte <b>principal</b>", "open": False})
                host.snapshot(LABEL, os.path.join(picture_dir(), "store-real-host-accounts.png"))
                self.assertEqual(host.quit(), 0)

            with Journal(data_home) as host:
                self.assertEqual(page_state(host, "accounts"), {"status": STORAGE_OK, "errors": []})
                cards = host.eval(LABEL, WAIT + """
                    await until(() => document.querySelector(".account-card"));
                    return Array.from(document.querySelectorAll(".account-card"), (c) => [
                        c.querySelector("h3").textContent, c.querySelector("p").textContent,
                        c.classList.contains("selected")]);
                """)
                self.assertEqual(cards, [["Compte <b>principal</b>", "IC Markets · EUR", True]])
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


# Restores, one after another, backups whose checklist carries a rising number; records the last
# number whose restore was confirmed and then saved (the dialog closes only once the save is done).
COMMIT_LOOP = WAIT + """
const first = %d;
window.__commitLoop = {started: first, completed: first};
(async () => {
  for (let seq = first + 1; ; seq++) {
    const backup = {version: 1,
      accounts: [{id: "a1", name: "Compte " + seq, broker: "", currency: "EUR", type: "real", initialBalance: null}],
      trades: [], imports: [], selectedAccount: "a1", checklist: {seq}};
    const input = await until(() => document.getElementById("restore-file"));
    const files = new DataTransfer();
    files.items.add(new File([JSON.stringify(backup, null, 2)], "sauvegarde.json", {type: "application/json"}));
    input.files = files.files;
    input.dispatchEvent(new Event("change"));
    const dialog = document.getElementById("dialog");
    await until(() => dialog.open && dialog.querySelector("#confirm-restore"));
    window.__commitLoop.started = seq;
    dialog.querySelector("#confirm-restore").click();
    await until(() => !dialog.open);
    window.__commitLoop.completed = seq;
  }
})().catch((e) => { window.__commitLoop.error = String(e && e.message || e); });
return true;
"""


class CrashSafety(unittest.TestCase):
    def test_killed_while_committing(self):
        data_home = tempfile.mkdtemp(prefix="qel-store-crash-")
        rng = random.Random(int(os.environ.get("QEL_CRASH_SEED", "4")))
        history = []
        try:
            seq = 0
            for round_number in range(20):
                host = Journal(data_home).start()
                try:
                    state = page_state(host, "settings")
                    self.assertEqual(state, {"status": STORAGE_OK, "errors": []}, "round %d" % round_number)
                    record = host.eval(LABEL, READ_RECORD)
                    stored = 0 if record is None else record["checklist"]["seq"]
                    self.assertGreaterEqual(stored, seq, "round %d lost a completed commit" % round_number)
                    if record is not None:
                        self.assertEqual(record["accounts"][0]["name"], "Compte %d" % stored)
                        self.assertEqual(record["selectedAccount"], "a1")
                    host.eval(LABEL, COMMIT_LOOP % stored)
                    time.sleep(rng.uniform(0.3, 2.5))
                    progress = host.eval(LABEL, "return window.__commitLoop;")
                    os.kill(host.process.pid, signal.SIGKILL)
                    host.process.wait(10)
                    self.assertNotIn("error", progress, json.dumps(progress))
                    seq = progress["completed"]
                    history.append((stored, progress["completed"], progress["started"]))
                finally:
                    host.close()
            # The loop made progress across the rounds (commits did complete between kills).
            self.assertGreater(seq, 20, history)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
