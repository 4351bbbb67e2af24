"""Date fields in the real host, typed and picked as a person does (xdotool under Xvfb).

The host runs as on an English system (LC_ALL=C, LANG=en_US.UTF-8): the fields and their
calendar must be French all the same. Each flow checks that the window keeps answering after the
calendar closes: the first click after it reaches its target.

Run by CTest (tests/host/real_input.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import os
import shutil
import unittest

from qel_control import RealHost, add_account_script, picture_dir
from real_input_test import english_journal, JOURNAL, MT4_REPORT, REPORTS, WAIT, Desktop, centre_of, centre_of_selector


def rect_centre(host: RealHost, selector: str) -> list[float]:
    """The centre of what `selector` matches, scrolled into view only as far as needed."""
    return centre_of_selector(host, selector, "nearest")


@unittest.skipUnless(shutil.which("xdotool"), "xdotool is not installed")
@unittest.skipUnless(os.path.isfile(os.path.join(REPORTS, MT4_REPORT)), "genuine reports not available")
class DateFields(unittest.TestCase):
    def setUp(self) -> None:
        self.host, self.home = english_journal(self)
        # One account holding a genuine MetaTrader 4 report.
        self.host.file_chooser([os.path.join(REPORTS, MT4_REPORT)])
        self.host.eval(JOURNAL, WAIT + add_account_script("Compte MT4", "USD") + """
            document.getElementById("report-file").click();
            (await until(() => document.querySelector("#dialog[open] #confirm-import"))).click();
            await until(() => !document.querySelector("#dialog[open]") && document.querySelector("#date-from-text"));
        """, timeout=60)
        self.desk = Desktop(self.host)
        self.desk.resize(1200, 820)

    def state(self) -> dict:
        return self.host.eval(JOURNAL, """
            const from = document.getElementById("date-from"), to = document.getElementById("date-to");
            return { from: from.value, to: to.value, fromText: from.input.value, toText: to.input.value,
                     focus: document.activeElement?.id ?? "", rows: document.querySelectorAll("#page-body tbody tr").length,
                     count: document.querySelector(".journal-toolbar .muted")?.textContent ?? "",
                     popup: !!document.querySelector(".date-popup:not([hidden])"),
                     all: document.getElementById("reset-dates").getAttribute("aria-pressed") };
        """)

    def wait_state(self, test: str) -> dict:
        """Waits until the page-side test (on `s`, the state above) holds; keys land after xdotool returns."""
        return self.host.eval(JOURNAL, WAIT + """
            return await until(() => {
              const from = document.getElementById("date-from"), to = document.getElementById("date-to");
              const s = { from: from?.value, to: to?.value, fromText: from?.input?.value, toText: to?.input?.value,
                          focus: document.activeElement?.id ?? "",
                          popup: !!document.querySelector(".date-popup:not([hidden])"),
                          all: document.getElementById("reset-dates")?.getAttribute("aria-pressed") };
              return (%s) && s;
            });
        """ % test)

    def test_period_typed_digit_by_digit_then_picked_in_the_french_calendar(self) -> None:
        bounds = self.host.eval(JOURNAL, """
            return [...document.querySelectorAll("#page-body tbody tr td:first-child")].map((td) => td.textContent.slice(0, 10)).sort();
        """)
        first, last = bounds[0], bounds[-1]
        self.assertEqual(self.state()["fromText"], "")
        # "Du": digits only, as a trader types them; Tab goes on to "Au", which keeps the focus
        # while the journal is drawn again for the new period.
        self.desk.click(rect_centre(self.host, "#date-from-text"))
        day, month, year = last[8:10], last[5:7], last[0:4]
        self.desk.type(day + month + year)
        self.wait_state("s.fromText === %r" % ("%s/%s/%s" % (day, month, year)))
        self.desk.key("Tab")
        state = self.wait_state("s.from === %r && s.focus === 'date-to-text'" % last)
        self.assertEqual(state["all"], "false")
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "date-field-typed.png"))

        # "Au": its calendar opens on the month of the last operation, French, Monday first.
        self.desk.click(rect_centre(self.host, "#date-to .date-toggle"))
        self.wait_state("s.popup")
        calendar = self.host.eval(JOURNAL, """
            const popup = document.querySelector("#date-to .date-popup");
            return { title: popup.querySelector(".date-month").textContent,
                     heads: [...popup.querySelectorAll("th")].map((th) => th.textContent),
                     focused: document.activeElement?.dataset.day ?? "" };
        """)
        self.assertEqual(calendar["heads"], ["lu", "ma", "me", "je", "ve", "sa", "di"])
        self.assertRegex(calendar["title"], r"^(Janvier|Février|Mars|Avril|Mai|Juin|Juillet|Août|Septembre|Octobre|Novembre|Décembre) \d{4}$")
        self.assertEqual(calendar["focused"][:7], last[:7])
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "date-field-calendar.png"))

        # Escape closes the calendar and changes nothing.
        self.desk.key("Escape")
        self.wait_state("!s.popup && s.focus === 'date-to-text' && s.to === ''")

        # Picked with the pointer: the last day of the data's month, another day than the one shown.
        self.desk.click(rect_centre(self.host, "#date-to .date-toggle"))
        self.wait_state("s.popup")
        self.desk.click(rect_centre(self.host, '#date-to [data-day="%s"]' % last))
        self.wait_state("!s.popup && s.to === %r" % last)
        # The first click after the calendar reaches its target, and the window still answers.
        self.desk.click(rect_centre(self.host, "#reset-dates"))
        self.wait_state("s.all === 'true' && s.from === '' && s.to === ''")

        # The keyboard alone: Alt+Down opens, arrows move, Enter picks.
        self.desk.click(rect_centre(self.host, "#date-from-text"))
        self.desk.type(first[8:10] + first[5:7] + first[0:4])
        self.desk.key("Return")
        self.wait_state("s.from === %r" % first)
        self.desk.key("alt+Down")
        self.wait_state("s.popup")
        self.desk.key("Right", "Return")
        state = self.wait_state("!s.popup && s.from > %r" % first)
        self.assertEqual(state["focus"], "date-from-text")

    def test_manual_entry_typed_and_picked_refuses_a_future_close(self) -> None:
        self.desk.click(centre_of(self.host, "add-trade"))
        self.host.eval(JOURNAL, WAIT + "await until(() => document.querySelector('#dialog[open] #manual-form'));")
        field = "#manual-closed-at-text"
        self.desk.click(rect_centre(self.host, field))
        self.desk.type("151220241430")
        self.host.eval(JOURNAL, WAIT + "await until(() => document.querySelector(%r).value === '15/12/2024 14:30');" % field)
        # The calendar inside the dialog: Escape closes it and leaves the dialog open.
        self.desk.click(rect_centre(self.host, "#manual-closed-at .date-toggle"))
        self.host.eval(JOURNAL, WAIT + "await until(() => document.querySelector('#manual-closed-at .date-popup:not([hidden])'));")
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "date-field-manual-calendar.png"))
        self.desk.key("Escape")
        self.host.eval(JOURNAL, WAIT + """
            await until(() => document.querySelector("#manual-closed-at .date-popup[hidden]") && document.querySelector("#dialog[open]"));
        """)
        # A picked day keeps the typed time; the first click after the calendar is not lost.
        self.desk.click(rect_centre(self.host, "#manual-closed-at .date-toggle"))
        self.host.eval(JOURNAL, WAIT + "await until(() => document.querySelector('#manual-closed-at .date-popup:not([hidden])'));")
        self.desk.click(rect_centre(self.host, '#manual-closed-at [data-day="2024-12-16"]'))
        self.host.eval(JOURNAL, WAIT + "await until(() => document.getElementById('manual-closed-at').value === '2024-12-16T14:30:00');")
        self.desk.click(rect_centre(self.host, '#manual-form [name="symbol"]'))
        self.desk.type("EURUSD")
        self.host.eval(JOURNAL, WAIT + "await until(() => document.querySelector('#manual-form [name=\"symbol\"]').value === 'EURUSD');")

        # A close a year ahead is refused with its French message; the dialog stays open.
        next_year = self.host.eval(JOURNAL, "return String(new Date().getFullYear() + 1);")
        self.desk.click(rect_centre(self.host, field))
        self.desk.key("ctrl+a", "BackSpace")
        self.desk.type("0101" + next_year + "1000")
        self.desk.click(rect_centre(self.host, '#manual-form [name="lots"]'))
        self.desk.type("1")
        self.desk.key("Return")
        toast = self.host.eval(JOURNAL, WAIT + "return (await until(() => document.querySelector('.toast.error'))).textContent;")
        self.assertEqual(toast, "Choisis une date jusqu’au %s." % self.host.eval(JOURNAL, """
            const d = new Date(Date.now() + 864e5);
            return [d.getDate(), d.getMonth() + 1].map((n) => String(n).padStart(2, "0")).join("/") + "/" + d.getFullYear();
        """))
        self.assertTrue(self.host.eval(JOURNAL, "return !!document.querySelector('#dialog[open]');"))
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "date-field-manual-future.png"))


if __name__ == "__main__":
    unittest.main()
