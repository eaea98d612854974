# Finds the whiteboard on the accessibility bus, checks its controls' names and presses them through their actions.
import json
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from atspi_tree import application, showing_nodes  # noqa: E402

DOCUMENT = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wait_for(find, what, timeout=15.0):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    return None


def nodes(root, name):
    """Showing nodes named `name` beneath `root`."""
    return showing_nodes(root, name)


def one(app, name):
    return wait_for(lambda: (nodes(app, name) or [None])[0], name)


def press(app, name):
    node = one(app, name)
    check(node is not None, "found %r" % name)
    if node is None:
        return
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(action.nActions > 0, "%r can be pressed (%s)" % (name, ", ".join(names)))
    action.doAction(0)
    time.sleep(0.3)


def description(app, name):
    node = one(app, name)
    return node.description if node is not None else None


def enabled(app, name):
    node = one(app, name)
    return node is not None and node.getState().contains(pyatspi.STATE_ENABLED)


app = wait_for(application, "the whiteboard on the accessibility bus", timeout=30)
if app is None:
    print("FAIL the program never appeared on the accessibility bus")
    sys.exit(1)

def gone(app, name, timeout=5.0):
    return wait_for(lambda: not nodes(app, name), name, timeout) is not None


# A first start shows the board's setup; the teacher skips it.
check(one(app, "Set up this board") is not None, "a first start shows \"Set up this board\"")
for name in ["Board key", "Next", "Skip for now"]:
    check(one(app, name) is not None, "setup control %r is there" % name)
check(not enabled(app, "Next"), "Next is disabled without a key")
check(not nodes(app, "Pen (P)"), "the board's controls wait behind the setup")
press(app, "Skip for now")
check(gone(app, "Set up this board"), "Skip for now shows the board")

controls = [
    "Select — tap a shape to move or delete it (A)", "Pen (P)", "Magic pen — shapes snap perfect (M)", "Highlighter (H)",
    "Shapes", "Eraser (E)", "Move & zoom (V)", "Clear this note", "Colour ink", "Colour #2563eb", "Colour #e5484d",
    "Colour #16a34a", "Colour #f59e0b", "Colour #8b5cf6", "Size 3", "Size 6", "Size 12", "Undo", "Redo", "Background",
    "Measurements", "Toggle board colour", "Previous note", "Note 1 of 1", "Next note", "New note", "Delete this note",
    "Set up board", "Save lesson", "Insert picture or PDF", "Save as image", "Save lesson as PDF", "Fullscreen",
]
for name in controls:
    check(one(app, name) is not None, "control %r is there" % name)

check(description(app, "Shapes") == "Shapes — Rectangle (S)", "Shapes says its kind and key")
check(not enabled(app, "Undo"), "Undo is disabled with nothing to undo")
check(not enabled(app, "Delete this note"), "Delete is disabled for one empty note")

press(app, "New note")
check(one(app, "Note 2 of 2") is not None, "New note leads to note 2 of 2")
check(enabled(app, "Previous note"), "Previous note is enabled on note 2")

press(app, "Shapes")
press(app, "Hexagon")
check(description(app, "Shapes") == "Shapes — Hexagon (S)", "a kind chosen from the shapes popover")

press(app, "Measurements")
press(app, "Show measurements")
press(app, "inch")
press(app, "Measure an angle →")

press(app, "Background")
press(app, "Dots")

press(app, "Toggle board colour")
check(description(app, "Toggle board colour") == "Whiteboard", "the theme button offers the whiteboard in chalk")

press(app, "Delete this note")
check(one(app, "Delete note 2?") is not None, "the delete popover asks about note 2")
press(app, "Delete")
check(one(app, "Note 2 deleted") is not None, "the toast says the note went")
check(one(app, "Note 1 of 1") is not None, "back to note 1 of 1")

# Set up board brings the setup back, at its start; skipped again, the board returns.
press(app, "Set up board")
check(one(app, "Set up this board") is not None and one(app, "Board key") is not None, "Set up board shows the setup at its key")
press(app, "Skip for now")
check(gone(app, "Set up this board"), "skipped again")

# The document on disk took every change (autosaved 600 ms later).
def saved():
    try:
        doc = json.load(open(DOCUMENT))
    except Exception:
        return None
    return doc if doc.get("theme") == "chalk" and len(doc.get("pages", [])) == 1 and doc.get("setupSkipped") else None


doc = wait_for(saved, "the saved document", timeout=10)
check(doc is not None, "boards.json holds the chalk theme and one note, the setup skipped")
if doc is not None:
    check(doc.get("measure") == {"show": True, "unit": "in"}, "measurements on in inches: %r" % doc.get("measure"))
    check("board" not in doc, "no board link")

print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
