"""Price history imported in the real host under Xvfb (WebKitGTK).

The two genuine MetaTrader history files are chosen through the host's file chooser, read in the
candle worker, confirmed in the review and listed in « Sauvegarde & données »; a truncated copy is
refused by name and place. A history export dropped on the window goes to the same review. The
terminal then draws EURUSD from the stored bars, said to be history. Snapshots are kept for a
person to look at. Run by CTest (journal.cmake) with QEL_VAZA_BINARY naming the test build.
"""
from __future__ import annotations

import json
import os
import shutil
import tempfile
import unittest

from qel_control import RealHost, until_js

BINARY = os.environ.get("QEL_VAZA_BINARY", "build-test/src/qel-vaza")
SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
HISTORY = os.environ.get("QEL_MT_HISTORY", os.path.join(SOURCE_DIR, "..", "shared", "fixtures", "mt-history"))
PICTURES = os.environ.get("QEL_TEST_PICTURE_DIR", os.path.join(SOURCE_DIR, "build-test", "screenshots"))
H1 = "aurelienarenas__history-data__EURUSD60.hst"
M15 = "aurelienarenas__history-data__EURUSD15.csv"
OWN = os.path.join(SOURCE_DIR, "tests", "ui", "fixtures", "candles")

WAIT = until_js(60000)


def plain(text: str) -> str:
    return text.replace("\u202f", " ").replace("\u00a0", " ")


@unittest.skipUnless(os.path.isfile(os.path.join(HISTORY, H1)), "genuine history files not available")
class CandleImport(unittest.TestCase):
    def test_history_imported_listed_and_drawn(self):
        data_home = tempfile.mkdtemp(prefix="qel-candles-")
        h1 = os.path.join(data_home, "EURUSD60.hst")
        m15 = os.path.join(data_home, "EURUSD15.csv")
        cut = os.path.join(data_home, "EURUSD60 coupé.hst")
        shutil.copyfile(os.path.join(HISTORY, H1), h1)
        shutil.copyfile(os.path.join(HISTORY, M15), m15)
        with open(h1, "rb") as source, open(cut, "wb") as out:
            out.write(source.read()[:-25])
        try:
            with RealHost(BINARY, args=["--journal"], data_home=data_home) as host:
                host.wait_loaded("vaza_trader")
                host.eval("vaza_trader", WAIT + """
                    window.__workers = [];
                    const Original = window.Worker;
                    window.Worker = function (url, options) {
                      window.__workers.push(String(url));
                      return new Original(url, options);
                    };
                    location.hash = "#settings";
                    await until(() => document.querySelector('label[for="candle-file"]'));
                    return true;
                """)
                host.file_chooser([h1, m15, cut])
                review = host.eval("vaza_trader", WAIT + """
                    document.querySelector('label[for="candle-file"]').click();
                    await until(() => document.querySelector("#dialog[open] #candle-save"));
                    const dialog = document.querySelector("#dialog[open]");
                    return {
                      rows: [...dialog.querySelectorAll("tbody tr")].map((r) => [
                        r.querySelector("td").textContent,
                        r.querySelector(".candle-symbol").value,
                        r.querySelector(".candle-period").value,
                        [...r.querySelectorAll("td")].slice(3).map((c) => c.textContent),
                      ]),
                      refused: dialog.querySelector(".candle-refused").textContent,
                      workers: window.__workers,
                    };
                """, timeout=90)
                os.makedirs(PICTURES, exist_ok=True)
                host.snapshot("vaza_trader", os.path.join(PICTURES, "real-host-candles-review.png"))
                self.assertEqual([r[1:3] for r in review["rows"]], [["EURUSD", "60"], ["EURUSD", "15"]])
                self.assertIn("MT4 .hst (401)", review["rows"][0][0])
                self.assertEqual([plain(t) for t in review["rows"][0][3]],
                                 ["4 164 barres", "17/12/2024 02:00", "19/08/2025 13:00"])
                self.assertEqual(review["rows"][1][3][1:], ["18/03/2025 03:45", "19/08/2025 15:45"])
                self.assertIn("« EURUSD60 coupé.hst », barre 4 164 : barre incomplète", plain(review["refused"]))
                self.assertRegex(review["workers"][0], r"^qel://app/assets/candle-worker-[\w-]+\.js$")

                listed = host.eval("vaza_trader", WAIT + """
                    document.querySelector("#candle-save").click();
                    await until(() => document.querySelectorAll("#candle-store tbody tr").length === 2);
                    document.querySelector("#candle-store").scrollIntoView({ block: "end" });
                    await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
                    return {
                      rows: [...document.querySelectorAll("#candle-store tbody tr")].map((r) =>
                        [...r.querySelectorAll("td")].slice(0, 5).map((c) => c.textContent)),
                      toast: document.getElementById("toasts").textContent,
                    };
                """)
                host.snapshot("vaza_trader", os.path.join(PICTURES, "real-host-candles-stored.png"))
                self.assertEqual([[plain(c) for c in r] for r in listed["rows"]], [
                    ["EURUSD", "M15", "18/03/2025 03:45", "19/08/2025 15:45", "10 388"],
                    ["EURUSD", "H1", "17/12/2024 02:00", "19/08/2025 13:00", "4 164"],
                ])
                self.assertIn("Historique enregistré : EURUSD H1 (4 164 barres), EURUSD M15", plain(listed["toast"]))

                # A History Center export dropped on the window, named as nothing in particular.
                with open(os.path.join(OWN, "EURUSD15.csv"), encoding="ascii") as f:
                    text = f.read()
                dropped = host.eval("vaza_trader", WAIT + """
                    const transfer = new DataTransfer();
                    transfer.items.add(new File([%s], "barres.txt"));
                    const drop = (type) => document.body.dispatchEvent(
                      new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
                    const allowed = !drop("dragover");
                    drop("drop");
                    await until(() => document.querySelector("#dialog[open] #candle-save"));
                    const row = document.querySelector("#dialog[open] tbody tr");
                    const result = { allowed, symbol: row.querySelector(".candle-symbol").value, text: row.textContent };
                    document.querySelector("#candle-cancel").click();
                    return result;
                """ % json.dumps(text))
                self.assertTrue(dropped["allowed"])
                self.assertEqual(dropped["symbol"], "barres")
                self.assertIn("MT4 Centre d’historique", dropped["text"])

                terminal = host.eval("vaza_trader", WAIT + """
                    location.hash = "#terminal";
                    await until(() => document.querySelector(".candle-chart"));
                    window.dispatchEvent(new CustomEvent("qel:select-symbol", { detail: { symbol: "EURUSD" } }));
                    const note = await until(() => {
                      const n = document.querySelector(".candle-history-note");
                      return n && !n.hidden && n;
                    });
                    await until(() => document.querySelector(".wl-note"));
                    document.querySelector('.tf-btn[data-tf="H1"]').click();
                    await new Promise((ok) => setTimeout(ok, 300));
                    const row = document.querySelector('.wl-row[data-symbol="EURUSD"]');
                    return {
                      note: document.querySelector(".candle-history-note").textContent,
                      last: row.querySelector(".wl-last").textContent,
                      // Cells of the price and the change that cut their text ("1,1…"): the
                      // text's own width against the cell's, as scrollWidth rounds away an overflow
                      // under a pixel, which is enough for WebKit to draw the ellipsis.
                      cut: [...row.querySelectorAll(".wl-last, .wl-chg"),
                            ...document.querySelectorAll(".history-block .kv .v")]
                        .filter((c) => {
                          const text = document.createRange();
                          text.selectNodeContents(c);
                          return text.getBoundingClientRect().width > c.getBoundingClientRect().width + 0.01;
                        }).map((c) => c.textContent),
                      bid: row.querySelector(".wl-bid").textContent,
                      info: document.querySelector(".history-block")?.textContent ?? "",
                      other: document.querySelector('.wl-row[data-symbol="GBPUSD"] .wl-last').textContent,
                      wicks: document.querySelectorAll(".candle-svg path").length,
                      text: document.querySelector(".candle-chart").textContent,
                    };
                """)
                host.snapshot("vaza_trader", os.path.join(PICTURES, "real-host-candles-terminal.png"))
                self.assertEqual(plain(terminal["note"]),
                                 "Historique importé · pas de cotation en direct · H1 · dernière barre 19/08/2025 13:00"
                                 " · heure du fichier d’historique")
                self.assertRegex(terminal["last"], r"^1,\d{5}$")
                self.assertEqual(terminal["cut"], [])
                self.assertEqual(terminal["bid"], "—")
                self.assertEqual(terminal["other"], "—")
                self.assertIn("Dernière barre19/08/2025 15:45", terminal["info"])
                self.assertNotIn("Aucun flux prix connecté", terminal["text"])
                self.assertGreater(terminal["wicks"], 0)
        finally:
            shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
