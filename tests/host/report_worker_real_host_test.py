"""The report reader's worker inside the real host under Xvfb (WebKitGTK).

The journal reads a chosen report in two Web Workers, started when it shows its import area, whose
scripts are served by the host's own scheme (qel://app/assets/report-worker-….js parses,
file-worker-….js reads the file and hands its bytes to the first through a MessageChannel). This
checks that WebKit starts them from that origin and that they answer (progress, trades, result),
rather than the page falling back to reading on its own thread; and that the review shows the
reconciliation with the report's printed net.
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
MT5_REPORT = "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html"

WAIT = until_js(60000)


@unittest.skipUnless(os.path.isfile(os.path.join(REPORTS, MT5_REPORT)), "genuine reports not available")
class ReportWorker(unittest.TestCase):
    def test_report_read_in_a_worker_served_by_the_app_scheme(self):
        data_home = tempfile.mkdtemp(prefix="qel-worker-")
        report = os.path.join(data_home, "ReportHistory.html")
        shutil.copyfile(os.path.join(REPORTS, MT5_REPORT), report)
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                started = host.eval("vaza_trader", WAIT + """
                    // Note the workers that the page starts, their errors and their answers.
                    window.__workers = { urls: [], errors: [], answers: 0 };
                    const Original = window.Worker;
                    window.Worker = function (url, options) {
                      const worker = new Original(url, options);
                      window.__workers.urls.push(String(url));
                      worker.addEventListener("error", (e) => window.__workers.errors.push(String(e.message || e.type)));
                      worker.addEventListener("message", () => window.__workers.answers++);
                      return worker;
                    };
                """ + add_account_script("Compte MT5", "USD") + """
                    return window.__workers.urls.length;
                """, timeout=90)
                # Started when the journal shows its import area, before any file is chosen.
                self.assertEqual(started, 2)
                host.file_chooser([report])
                seen = host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="report-file"]').click();
                    await until(() => document.querySelector("#dialog[open] #confirm-import"));
                    await until(() => window.__workers.urls.length >= 4);
                    return [window.__workers, document.querySelector("#import-reconciliation").textContent];
                """, timeout=90)
                workers, reconciliation = seen
                # The parsing worker, then the one that reads the file and hands it its bytes: the
                # file was read by those started ahead, which ended with the reading; a new pair
                # follows shortly and waits for the next file.
                self.assertEqual(len(workers["urls"]), 4, workers)
                for at in (0, 2):
                    self.assertRegex(workers["urls"][at], r"^qel://app/assets/report-worker-[\w-]+\.js$")
                    self.assertRegex(workers["urls"][at + 1], r"^qel://app/assets/file-worker-[\w-]+\.js$")
                self.assertEqual(workers["errors"], [])
                self.assertGreaterEqual(workers["answers"], 3)  # progress, trades, result
                self.assertRegex(reconciliation.replace("\u202f", " ").replace("\u00a0", " "),
                                 r"^Rapprochement : le total du rapport \(-1 324,00 \$US\) est retrouvé au centime\.$")
                self.assertEqual(host.quit(), 0)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)

    def test_utf8_report_read_from_its_bytes(self):
        # A UTF-8 report of several MB, ASCII throughout: once its deals table is known, the
        # parsing worker reads its chunks from their bytes without decoding them. The review must
        # find the printed totals to the cent.
        data_home = tempfile.mkdtemp(prefix="qel-worker-utf8-")
        report = os.path.join(data_home, "ReportHistory.html")
        pairs = 6000
        header = ("<tr><td>Time</td><td>Deal</td><td>Symbol</td><td>Type</td><td>Direction</td><td>Volume</td>"
                  "<td>Price</td><td>Commission</td><td>Swap</td><td>Profit</td><td>Balance</td></tr>\r\n")
        rows = []
        balance = 100000.0
        for i in range(pairs):
            profit = (i % 17) * 3.25 - 20
            for direction, amount in (("in", 0.0), ("out", profit)):
                balance += amount - 1
                rows.append(f'<tr bgcolor="#F7F7F7" align="right"><td nowrap>2026.01.{1 + i % 28:02d} 10:00:00</td>'
                            f'<td nowrap>{len(rows) + 1000}</td><td nowrap>EURUSD</td><td nowrap>buy</td>'
                            f'<td nowrap>{direction}</td><td nowrap>0.10</td><td nowrap>1.10000</td><td nowrap>-1.00</td>'
                            f'<td nowrap>0.00</td><td nowrap>{amount:.2f}</td><td nowrap>{balance:.2f}</td></tr>\r\n')
        profit_total = sum((i % 17) * 3.25 - 20 for i in range(pairs))
        totals = f"<tr><td colspan=7></td><td>{-2 * pairs:.2f}</td><td>0.00</td><td>{profit_total:.2f}</td><td></td></tr>\r\n"
        with open(report, "w", encoding="utf-8") as out:
            out.write("<html><body><table>" + header + "".join(rows) + totals + "</table></body></html>")
        self.assertGreater(os.path.getsize(report), 2_000_000)
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", WAIT + add_account_script("Compte MT5", "USD") + "return true;", timeout=90)
                host.file_chooser([report])
                reconciliation = host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="report-file"]').click();
                    await until(() => document.querySelector("#dialog[open] #confirm-import"));
                    return document.querySelector("#import-reconciliation").textContent;
                """, timeout=90)
                net = profit_total - 2 * pairs
                printed = ("-" if net < 0 else "") + f"{abs(net):,.2f}".replace(",", " ").replace(".", ",")
                self.assertEqual(reconciliation.replace("\u202f", " ").replace("\u00a0", " "),
                                 f"Rapprochement : le total du rapport ({printed} $US) est retrouvé au centime.")
                self.assertEqual(host.quit(), 0)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
