# The session's GNOME keyring, driven without a prompt (gnome-keyring's own master-password calls).
#   keyring_secrets.py SERVICE          the unlocked secrets that belong to SERVICE, one a line
#   keyring_secrets.py state            "none", "locked" or "unlocked": the default collection
#   keyring_secrets.py lock             locks the default collection
#   keyring_secrets.py unlock PASSWORD  unlocks the default collection
#   keyring_secrets.py create PASSWORD  makes an unlocked collection "login" and makes it the default
#   keyring_secrets.py forget-default   leaves the keyring without a default collection
#   keyring_secrets.py set-default NAME makes the collection NAME the default
import sys

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
ROOT = "/org/freedesktop/secrets"
SECRETS = "org.freedesktop.Secret.Service"
MASTER = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"


def call(path, interface, method, args, reply):
    return bus.call_sync("org.freedesktop.secrets", path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def prop(path, interface, name):
    return call(path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (interface, name)), "(v)")[0]


def session():
    return call(ROOT, SECRETS, "OpenSession", GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))), "(vo)")[1]


def secret(text):
    return (session(), b"", text.encode(), "text/plain")


def default():
    (path,) = call(ROOT, SECRETS, "ReadAlias", GLib.Variant("(s)", ("default",)), "(o)")
    return None if path == "/" else path


command = sys.argv[1]
if command not in ("state", "lock", "unlock", "create", "forget-default", "set-default"):
    service = command
    unlocked, _ = call(ROOT, SECRETS, "SearchItems", GLib.Variant("(a{ss})", ({},)), "(aoao)")
    if unlocked:
        (found,) = call(ROOT, SECRETS, "GetSecrets", GLib.Variant("(aoo)", (unlocked, session())), "(a{o(oayays)})")
        for path, (_, _, value, _) in found.items():
            if service in prop(path, "org.freedesktop.Secret.Item", "Attributes").values():
                print(bytes(value).decode())
elif command == "state":
    path = default()
    print("none" if path is None else "locked" if prop(path, "org.freedesktop.Secret.Collection", "Locked") else "unlocked")
elif command == "lock":
    call(ROOT, SECRETS, "Lock", GLib.Variant("(ao)", ([default()],)), "(aoo)")
elif command == "unlock":
    call(ROOT, MASTER, "UnlockWithMasterPassword", GLib.Variant("(o(oayays))", (default(), secret(sys.argv[2]))), "()")
elif command == "create":
    label = {"org.freedesktop.Secret.Collection.Label": GLib.Variant("s", "Login")}
    (path,) = call(ROOT, MASTER, "CreateWithMasterPassword", GLib.Variant("(a{sv}(oayays))", (label, secret(sys.argv[2]))), "(o)")
    call(ROOT, SECRETS, "SetAlias", GLib.Variant("(so)", ("default", path)), "()")
elif command == "forget-default":
    call(ROOT, SECRETS, "SetAlias", GLib.Variant("(so)", ("default", "/")), "()")
elif command == "set-default":
    call(ROOT, SECRETS, "SetAlias", GLib.Variant("(so)", ("default", ROOT + "/collection/" + sys.argv[2])), "()")
