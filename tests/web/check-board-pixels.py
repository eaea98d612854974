#!/usr/bin/env python3
"""Checks a screenshot of the browser board after a pen stroke: ink near every point along the
stroke's segments, and the light board's exact colour away from it.

    python3 tests/web/check-board-pixels.py SHOT.png "X,Y;X,Y;..."[ "X,Y;..." ...]

With several strokes, each is checked for ink and the board is checked away from all of them.
"""
import subprocess
import sys

BOARD = (0xFB, 0xFB, 0xF9)  # the light theme's board
INK = (0x1C, 0x1C, 0x1F)    # and its ink


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    w, h = int(size[0]), int(size[1])
    return w, h, lambda x, y: tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3])


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    w, h, at = pixels(sys.argv[1])
    strokes = [[tuple(float(v) for v in p.split(",")) for p in arg.split(";")] for arg in sys.argv[2:]]
    failed = 0
    # Ink: the darkest pixel within 3 px of each point a tenth of the way along every segment.
    # The pen smooths the drawn line, so it may pass a pixel or two beside the sampled one.
    segments = [segment for points in strokes for segment in zip(points, points[1:])]
    for (x0, y0), (x1, y1) in segments:
        for i in range(1, 10):
            x, y = round(x0 + (x1 - x0) * i / 10), round(y0 + (y1 - y0) * i / 10)
            darkest = min((at(x + dx, y + dy) for dx in range(-3, 4) for dy in range(-3, 4)), key=sum)
            if all(abs(a - b) <= 8 for a, b in zip(darkest, INK)):
                continue
            print(f"FAIL: no ink near ({x},{y}); darkest is #{bytes(darkest).hex()}")
            failed += 1
    # Board: a grid of pixels well away from the stroke's band and the window's edges.
    bands = [(min(p[1] for p in points) - 40, max(p[1] for p in points) + 40) for points in strokes]
    seen = 0
    for y in range(20, h - 20, 20):
        if any(lo <= y <= hi for lo, hi in bands):
            continue
        for x in range(20, w - 20, 20):
            seen += 1
            if at(x, y) != BOARD:
                print(f"FAIL: ({x},{y}) is #{bytes(at(x, y)).hex()}, not the board's #{bytes(BOARD).hex()}")
                failed += 1
    print(f"checked {9 * len(segments)} points along the stroke and {seen} of the board: {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
