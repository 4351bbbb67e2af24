"""What the trader reads when something outside fails, in the real host on an English system.

The hub's address points at a free port where nothing listens, so the hub is down: the
terminal's dot and its no-data cards, and the member space's notice, say so in French first,
with the network stack's text after it in smaller type. A broken backup restored through the
real file chooser does the same with WebKit's JSON parser text.

Run by CTest (tests/host/real_input.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import os
import shutil
import tempfile
import unittest

from qel_control import picture_dir
from real_input_test import english_journal, JOURNAL, WAIT, Desktop, centre_of, go

UNREACHABLE = "Le hub local ne répond pas : vérifie qu’il tourne sur cette machine."


@unittest.skipUnless(shutil.which("xdotool"), "xdotool is not installed")
class Words(unittest.TestCase):
    def setUp(self) -> None:
        self.host, self.home = english_journal(self)
        self.host.eval(JOURNAL, WAIT + 'await until(() => "__QEL_TRADER_STATE__" in window);')
        self.desk = Desktop(self.host)
        self.desk.resize(1200, 820)

    def test_hub_down_is_said_in_french_first(self) -> None:
        go(self.host, "terminal", ".v3-hub")
        hub = self.host.eval(JOURNAL, WAIT + """
            const hub = await until(() => document.querySelector('.v3-hub[data-state="down"]'));
            const card = await until(() => document.querySelector("#v3-dash .nd-msg"));
            return { text: hub.textContent, sentence: card.firstChild.textContent.trim(),
                     detail: card.querySelector(".failure-detail")?.textContent ?? "" };
        """, timeout=60)
        self.assertEqual(hub["text"], "Hub injoignable · nouvel essai dans 30 s")
        self.assertEqual(hub["sentence"], UNREACHABLE)
        self.assertIn("127.0.0.1", hub["detail"])
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "words-terminal-hub-down.png"))

        go(self.host, "vip", "#vip-tabs")
        notice = self.host.eval(JOURNAL, WAIT + """
            const p = await until(() => document.querySelector("#vip-tab-content .notice .failure-detail")?.parentElement);
            return [p.firstChild.textContent.trim(), p.querySelector(".failure-detail").textContent];
        """, timeout=60)
        self.assertEqual(notice[0], UNREACHABLE)
        self.assertTrue(notice[1])
        # The tabs answer the arrow keys: Right goes to "Niveaux du jour".
        self.desk.click(centre_of(self.host, "vip-tab-feed"))
        self.desk.key("Right")
        self.host.eval(JOURNAL, WAIT + "await until(() => document.activeElement?.id === 'vip-tab-niveaux' && document.getElementById('vip-tab-niveaux').getAttribute('aria-selected') === 'true');")
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "words-member-hub-down.png"))

    def test_broken_backup_names_the_problem_in_french(self) -> None:
        folder = tempfile.mkdtemp(prefix="qel-backup-")
        self.addCleanup(shutil.rmtree, folder, True)
        broken = os.path.join(folder, "qel-desk-2026-01-05.json")
        with open(broken, "w", encoding="utf-8") as f:
            f.write('{"version": 1, "accounts": [')
        self.host.file_chooser([broken])
        go(self.host, "settings", "#restore-file")
        self.desk.click(self.host.eval(JOURNAL, """
            const r = document.querySelector('label[for="restore-file"]').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        """))
        toast = self.host.eval(JOURNAL, WAIT + """
            const t = await until(() => document.querySelector(".toast.error"));
            return [t.firstChild.textContent, t.querySelector(".failure-detail")?.textContent ?? ""];
        """, timeout=60)
        self.assertEqual(toast[0], "Ce fichier n’est pas une sauvegarde lisible : son contenu JSON est incomplet ou abîmé.")
        self.assertIn("JSON", toast[1])
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "words-broken-backup.png"))


if __name__ == "__main__":
    unittest.main()
