#!/usr/bin/python3
"""Renders an installed menu entry the way a GTK application menu does, and saves a picture of it.

usage: menu-entry.py DESKTOP-FILE OUT.png   (run under a display, with XDG_DATA_DIRS naming the installed share/)

The icon is looked up by the name in the .desktop file through the icon theme, as launchers do; the script fails
when the theme cannot find it or finds it outside the installed tree.
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402

desktop_file, out = sys.argv[1], sys.argv[2]
info = Gio.DesktopAppInfo.new_from_filename(desktop_file)
if info is None:
    sys.exit(f"menu-entry: {desktop_file} is not a usable desktop entry")
installed_share = os.path.dirname(os.path.dirname(os.path.abspath(desktop_file)))

theme = Gtk.IconTheme.get_default()
found = theme.lookup_by_gicon(info.get_icon(), 48, 0)
if found is None or not found.get_filename().startswith(installed_share):
    sys.exit(f"menu-entry: icon {info.get_icon().to_string()} not found in {installed_share}")
print(f"menu-entry: {info.get_name()} uses {found.get_filename()}")

window = Gtk.Window(title="Applications")
window.set_default_size(340, 0)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=0)
header = Gtk.Label(label="Applications ▸ Internet")
header.set_xalign(0)
header.set_margin_start(12)
header.set_margin_top(8)
header.set_margin_bottom(6)
box.pack_start(header, False, False, 0)
row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=12)
row.set_margin_start(12)
row.set_margin_end(12)
row.set_margin_bottom(10)
image = Gtk.Image.new_from_gicon(info.get_icon(), Gtk.IconSize.DIALOG)
image.set_pixel_size(48)
row.pack_start(image, False, False, 0)
texts = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=2)
name = Gtk.Label()
name.set_markup(f"<b>{GLib.markup_escape_text(info.get_name())}</b>")
name.set_xalign(0)
comment = Gtk.Label(label=info.get_description() or "")
comment.set_xalign(0)
comment.set_line_wrap(True)
comment.set_max_width_chars(34)
texts.pack_start(name, False, False, 0)
texts.pack_start(comment, False, False, 0)
row.pack_start(texts, True, True, 0)
box.pack_start(row, False, False, 0)
window.add(box)
window.show_all()


def shoot():
    allocation = window.get_allocation()
    from gi.repository import Gdk

    shot = Gdk.pixbuf_get_from_window(window.get_window(), 0, 0, allocation.width, allocation.height)
    shot.savev(out, "png", [], [])
    Gtk.main_quit()
    return False


GLib.timeout_add(600, shoot)
Gtk.main()
