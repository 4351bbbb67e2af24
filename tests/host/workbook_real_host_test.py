"""MetaTrader 5's Excel report imported in the real host under Xvfb (WebKitGTK).

The workbook is chosen through the host's file chooser, read in the reading worker (whose zip
code WebKit loads from the host's own scheme), and reviewed with the figures and the
reconciliation of the HTML report of the same account; a damaged workbook is refused with a
message that names it. A snapshot of the review is kept for a person to look at.
Run by CTest (journal.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import os
import shutil
import tempfile
import unittest

from qel_control import RealHost, add_account_script, until_js

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
REPORTS = os.environ.get("QEL_MT_REPORTS", os.path.join(SOURCE_DIR, "..", "shared", "fixtures", "mt-reports"))
PICTURES = os.environ.get("QEL_TEST_PICTURE_DIR", os.path.join(SOURCE_DIR, "build-test", "screenshots"))
WORKBOOK = "benniejoseph__tradetaper__ReportHistory-5036821030.xlsx"

WAIT = until_js(60000)


def plain_spaces(text: str) -> str:
    return text.replace("\u202f", " ").replace("\u00a0", " ")


@unittest.skipUnless(os.path.isfile(os.path.join(REPORTS, WORKBOOK)), "genuine reports not available")
class WorkbookImport(unittest.TestCase):
    def test_excel_report_reviewed_then_damaged_one_refused(self):
        data_home = tempfile.mkdtemp(prefix="qel-workbook-")
        workbook = os.path.join(data_home, "ReportHistory-5036821030.xlsx")
        damaged = os.path.join(data_home, "Rapport coupé.xlsx")
        shutil.copyfile(os.path.join(REPORTS, WORKBOOK), workbook)
        with open(workbook, "rb") as source, open(damaged, "wb") as out:
            out.write(source.read()[:-100])
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", WAIT + """
                    // The workers the page starts, and their errors.
                    window.__workers = { urls: [], errors: [] };
                    const Original = window.Worker;
                    window.Worker = function (url, options) {
                      const worker = new Original(url, options);
                      window.__workers.urls.push(String(url));
                      worker.addEventListener("error", (e) => window.__workers.errors.push(String(e.message || e.type)));
                      return worker;
                    };
                """ + add_account_script("Compte MT5", "USD") + "return true;", timeout=90)
                host.file_chooser([workbook])
                review = host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="report-file"]').click();
                    await until(() => document.querySelector("#dialog[open] #confirm-import"));
                    const dialog = document.querySelector("#dialog[open]");
                    const metric = (label) => [...dialog.querySelectorAll(".metric")]
                      .find((m) => m.querySelector(".small-label").textContent.includes(label)).querySelector("strong").textContent;
                    return {
                      title: dialog.querySelector("h2").textContent,
                      text: dialog.textContent,
                      added: metric("Nouvelles lignes"),
                      reconciliation: document.querySelector("#import-reconciliation").textContent,
                      workers: window.__workers,
                    };
                """, timeout=90)
                os.makedirs(PICTURES, exist_ok=True)
                host.snapshot("vaza_trader", os.path.join(PICTURES, "real-host-review-xlsx.png"))
                self.assertEqual(review["title"], "ReportHistory-5036821030.xlsx")
                self.assertIn("MT5 · transactions", review["text"])
                self.assertEqual(review["added"], "17")
                self.assertEqual(plain_spaces(review["reconciliation"]),
                                 "Rapprochement : le total du rapport (-1 324,00 $US) est retrouvé au centime.")
                # Read by the workers started with the import area, without an error.
                self.assertRegex(review["workers"]["urls"][0], r"^qel://app/assets/report-worker-[\w-]+\.js$")
                self.assertEqual(review["workers"]["errors"], [])

                # Closed without importing; the damaged copy is then refused by name.
                host.file_chooser([damaged])
                toast = host.eval("vaza_trader", WAIT + """
                    document.querySelector("#dialog[open] .dialog-close").click();
                    document.querySelector('label[for="report-file"]').click();
                    await until(() => [...document.querySelectorAll(".toast.error")].find((t) => t.textContent.includes("coupé")));
                    return [...document.querySelectorAll(".toast.error")].map((t) => t.textContent).pop();
                """, timeout=90)
                self.assertEqual(toast, "Le fichier «\u00a0Rapport coupé.xlsx\u00a0» est endommagé : son archive ne peut pas être lue. "
                                        "Exporte à nouveau le rapport depuis MetaTrader 5.")
                self.assertEqual(host.quit(), 0)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
