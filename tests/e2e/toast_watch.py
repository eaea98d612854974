# Prints each toast of the whiteboard as it appears ("<seconds> <text>"), read from the accessibility bus,
# until the program leaves the bus. Only texts starting with one of the given prefixes count.
# Usage: toast_watch.py PREFIX…
import sys
import time

import pyatspi

# An argument may hold several prefixes, apart by "|".
PREFIXES = [p for arg in sys.argv[1:] for p in arg.split("|") if p]


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "quorvel":
            return app
    return None


def toasts(root):
    found = set()

    def walk(node, depth=0):
        if node is None or depth > 40:
            return
        name = node.name or ""
        if any(name.startswith(p) for p in PREFIXES) and node.getState().contains(pyatspi.STATE_SHOWING):
            found.add(name)
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)

    walk(root)
    return found


start = time.monotonic()
app = None
while app is None and time.monotonic() - start < 30:
    app = application()
    time.sleep(0.1)
if app is None:
    print("never on the accessibility bus", flush=True)
    sys.exit(1)
print("# on the accessibility bus after %.1f s" % (time.monotonic() - start), flush=True)
showing = set()
while True:
    try:
        now = toasts(app)
    except Exception:
        break  # the program is gone
    for name in sorted(now - showing):
        print("%.1f %s" % (time.monotonic() - start, name), flush=True)
    showing = now
    time.sleep(0.1)
