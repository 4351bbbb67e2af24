"""The review habits in the real host, driven as a person drives them (xdotool under Xvfb).

A small backup (one funded account with its limits, a playbook, a few operations over three
days, one of them at the daily limit) is restored through the real file chooser. Then, with a
real pointer and keyboard: an operation's detail gets its playbook, two rules ticked and mistakes
marked and typed; the results' calendar opens a day's page, whose plan is typed, a tag ticked and
a screenshot added, then saved; the journal's search finds it. Screenshots of each step go to the build's screenshots folder.

Run by CTest (tests/host/real_input.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import json
import os
import shutil
import tempfile
import unittest

from qel_control import picture_dir
from real_input_test import JOURNAL, WAIT, Desktop, centre_of_selector, english_journal, go


def trade(ticket: str, closed_at: str, net: float, symbol: str = "EURUSD", **extra: object) -> dict:
    return {
        "id": f"acc:position:{ticket}", "accountId": "acc", "ticket": ticket, "symbol": symbol,
        "side": "buy", "kind": "close", "closedAt": closed_at, "openedAt": None, "lots": 1,
        "entry": None, "exit": None, "profit": net, "commission": 0, "swap": 0, "fee": 0, "net": net,
        "source": "rapport.htm", "importedAt": "2026-01-09T08:00:00.000Z", "note": "",
        "strategy": "", "emotion": "", "risk": None, **extra,
    }


BACKUP = {
    "version": 1,
    "accounts": [{
        "id": "acc", "name": "Challenge 10k", "broker": "", "currency": "USD", "type": "prop",
        "initialBalance": 10000,
        "limits": {"dailyLoss": 500, "maxDrawdown": 1000, "drawdownMode": "trailing",
                   "profitTarget": 1000, "minTradingDays": 4},
    }],
    "trades": [
        trade("1", "2026-01-05T10:00:00", 320),
        trade("2", "2026-01-06T09:30:00", -300, "XAUUSD"),
        # The 6th ends exactly at the daily limit.
        trade("3", "2026-01-06T14:00:00", -200, "XAUUSD"),
        trade("4", "2026-01-07T11:00:00", 150),
    ],
    "imports": [],
    "selectedAccount": "acc",
    "checklist": {},
    "playbooks": [{"name": "Cassure", "rules": ["Tendance H1 dans mon sens", "Stop sous le dernier creux", "Risque de 1 % au plus"]}],
}


@unittest.skipUnless(shutil.which("xdotool"), "xdotool is not installed")
class ReviewHabits(unittest.TestCase):
    def setUp(self) -> None:
        self.host, self.home = english_journal(self)
        self.host.eval(JOURNAL, WAIT + 'await until(() => "__QEL_TRADER_STATE__" in window);')
        self.desk = Desktop(self.host)
        self.desk.resize(1280, 860)
        folder = tempfile.mkdtemp(prefix="qel-review-")
        self.addCleanup(shutil.rmtree, folder, True)
        backup = os.path.join(folder, "qel-desk-2026-01-09.json")
        with open(backup, "w", encoding="utf-8") as f:
            json.dump(BACKUP, f, ensure_ascii=False)
        self.host.file_chooser([backup])
        go(self.host, "settings", "#restore-file")
        self.desk.click(centre_of_selector(self.host, 'label[for="restore-file"]'))
        self.host.eval(JOURNAL, WAIT + "await until(() => document.querySelector('#dialog[open] #confirm-restore'));", timeout=60)
        self.desk.click(centre_of_selector(self.host, "#confirm-restore"))
        self.host.eval(JOURNAL, WAIT + "await until(() => !document.querySelector('#dialog[open]'));", timeout=60)

    def point(self, selector: str) -> list[float]:
        """The centre of the element once scrolled into view and laid out, checked to be the
        element a click there reaches (nothing over it, nothing still moving)."""
        return self.wait("""
            const el = await until(() => document.querySelector(%r));
            el.scrollIntoView({ block: "center" });
            await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
            const r = el.getBoundingClientRect();
            const x = r.left + r.width / 2, y = r.top + r.height / 2;
            if (!el.contains(document.elementFromPoint(x, y)) && document.elementFromPoint(x, y)?.closest("label") !== el.closest("label"))
              throw new Error("hidden: " + %r);
            return [x, y];
        """ % (selector, selector))

    def wait(self, script: str, timeout: int = 30):
        return self.host.eval(JOURNAL, WAIT + script, timeout=timeout)

    def test_tick_a_rule_add_a_mistake_write_a_day_page(self) -> None:
        shots = picture_dir()
        # The detail of the 6th's second operation, opened with the pointer.
        go(self.host, "journal", "#page-body tbody tr")
        self.desk.click(self.point('button[data-trade="acc:position:3"]'))
        self.wait("await until(() => document.querySelector('#dialog[open] #review-playbook'));")
        # The playbook chosen with the keyboard: focus the list, Down picks "Cassure".
        self.desk.click(self.point("#review-playbook"))
        self.desk.key("Escape")
        self.wait("await until(() => document.activeElement?.id === 'review-playbook');")
        self.desk.key("Down")
        self.wait("await until(() => document.querySelectorAll('#review-rules input[name=rule]').length === 3);")
        # One rule ticked with the pointer, another with Space.
        self.desk.click(self.point('#review-rules input[value="Tendance H1 dans mon sens"]'))
        self.desk.key("Tab", "space")
        # A mistake typed into the field and added with Enter.
        self.desk.click(self.point("#new-mistake"))
        self.desk.type("Trade sans stop")
        self.desk.key("Return")
        self.wait("await until(() => document.querySelector('#review-mistakes input[value=\"Trade sans stop\"]')?.checked);")
        self.desk.click(self.point('#review-mistakes input[value="Stop déplacé"]'))
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-detail-playbook.png"))
        self.desk.click(self.point('#note-form button[type="submit"]'))
        saved = self.wait("""
            await until(() => !document.querySelector('#dialog[open]'));
            return [...document.querySelectorAll('.toast')].pop()?.textContent;
        """)
        self.assertEqual(saved, "Note enregistrée sur cet appareil.")
        # What the detail shows again after a reopening: the stored review.
        self.desk.click(self.point('button[data-trade="acc:position:3"]'))
        shown = self.wait("""
            await until(() => document.querySelector('#dialog[open] #review-playbook'));
            const ticked = (name) => [...document.querySelectorAll(`#dialog input[name=${name}]:checked`)].map((b) => b.value);
            const out = [document.getElementById('review-playbook').value, ticked('rule'), ticked('mistake')];
            document.getElementById('dialog').close();
            return out;
        """)
        self.assertEqual(shown, ["Cassure", ["Tendance H1 dans mon sens", "Stop sous le dernier creux"],
                                 ["Stop déplacé", "Trade sans stop"]])

        # "Mes résultats": the limits, the playbook's rules broken, the mistakes' cost.
        go(self.host, "analytics", "#calendar-panel")
        results = self.wait("""
            const text = (s) => document.querySelector(s)?.textContent.replace(/\\s+/g, " ").trim() ?? "";
            const cells = (s) => [...document.querySelectorAll(s + " td")].map((c) => c.textContent.replace(/\s+/g, " "));
            return [text("#limits-panel .broken-days"), cells("#playbook-panel tbody tr"), cells("#mistake-panel tbody tr"),
                    document.querySelector('.calendar-day[data-day="2026-01-06"]').className];
        """)
        self.assertIn("mardi 6 janvier 2026 · Limite de perte journalière atteinte", results[0])
        # Two of its three rules ticked: the operation counts as a rule broken.
        self.assertEqual(results[1][:3] + results[1][5:6], ["Cassure", "3", "0", "1"])
        self.assertEqual(results[2][0::3], ["Stop déplacé", "Trade sans stop"])
        self.assertIn("broke-limit", results[3])
        self.point("#limits-panel")
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-results-limits.png"))

        # The calendar's day opens its page beside its operations; the plan is typed and saved.
        self.desk.click(self.point('.calendar-day[data-day="2026-01-06"]'))
        self.wait("await until(() => document.querySelector('#dialog[open] #day-form'));")
        self.wait("await until(() => document.activeElement?.name === 'plan');")
        self.desk.type("Attendre le retest de 2650 avant d'entrer")
        self.desk.click(self.point('#day-tags input[value="stress"]'))
        # A screenshot of the day from the real file chooser: the detail's picture taken above.
        self.host.file_chooser([os.path.join(shots, "review-detail-playbook.png")])
        self.desk.click(self.point("#dialog .capture-choose"))
        self.wait("await until(() => document.querySelectorAll('#dialog .capture-list img').length === 1);", timeout=60)
        self.host.file_chooser(None)
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-day-page.png"))
        self.desk.click(self.point('#day-form button[type="submit"]'))
        marked = self.wait("""
            await until(() => !document.querySelector('#dialog[open]'));
            return await until(() => document.querySelector('.calendar-day[data-day="2026-01-06"].has-page')?.className);
        """)
        self.assertIn("broke-limit", marked)
        self.point("#calendar-panel")
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-calendar-marks.png"))

        # A day with no operation and no text, only a screenshot: marked too.
        self.desk.click(self.point('.calendar-day[data-day="2026-01-09"]'))
        self.wait("await until(() => document.querySelector('#dialog[open] .capture-choose'));")
        self.host.file_chooser([os.path.join(shots, "review-day-page.png")])
        self.desk.click(self.point("#dialog .capture-choose"))
        self.wait("await until(() => document.querySelectorAll('#dialog .capture-list img').length === 1);", timeout=60)
        self.host.file_chooser(None)
        self.desk.key("Escape")
        pictured = self.wait("""
            await until(() => !document.querySelector('#dialog[open]'));
            const day = await until(() => document.querySelector('.calendar-day[data-day="2026-01-09"].has-page'));
            return [day.querySelector('.page-mark').textContent, day.title];
        """)
        self.assertEqual(pictured, ["✎", "Ouvrir la journée du 2026-01-09 (page du journal avec des captures d’écran)"])

        # The journal's search finds the page's words.
        go(self.host, "journal", "#journal-search")
        self.desk.click(self.point("#journal-search"))
        self.desk.type("retest")
        hits = self.wait("return await until(() => document.querySelector('#day-hits:not([hidden])')?.textContent.replace(/\\s+/g, ' '));")
        self.assertIn("1 page contient « retest »", hits)
        self.assertIn("mardi 6 janvier 2026", hits)
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-journal-search.png"))

        # The playbooks and mistakes, and the account's limits, each in its dialog.
        self.desk.click(self.point("#open-playbooks"))
        listed = self.wait("return await until(() => document.querySelector('#dialog[open] .review-list')?.textContent.replace(/\\s+/g, ' '));")
        self.assertIn("Cassure", listed)
        self.assertIn("1 opération liée", listed)
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-playbooks-dialog.png"))
        self.desk.key("Escape")
        go(self.host, "accounts", "button[data-limits]")
        self.desk.click(self.point("button[data-limits]"))
        daily = self.wait("return await until(() => document.activeElement?.name === 'dailyLoss' && document.activeElement.value);")
        self.assertEqual(daily, "500")
        self.host.snapshot(JOURNAL, os.path.join(shots, "review-limits-dialog.png"))


if __name__ == "__main__":
    unittest.main()
