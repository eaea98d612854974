#!/usr/bin/env python3
"""Draws on the browser board with a pen and with two fingers at once, through DevTools, and saves
a screenshot after each: Qt must see the pen (pointerType "pen", with force) as a tablet and each
finger as its own touch point.

    python3 tests/web/input-strokes.py URL OUT_DIR PEN_STROKE FINGER_1 FINGER_2

Strokes are "X,Y;X,Y;..." in page pixels; the fingers move together, sample by sample.
Writes OUT_DIR/pen.png and OUT_DIR/touch.png.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402


def samples(points, step=4):
    out = [points[0]]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        n = max(1, round(max(abs(x1 - x0), abs(y1 - y0)) / step))
        out += [(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n) for i in range(1, n + 1)]
    return out


def pen(page, points):
    def send(kind, x, y, buttons, force):
        page.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=buttons,
                  clickCount=1, pointerType="pen", force=force)
    path = samples(points)
    send("mouseMoved", *path[0], 0, 0)
    send("mousePressed", *path[0], 1, 0.3)
    for i, (x, y) in enumerate(path[1:]):
        time.sleep(0.008)
        send("mouseMoved", x, y, 1, 0.3 + 0.6 * i / len(path))
    send("mouseReleased", *path[-1], 0, 0)


def fingers(page, a, b):
    """Both fingers go down together; the first lifts when its stroke ends while the second
    goes on drawing: each finger must stay its own touch point."""
    pa, pb = samples(a), samples(b)
    n = max(len(pa), len(pb))

    def at(path, i, k):
        x, y = path[min(i, len(path) - 1)]
        return {"x": x, "y": y, "id": k, "force": 0.5, "radiusX": 4, "radiusY": 4}

    def down(i):
        return [at(p, i, k) for k, p in enumerate((pa, pb)) if i < len(p)]

    page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[at(pa, 0, 0)])
    page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=down(0))
    for i in range(1, n):
        time.sleep(0.008)
        # A finger left out of the active points lifts: the other one stays down.
        page.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=down(i))
    page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    url, out = sys.argv[1], sys.argv[2]
    strokes = [[tuple(float(v) for v in p.split(",")) for p in s.split(";")] for s in sys.argv[3:]]
    with Browser(800, 600) as page:
        page.open(url)
        time.sleep(0.5)
        pen(page, strokes[0])
        time.sleep(0.5)
        page.screenshot(os.path.join(out, "pen.png"))
        fingers(page, strokes[1], strokes[2])
        time.sleep(0.5)
        page.screenshot(os.path.join(out, "touch.png"))
        for line in page.tools.console:
            print("console:", line)


if __name__ == "__main__":
    main()
