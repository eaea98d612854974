# The whiteboard's controls on the accessibility bus, found by name, for the scripts that drive the real program.
#   atspi.py shown NAME [SECONDS]    succeeds once a showing node is named NAME
#   atspi.py gone NAME [SECONDS]     succeeds once none is
#   atspi.py press NAME [SECONDS]    does its first action (a button's press)
#   atspi.py centre NAME [SECONDS]   prints "X Y", its middle on the screen, for a real click there
#   atspi.py enabled NAME [SECONDS]  succeeds when it is shown and enabled
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from atspi_tree import application, showing_nodes  # noqa: E402

command, name = sys.argv[1], sys.argv[2]
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 15.0


def showing(root):
    found = showing_nodes(root, name)
    # A field's label carries the field's name too: the control comes first.
    found.sort(key=lambda node: node.getRole() == pyatspi.ROLE_LABEL)
    return found


def wait(want_present):
    end = time.time() + seconds
    while True:
        app = application()
        nodes = showing(app) if app is not None else []
        if bool(nodes) == want_present:
            return nodes
        if time.time() > end:
            return None
        time.sleep(0.1)


if command == "gone":
    sys.exit(0 if wait(False) is not None else 1)
nodes = wait(True)
if not nodes:
    print("no %r on the accessibility bus" % name, file=sys.stderr)
    sys.exit(1)
node = nodes[0]
if command == "shown":
    sys.exit(0)
if command == "enabled":
    sys.exit(0 if node.getState().contains(pyatspi.STATE_ENABLED) else 1)
if command == "press":
    node.queryAction().doAction(0)
elif command == "centre":
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("%d %d" % (box.x + box.width // 2, box.y + box.height // 2))
else:
    sys.exit("unknown command " + command)
