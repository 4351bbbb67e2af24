"""A window titled "qel-drag-source" that drags the file named on its command line, as a file
manager does (GTK 4 drag source: a file list). Run with the system's Python, which has PyGObject.

Prints "ready" once the window is shown.
"""
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GObject, Gtk  # noqa: E402

path = sys.argv[1]
app = Gtk.Application()


def activate(app: Gtk.Application) -> None:
    window = Gtk.ApplicationWindow(application=app, title="qel-drag-source")
    window.set_default_size(160, 100)
    label = Gtk.Label(label="capture")
    window.set_child(label)
    source = Gtk.DragSource()
    source.set_actions(Gdk.DragAction.COPY)

    def prepare(_source, _x, _y):
        files = Gdk.FileList.new_from_list([Gio.File.new_for_path(path)])
        return Gdk.ContentProvider.new_for_value(GObject.Value(Gdk.FileList, files))

    source.connect("prepare", prepare)
    label.add_controller(source)
    window.present()
    print("ready", flush=True)


app.connect("activate", activate)
app.run([])
