"""Screenshots on an operation in the real host, with a real pointer and keyboard (xdotool).

A PNG put on the X clipboard (xclip) is pasted with Ctrl+V into the open detail dialog; a JPEG is
picked through the file chooser; the viewer opens on a click and moves with the arrow keys;
Escape closes it and gives the focus back to its thumbnail, the detail dialog staying open. Then
"Mode discret" is switched on with the pointer: no amount is left in the journal.

A file dragged from another program (a GTK 4 drag source, as a file manager drags) reaches the page
as its address only (WebKitGTK gives no file to a drop): the gallery says how to add it instead,
and the window stays on the journal rather than opening the file.

Run by CTest (tests/host/real_input.cmake) with QEL_VAZA_BINARY naming the test build's executable.
"""
from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
import time
import unittest
import zipfile

from qel_control import picture_dir
from real_input_test import JOURNAL, SOURCE_DIR, WAIT, Desktop, centre_of, centre_of_selector, english_journal, go

PICTURES = os.path.join(SOURCE_DIR, "tests", "e2e", "fixtures", "captures")
ACCOUNT = "2f0c6c39-8d3f-4c1e-9a55-0a1f2b3c4d5e"
TRADE = ACCOUNT + ":position:1001"


SYSTEM_PYTHON = "/usr/bin/python3"


def has_gtk4_python() -> bool:
    """The drag source needs PyGObject with GTK 4, which the system's Python has (setup.sh)."""
    try:
        return subprocess.run([SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '4.0')"],
                              capture_output=True, timeout=30).returncode == 0
    except OSError:
        return False


def workspace() -> dict:
    trade = {
        "id": TRADE, "accountId": ACCOUNT, "ticket": "1001", "symbol": "EURUSD", "side": "buy",
        "kind": "close", "closedAt": "2026-01-05T09:30:00", "openedAt": None, "lots": 0.1,
        "entry": None, "exit": 1.0832, "profit": 1234.5, "commission": 0, "swap": 0, "fee": 0,
        "net": 1234.5, "source": "rapport.html", "importedAt": "2026-01-05T10:00:00.000Z",
        "note": "", "strategy": "", "emotion": "", "risk": None,
    }
    account = {"id": ACCOUNT, "name": "Compte principal", "broker": "", "currency": "EUR",
               "type": "real", "initialBalance": None}
    return {"version": 1, "accounts": [account], "trades": [trade], "imports": [],
            "selectedAccount": ACCOUNT, "checklist": {}}


@unittest.skipUnless(shutil.which("xdotool") and shutil.which("xclip"), "xdotool or xclip is not installed")
class Captures(unittest.TestCase):
    def setUp(self) -> None:
        self.host, self.home = english_journal(self)
        self.host.eval(JOURNAL, WAIT + 'await until(() => "__QEL_TRADER_STATE__" in window);')
        self.host.eval(JOURNAL, """
            const db = await new Promise((ok, ko) => {
              const r = indexedDB.open("qel-desk-private", 1);
              r.onupgradeneeded = () => r.result.createObjectStore("workspace");
              r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error);
            });
            await new Promise((ok, ko) => {
              const tx = db.transaction("workspace", "readwrite");
              tx.objectStore("workspace").put(%s, "data");
              tx.oncomplete = ok; tx.onerror = () => ko(tx.error);
            });
            db.close();
        """ % json.dumps(workspace()))
        self.host.eval(JOURNAL, "location.reload();")
        self.host.wait_for(lambda: self.host.eval(JOURNAL, 'return "__QEL_TRADER_STATE__" in window && document.readyState === "complete";'), timeout=30)
        self.desk = Desktop(self.host)
        self.desk.resize(1200, 820)

    def clipboard(self, path: str) -> None:
        # xclip stays behind to serve the selection until another owner takes it.
        server = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", path],
                                  env=self.desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: server.kill() if server.poll() is None else None)

    def thumbnails(self, count: int) -> None:
        self.host.eval(JOURNAL, WAIT + """
            await until(() => document.querySelectorAll("#dialog .capture-thumb img").length === %d
              && [...document.querySelectorAll("#dialog .capture-thumb img")].every((i) => i.complete && i.naturalWidth > 0));
        """ % count, timeout=30)

    def open_detail(self) -> None:
        go(self.host, "journal", 'button[data-trade="%s"]' % TRADE)
        self.desk.click(centre_of_selector(self.host, 'button[data-trade="%s"]' % TRADE))
        self.host.eval(JOURNAL, WAIT + 'await until(() => document.querySelector("#dialog[open] .captures"));')

    def test_paste_choose_view_and_hide_amounts(self) -> None:
        self.open_detail()

        # Ctrl+V in the note field: the image goes to the gallery, no text to the note.
        self.clipboard(os.path.join(PICTURES, "chart.png"))
        self.desk.click(centre_of_selector(self.host, '#dialog textarea[name="note"]'))
        self.desk.key("ctrl+v")
        self.thumbnails(1)
        self.assertEqual(self.host.eval(JOURNAL, 'return document.querySelector(\'#dialog textarea[name="note"]\').value;'), "")

        # The file chooser, through its label.
        self.host.file_chooser([os.path.join(PICTURES, "box.jpg")])
        self.desk.click(centre_of_selector(self.host, "#dialog .capture-choose"))
        self.thumbnails(2)
        self.assertEqual(self.host.eval(JOURNAL, 'return document.querySelector("#dialog .captures-hint").textContent;'),
                         "Colle une image (Ctrl+V) ou choisis-la. PNG, JPEG ou WebP, 10 Mo au maximum.")
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-detail-gallery.png"))

        # The viewer: a click opens it, the arrows move, Escape closes it and only it.
        self.desk.click(centre_of_selector(self.host, "#dialog .capture-thumb"))
        title = 'return document.querySelector("dialog.capture-viewer[open] h3")?.textContent ?? null;'
        self.host.wait_for(lambda: self.host.eval(JOURNAL, title) == "Capture 1 sur 2", timeout=15)
        self.desk.key("Right")
        self.host.wait_for(lambda: self.host.eval(JOURNAL, title) == "Capture 2 sur 2", timeout=15)
        shown = self.host.eval(JOURNAL, WAIT + """
            const img = await until(() => document.querySelector("dialog.capture-viewer[open] img[src]"));
            await img.decode();
            return [img.naturalWidth, Math.round(img.getBoundingClientRect().width)];
        """)
        self.assertEqual(shown, [160, 160])
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-viewer.png"))
        self.desk.key("Left")
        self.host.wait_for(lambda: self.host.eval(JOURNAL, title) == "Capture 1 sur 2", timeout=15)
        self.desk.key("Escape")
        self.host.wait_for(lambda: self.host.eval(JOURNAL, 'return !document.querySelector("dialog.capture-viewer");'), timeout=15)
        state = self.host.eval(JOURNAL, 'return [document.getElementById("dialog").open, document.activeElement?.getAttribute("aria-label")];')
        self.assertEqual(state, [True, "Agrandir la capture 1"])

        # "Mode discret", switched on with the pointer once the dialog is closed.
        self.desk.key("Escape")
        self.host.wait_for(lambda: self.host.eval(JOURNAL, 'return !document.getElementById("dialog").open;'), timeout=15)
        text = 'return document.getElementById("page-body").innerText;'
        self.assertIn("1\u202f234,50", self.host.eval(JOURNAL, text))
        self.desk.click(centre_of(self.host, "privacy-toggle"))
        self.host.wait_for(lambda: self.host.eval(JOURNAL, 'return document.getElementById("privacy-toggle").getAttribute("aria-pressed");') == "true", timeout=15)
        shown = self.host.eval(JOURNAL, text)
        self.assertNotIn("234,50", shown)
        self.assertIsNone(re.search(r"\d[\d \u202f\u00a0]*(,\d+)?[ \u202f\u00a0]?€", shown))
        self.assertIn("•••", shown)
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-privacy-journal.png"))
        go(self.host, "analytics", ".panel")
        self.host.eval(JOURNAL, "await new Promise((ok) => setTimeout(ok, 300));")
        self.assertNotIn("234,50", self.host.eval(JOURNAL, text))
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-privacy-results.png"))
        go(self.host, "settings", "#media-usage")
        self.host.wait_for(lambda: self.host.eval(JOURNAL, 'return document.getElementById("media-usage").textContent;').startswith("2 captures"), timeout=15)
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-settings.png"))

        # The zip backup, built by its worker in WebKit, carries both images byte for byte.
        folder = os.path.join(self.home, "sauvegardes")
        os.makedirs(folder)
        self.host.downloads(folder)
        self.desk.click(centre_of(self.host, "backup"))
        self.host.wait_for(lambda: [f for f in os.listdir(folder) if f.endswith(".zip")], timeout=30)
        saved = os.path.join(folder, [f for f in os.listdir(folder) if f.endswith(".zip")][0])
        self.host.wait_for(lambda: zipfile.is_zipfile(saved), timeout=30)
        with zipfile.ZipFile(saved) as backup:
            listed = json.loads(backup.read("images.json"))["images"]
            carried = sorted(backup.read(i["file"]) for i in listed)
        expected = []
        for name in ("chart.png", "box.jpg"):
            with open(os.path.join(PICTURES, name), "rb") as picture:
                expected.append(picture.read())
        self.assertEqual(carried, sorted(expected))

    def test_wide_screenshot_is_a_small_copy_in_the_gallery(self) -> None:
        self.open_detail()
        self.host.file_chooser([os.path.join(PICTURES, "wide.png")])
        self.desk.click(centre_of_selector(self.host, "#dialog .capture-choose"))
        self.thumbnails(1)
        self.assertEqual(self.host.eval(JOURNAL, 'return document.querySelector("#dialog .capture-thumb img").naturalWidth;'), 320)
        self.desk.click(centre_of_selector(self.host, "#dialog .capture-thumb"))
        self.assertEqual(self.host.eval(JOURNAL, WAIT + """
            const img = await until(() => document.querySelector("dialog.capture-viewer[open] img[src]"));
            await img.decode();
            return img.naturalWidth;
        """), 1280)
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-wide-viewer.png"))

    def test_typed_amount_is_masked_and_the_switch_waits_for_the_dialog(self) -> None:
        go(self.host, "journal", 'button[data-trade="%s"]' % TRADE)
        pressed = 'return document.getElementById("privacy-toggle").getAttribute("aria-pressed");'
        self.desk.click(centre_of(self.host, "privacy-toggle"))
        self.host.wait_for(lambda: self.host.eval(JOURNAL, pressed) == "true", timeout=15)
        self.open_detail()
        field = '#dialog input[name="risk"]'
        self.desk.click(centre_of_selector(self.host, field))
        self.desk.type("42,5")
        read = 'const i = document.querySelector(\'%s\'); return [i.value, getComputedStyle(i).getPropertyValue("-webkit-text-security")];' % field
        self.assertEqual(self.host.eval(JOURNAL, read), ["42,5", "disc"])
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "privacy-typed-risk.png"))
        # The top bar is inert under the modal dialog: a real click on the switch lands on the
        # backdrop, which closes the dialog as any click outside it does, and switches nothing.
        self.desk.click(centre_of(self.host, "privacy-toggle"))
        self.host.wait_for(lambda: self.host.eval(JOURNAL, 'return !document.getElementById("dialog").open;'), timeout=15)
        self.assertEqual(self.host.eval(JOURNAL, pressed), "true")
        self.desk.click(centre_of(self.host, "privacy-toggle"))
        self.host.wait_for(lambda: self.host.eval(JOURNAL, pressed) == "false", timeout=15)
        self.open_detail()
        self.assertEqual(self.host.eval(JOURNAL, read)[1], "none")

    def drag_from_another_program(self, selector: str) -> None:
        """Drags a picture from a GTK 4 program onto the element, with the real pointer."""
        source = subprocess.Popen([SYSTEM_PYTHON, os.path.join(os.path.dirname(__file__), "drag_source.py"),
                                   os.path.join(PICTURES, "chart.png")],
                                  env=dict(self.desk.env, GTK_A11Y="none"), stdout=subprocess.PIPE, text=True)
        self.addCleanup(source.wait, 10)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), "ready")
        self.host.wait_for(lambda: self.desk.xdotool("search", "--name", "qel-drag-source").split(), timeout=15)
        window = self.desk.xdotool("search", "--name", "qel-drag-source").split()[0]
        # Below the journal window (1200 × 820) on the 1920 × 1080 screen.
        self.desk.xdotool("windowmove", "--sync", window, "20", "860")
        start = (100, 910)
        target = centre_of_selector(self.host, selector)
        end = (round(target[0] + self.desk.offset[0]), round(target[1] + self.desk.offset[1]))
        self.desk.xdotool("mousemove", "--sync", *map(str, start))
        self.desk.xdotool("mousedown", "1")
        for step in range(1, 21):
            self.desk.xdotool("mousemove", str(start[0] + (end[0] - start[0]) * step // 20),
                              str(start[1] + (end[1] - start[1]) * step // 20))
            time.sleep(0.05)
        time.sleep(0.5)
        self.desk.xdotool("mouseup", "1")

    def info_toast(self) -> str:
        return self.host.eval(JOURNAL, WAIT + 'return (await until(() => document.querySelector(".toast.info"))).textContent;')

    @unittest.skipUnless(has_gtk4_python(), "the system's Python has no GTK 4 bindings")
    def test_file_dropped_from_another_program_is_explained_and_never_opened(self) -> None:
        self.open_detail()
        self.drag_from_another_program("#dialog .captures")
        self.assertEqual(self.info_toast(), "Ce fichier déposé ne peut pas être lu ici : ajoute-le avec « Ajouter une capture » ou colle l’image (Ctrl+V).")
        self.assertEqual(self.host.eval(JOURNAL, "return [location.protocol, location.hash];"), ["qel:", "#journal"])
        self.host.snapshot(JOURNAL, os.path.join(picture_dir(), "captures-drop-from-file-manager.png"))

    @unittest.skipUnless(has_gtk4_python(), "the system's Python has no GTK 4 bindings")
    def test_file_dropped_on_the_page_leaves_the_application_in_place(self) -> None:
        go(self.host, "journal", 'button[data-trade="%s"]' % TRADE)
        self.drag_from_another_program("#page-body")
        self.assertEqual(self.info_toast(), "Les fichiers déposés ne peuvent pas être lus ici : un historique de prix se choisit dans « Sauvegarde & données », un rapport de compte dans « Journal de trading ».")
        self.assertEqual(self.host.eval(JOURNAL, "return [location.protocol, location.hash];"), ["qel:", "#journal"])


if __name__ == "__main__":
    unittest.main()
