# Prints the secrets of the session's Secret Service that belong to SERVICE (unlocked items only), one a line.
import sys

from gi.repository import Gio, GLib

SERVICE = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, args, reply):
    return bus.call_sync("org.freedesktop.secrets", path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


SECRETS = "org.freedesktop.Secret.Service"
_, session = call("/org/freedesktop/secrets", SECRETS, "OpenSession", GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))), "(vo)")
unlocked, _ = call("/org/freedesktop/secrets", SECRETS, "SearchItems", GLib.Variant("(a{ss})", ({},)), "(aoao)")
if unlocked:
    (found,) = call("/org/freedesktop/secrets", SECRETS, "GetSecrets", GLib.Variant("(aoo)", (unlocked, session)), "(a{o(oayays)})")
    for path, (_, _, value, _) in found.items():
        attributes = bus.call_sync("org.freedesktop.secrets", path, "org.freedesktop.DBus.Properties", "Get",
                                   GLib.Variant("(ss)", ("org.freedesktop.Secret.Item", "Attributes")),
                                   GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        if SERVICE in attributes.values():
            print(bytes(value).decode())
