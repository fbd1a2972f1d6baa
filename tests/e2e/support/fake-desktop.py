#!/usr/bin/python3
"""A stand-in desktop on a private session bus: records the launcher-badge signals and, with
--notifications, owns org.freedesktop.Notifications and records every Notify call; with --silent-secrets it
owns org.freedesktop.secrets and never answers a call (a keyring that hangs). Each event is one
JSON line on standard output; "ready" comes once the signal match and the name are in place. A line
{"click": id, "key": "default"} on standard input is a user clicking notification `id` (ActionInvoked)."""
import argparse
import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NOTIFICATIONS = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""


def emit(event):
    print(json.dumps(event, ensure_ascii=False), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notifications", action="store_true", help="own org.freedesktop.Notifications")
    parser.add_argument("--capabilities", default="body", help="comma-separated answer of GetCapabilities")
    parser.add_argument("--silent-secrets", action="store_true", help="own org.freedesktop.secrets, answer nothing")
    options = parser.parse_args()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()

    def on_launcher(_bus, _sender, _path, _interface, _signal, parameters):
        uri, properties = parameters.unpack()
        emit({"kind": "launcher", "uri": uri, **properties})

    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, on_launcher)
    # A round trip after the match rule was sent: the bus handles one connection's messages in order.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", None, None,
                  Gio.DBusCallFlags.NONE, -1, None)

    if options.silent_secrets:
        # Every call that reaches this connection is dropped before anything could answer it.
        def swallow(_connection, message, incoming, *_):
            if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
                return None
            return message

        bus.add_filter(swallow)
        Gio.bus_own_name_on_connection(bus, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: emit({"kind": "ready"}),
                                       lambda *_: (emit({"kind": "lost"}), loop.quit()))
    elif not options.notifications:
        emit({"kind": "ready"})
    else:
        next_id = [0]
        capabilities = [c for c in options.capabilities.split(",") if c]

        def on_call(_bus, _sender, _path, _interface, method, parameters, invocation):
            if method == "Notify":
                app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
                next_id[0] += 1
                emit({"kind": "notify", "id": next_id[0], "app": app, "summary": summary, "body": body,
                      "icon": icon, "actions": actions})
                invocation.return_value(GLib.Variant("(u)", (next_id[0],)))
            elif method == "GetCapabilities":
                invocation.return_value(GLib.Variant("(as)", (capabilities,)))
            elif method == "GetServerInformation":
                invocation.return_value(GLib.Variant("(ssss)", ("fake-desktop", "ovix tests", "1", "1.2")))
            else:
                invocation.return_value(None)

        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS)
        bus.register_object("/org/freedesktop/Notifications", info.interfaces[0], on_call, None, None)
        Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: emit({"kind": "ready"}),
                                       lambda *_: (emit({"kind": "lost"}), loop.quit()))

    pending = [b""]

    def on_input(fd, _condition):
        chunk = os.read(fd, 4096)
        if not chunk:
            return False
        pending[0] += chunk
        while b"\n" in pending[0]:
            line, pending[0] = pending[0].split(b"\n", 1)
            command = json.loads(line)
            bus.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                            "ActionInvoked", GLib.Variant("(us)", (int(command["click"]), command["key"])))
            bus.flush_sync(None)
            emit({"kind": "clicked", "id": command["click"], "key": command["key"]})
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      on_input)

    # The bus going away ends this process with it.
    bus.connect("closed", lambda *_: loop.quit())
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
