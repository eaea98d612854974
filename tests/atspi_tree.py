# The whiteboard on the accessibility bus: its application node, and its showing nodes by name.
import pyatspi


def application():
    """The running whiteboard's application node, or None while it is not on the bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == "quorvel":
            return app
    return None


def showing_nodes(root, name):
    """Showing nodes named `name` beneath `root`, in tree order."""
    found = []

    def walk(node, depth=0):
        if node is None or depth > 40:
            return
        try:
            if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass  # a node that went away while it was walked

    walk(root)
    return found
