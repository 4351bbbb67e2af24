"""An operation on its chart inside the real host under Xvfb (WebKitGTK).

The shared MT5 report (account 5036821030) is imported through the journal, the shared EURUSD
history (MT4 H1 history file, M15 bars) through « Sauvegarde & données », then a EURUSD trade's
detail shows its chart, is replayed with the keyboard, and gives its MAE/MFE; "Mes résultats"
shows the period's excursions. Run by CTest (journal.cmake) with QEL_VAZA_BINARY naming the test
build's executable. Screenshots go to the test pictures folder.
"""
from __future__ import annotations

import json
import os
import re
import shutil
import tempfile
import unittest

from qel_control import RealHost, add_account_script, picture_dir, until_js
from real_input_test import Desktop

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
FIXTURES = os.path.join(SOURCE_DIR, "..", "shared", "fixtures")
REPORTS = os.environ.get("QEL_MT_REPORTS", os.path.join(FIXTURES, "mt-reports"))
HISTORY = os.environ.get("QEL_MT_HISTORY", os.path.join(FIXTURES, "mt-history"))
MT5_REPORT = "benniejoseph__tradetaper__5036821030__Bennie_Joe_-_Trade_History_Report.html"
H1_FILE = "aurelienarenas__history-data__EURUSD60.hst"
M15_FILE = "aurelienarenas__history-data__EURUSD15.csv"
WAIT = until_js(60000)


@unittest.skipUnless(os.path.isfile(os.path.join(REPORTS, MT5_REPORT)) and os.path.isfile(os.path.join(HISTORY, H1_FILE)),
                     "genuine report or history not available")
class TradeChart(unittest.TestCase):
    def test_a_eurusd_trade_on_its_chart_replayed_with_its_mae_mfe(self):
        data_home = tempfile.mkdtemp(prefix="qel-trade-chart-")
        report = os.path.join(data_home, "ReportHistory-5036821030.html")
        shutil.copyfile(os.path.join(REPORTS, MT5_REPORT), report)
        pictures = picture_dir()
        os.makedirs(pictures, exist_ok=True)
        history = [os.path.join(data_home, "EURUSD60.hst"), os.path.join(data_home, "EURUSD15.csv")]
        shutil.copyfile(os.path.join(HISTORY, H1_FILE), history[0])
        shutil.copyfile(os.path.join(HISTORY, M15_FILE), history[1])
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", WAIT + add_account_script("Compte MT5", "USD"), timeout=90)
                host.file_chooser([report])
                host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="report-file"]').click();
                    (await until(() => document.querySelector("#dialog[open] #confirm-import"))).click();
                    await until(() => !document.querySelector("#dialog[open]"));
                    await until(() => document.querySelectorAll("#page-body tbody tr").length >= 17);
                """, timeout=90)
                # The history files chosen, reviewed and kept; the workers started from then on noted.
                host.eval("vaza_trader", WAIT + """
                    window.__workers = [];
                    const Original = window.Worker;
                    window.Worker = function (url, options) {
                      window.__workers.push(String(url));
                      return new Original(url, options);
                    };
                    location.hash = "#settings";
                    await until(() => document.querySelector('label[for="candle-file"]'));
                """)
                host.file_chooser(history)
                stored = host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="candle-file"]').click();
                    (await until(() => document.querySelector("#dialog[open] #candle-save"))).click();
                    await until(() => document.querySelectorAll("#candle-store tbody tr").length === 2);
                    const rows = document.querySelectorAll("#candle-store tbody tr").length;
                    location.hash = "#journal";
                    await until(() => document.querySelectorAll("#page-body tbody tr").length >= 17);
                    return rows;
                """, timeout=90)
                self.assertEqual(stored, 2)

                # Of the report's EURUSD closes, the one with the most bars to replay, opened from
                # its journal row.
                opened = host.eval("vaza_trader", WAIT + """
                    const rows = () => [...document.querySelectorAll("#page-body tbody tr")]
                      .filter((r) => /EURUSD/.test(r.textContent) && r.querySelector("button[data-trade]"));
                    const ids = rows().map((r) => r.querySelector("button[data-trade]").dataset.trade);
                    const openChart = async (id) => {
                      document.querySelector(`button[data-trade="${id}"]`).click();
                      return until(() => document.querySelector("#dialog[open] .trade-chart-panel #trade-replay")
                        && document.querySelector("#dialog[open] .trade-chart-panel"));
                    };
                    let best = null;
                    for (const id of ids) {
                      const panel = await openChart(id);
                      const steps = Number(/\d+/.exec(panel.querySelector("#trade-replay").title)?.[0] ?? 1);
                      if (best === null || steps > best.steps) best = { id, steps };
                      document.querySelector("#dialog .dialog-close").click();
                      await until(() => !document.querySelector("#dialog[open]"));
                    }
                    const panel = await openChart(best.id);
                    panel.scrollIntoView({ block: "start" });
                    return {
                      eurusd: ids.length,
                      steps: best.steps,
                      badge: panel.querySelector(".badge")?.textContent,
                      label: panel.querySelector("svg").getAttribute("aria-label"),
                      notice: panel.querySelector(".notice")?.textContent ?? "",
                      lines: [...panel.querySelectorAll(".excursion-lines > div")].map((d) => d.textContent),
                      footnote: panel.querySelector(".footnote")?.textContent ?? "",
                      periods: [...panel.querySelectorAll("button[data-period]")].map((b) => b.textContent),
                      labels: [...panel.querySelectorAll(".time-label")].map((t) => t.textContent),
                    };
                """, timeout=120)
                print(json.dumps(opened, ensure_ascii=False, indent=1))
                self.assertGreater(opened["eurusd"], 0)
                for label in opened["labels"]:
                    self.assertRegex(label, r"^\d\d/\d\d \d\d:\d\d$")
                self.assertRegex(opened["badge"], r"^EURUSD · (M15|H1) · historique importé$")
                self.assertEqual(opened["periods"], ["M15", "H1"])
                self.assertEqual(len(opened["lines"]), 3)
                self.assertTrue(opened["lines"][0].startswith("Pire prix atteint (MAE)"), opened["lines"])
                self.assertIn("points", opened["lines"][0])
                self.assertIn("Mesuré sur les bougies M15", opened["footnote"])
                host.snapshot("vaza_trader", os.path.join(pictures, "trade-chart-detail.png"))

                # "Rejouer" pressed from the real keyboard (the page's view focused by a real click on
                # the section's heading), played to its end.
                desktop = Desktop(host)
                desktop.calibrate()
                desktop.click(host.eval("vaza_trader", """
                    const r = document.querySelector("#dialog .trade-chart-panel h3").getBoundingClientRect();
                    return [r.left + 8, r.top + r.height / 2];
                """))
                host.eval("vaza_trader", "document.getElementById('trade-replay').focus();")
                desktop.key("space")
                played = host.eval("vaza_trader", WAIT + """
                    const status = document.getElementById("trade-replay-status");
                    const seen = [];
                    await until(() => {
                      if (status.textContent && seen[seen.length - 1] !== status.textContent) seen.push(status.textContent);
                      return status.textContent === "Relecture terminée.";
                    }, 30000);
                    return [seen, document.getElementById("trade-replay").getAttribute("aria-pressed")];
                """, timeout=60)
                self.assertEqual(played[0][-1], "Relecture terminée.")
                if len(played[0]) > 1:
                    self.assertEqual(played[0][0], "Bougie 1 sur %d" % opened["steps"])
                self.assertEqual(played[1], "false")
                host.snapshot("vaza_trader", os.path.join(pictures, "trade-chart-replayed.png"))

                # A planned risk typed on this operation gives its excursions in R; then "Mes
                # résultats" shows the period's excursions, measured in the worker.
                results = host.eval("vaza_trader", WAIT + """
                    document.querySelector('#note-form input[name="risk"]').value = "50";
                    document.getElementById("note-form").requestSubmit();
                    await until(() => !document.querySelector("#dialog[open]"));
                    location.hash = "#analytics";
                    await until(() => [...document.querySelectorAll("#breakdown-choice option")].some((o) => o.value === "r-reached"));
                    const panel = await until(() => document.querySelector("#excursion-panel .excursion-scatter")
                      && document.getElementById("excursion-panel"));
                    panel.scrollIntoView({ block: "start" });
                    // The panels' entrance animation ends before the picture.
                    await new Promise((ok) => setTimeout(ok, 1500));
                    return {
                      head: panel.querySelector(".panel-head small").textContent,
                      points: panel.querySelectorAll(".scatter-point").length,
                      breakdown: [...document.querySelectorAll("#breakdown-choice option")].map((o) => o.textContent),
                      workers: window.__workers,
                    };
                """, timeout=90)
                self.assertRegex(results["head"], r"^\d+ clôtures? mesurées? sur 16$")
                self.assertGreater(results["points"], 0)
                self.assertIn("R atteint", results["breakdown"])
                # Measured in the worker, started from the application's own scheme.
                self.assertTrue(any(re.match(r"^qel://app/assets/excursion-worker-[\w-]+\.js$", url)
                                    for url in results["workers"]), results["workers"])
                host.snapshot("vaza_trader", os.path.join(pictures, "trade-chart-results.png"))

                # The scatter from the real keyboard: one tab stop, End and Left walk its points,
                # Enter opens the one reached.
                host.eval("vaza_trader", 'document.querySelector(\'.scatter-point[tabindex="0"]\').focus();')
                desktop.key("End", "Left")
                walked = host.eval("vaza_trader", WAIT + """
                    const points = [...document.querySelectorAll(".scatter-point")];
                    const at = await until(() => points.indexOf(document.activeElement) >= 0 && document.activeElement);
                    return {
                      at: points.indexOf(at),
                      count: points.length,
                      stops: points.filter((p) => p.getAttribute("tabindex") === "0").length,
                      label: at.getAttribute("aria-label"),
                    };
                """)
                self.assertEqual(walked["at"], max(walked["count"] - 2, 0), walked)
                self.assertEqual(walked["stops"], 1)
                self.assertRegex(walked["label"], r"^Opération #\d+ : MAE [\d ,]+ points, résultat ")
                host.snapshot("vaza_trader", os.path.join(pictures, "trade-chart-scatter-keys.png"))
                desktop.key("Return")
                ticket = host.eval("vaza_trader", WAIT + """
                    await until(() => document.querySelector("#dialog[open]"));
                    return document.querySelector("#dialog").textContent;
                """)
                self.assertIn(re.search(r"#(\d+)", walked["label"]).group(1), ticket)
                self.assertEqual(host.quit(), 0)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
