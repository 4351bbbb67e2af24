"""The journal's report import inside the real host under Xvfb (WebKitGTK).

A genuine MT5 report saved as UTF-16 LE is chosen through the journal's own file choice, reviewed,
confirmed and listed; the trades are still there after the host restarts. Run by CTest
(journal.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import os
import shutil
import tempfile
import unittest

from qel_control import RealHost, add_account_script, picture_dir, until_js

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
REPORTS = os.environ.get("QEL_MT_REPORTS", os.path.join(SOURCE_DIR, "..", "shared", "fixtures", "mt-reports"))
MT5_REPORT = "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html"
SCREENSHOT = os.path.join(picture_dir(), "journal-host.png")

# Waits in the page until a condition holds (the eval script's own helper).
WAIT = until_js(60000)


@unittest.skipUnless(os.path.isfile(os.path.join(REPORTS, MT5_REPORT)), "genuine reports not available")
class JournalImport(unittest.TestCase):
    def test_utf16_report_chosen_reviewed_listed_and_kept(self):
        data_home = tempfile.mkdtemp(prefix="qel-journal-")
        report = os.path.join(data_home, "ReportHistory-5036821030.html")
        shutil.copyfile(os.path.join(REPORTS, MT5_REPORT), report)
        with open(report, "rb") as f:
            self.assertEqual(f.read(2), b"\xff\xfe")
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", WAIT + add_account_script("Compte MT5", "USD"), timeout=90)
                host.file_chooser([report])
                review = host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="report-file"]').click();
                    const confirm = await until(() => document.querySelector("#dialog[open] #confirm-import"));
                    const tiles = [...document.querySelectorAll("#dialog .metric strong")].map((e) => e.textContent);
                    return [document.querySelector("#dialog h2").textContent, tiles, confirm.textContent];
                """, timeout=90)
                self.assertEqual(review[0], "ReportHistory-5036821030.html")
                self.assertEqual(review[1][:2], ["17", "0"])
                self.assertIn("1324", review[1][2].replace("\u202f", "").replace(" ", ""))
                self.assertEqual(review[2], "Importer 17 nouvelles lignes")
                listed = host.eval("vaza_trader", WAIT + """
                    document.getElementById("confirm-import").click();
                    await until(() => !document.querySelector("#dialog[open]"));
                    // Rows below the first screen follow in the next task.
                    await until(() => document.querySelectorAll("#page-body tbody tr").length >= 17);
                    return [document.querySelectorAll("#page-body tbody tr").length,
                            [...document.querySelectorAll(".toast")].pop()?.textContent];
                """, timeout=90)
                self.assertEqual(listed, [17, "17 lignes importées. 0 doublon ignoré."])
                os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
                host.snapshot("vaza_trader", SCREENSHOT)
                self.assertEqual(host.quit(), 0)

            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                kept = host.eval("vaza_trader", WAIT + """
                    await until(() => "__QEL_TRADER_STATE__" in window);
                    location.hash = "#journal";
                    await until(() => document.querySelector("#page-body tbody tr"));
                    return [document.querySelector(".journal-toolbar .muted").textContent,
                            document.querySelector("#page-body tbody tr small").textContent];
                """, timeout=90)
                self.assertEqual(kept[0], "17 lignes")
                self.assertTrue(kept[1].startswith("#5262817"))
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
