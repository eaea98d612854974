#!/usr/bin/env python3
"""Prints a board document of random strokes spread over a 4K view, as board_bench's notes are made:
60 samples a stroke, a highlighter and an erase stroke among every 22.

    strokes_document.py STROKES [STROKES ...]   (one note per count)
"""
import json
import random
import sys


def note(index, strokes, seed):
    rng = random.Random(seed)
    items = []
    for i in range(strokes):
        kind = "highlighter" if i % 22 == 10 else "erase" if i % 22 == 21 else "pen"
        x, y = rng.uniform(0, 3840), rng.uniform(0, 2160)
        points = []
        for _ in range(60):
            x += rng.uniform(-4, 4) + 2
            y += rng.uniform(-4, 4)
            if kind == "erase":
                points.append([round(x, 1), round(y, 1)])
            else:
                points.append([round(x, 1), round(y, 1), 0.5])
        item = {"id": "n%02ds%06d" % (index, i), "kind": kind, "color": "ink", "size": 36 if kind == "erase" else 6, "points": points}
        if kind == "pen":
            item["pen"] = True
        items.append(item)
    return {"id": "benchnote%03d" % index, "background": "plain", "items": items}


def main():
    counts = [int(a) for a in sys.argv[1:]] or [10000]
    doc = {"version": 1, "theme": "light", "current": 0, "pages": [note(i, n, 5 + i) for i, n in enumerate(counts)], "setupSkipped": True}
    json.dump(doc, sys.stdout, separators=(",", ":"))


if __name__ == "__main__":
    main()
