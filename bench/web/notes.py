"""Board documents of many strokes for the browser benchmarks, made as the desktop benchmark makes
its notes (bench/board_bench.cpp): strokes of 60 samples wandering right from a random start, one
in 22 a highlighter and one in 22 an eraser stroke, here over the 1920 × 1080 the page shows.

    python3 bench/web/notes.py STROKES > doc.json     # then: quorvel-tool check doc.json
"""
import json
import random
import sys


def document(strokes, width=1920, height=1080, seed=5):
    rng = random.Random(seed)
    items = []
    for i in range(strokes):
        kind = "highlighter" if i % 22 == 10 else "erase" if i % 22 == 21 else "pen"
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        points = []
        for _ in range(60):
            x += rng.uniform(-4, 4) + 2
            y += rng.uniform(-4, 4)
            points.append([round(x, 1), round(y, 1)] if kind == "erase" else [round(x, 1), round(y, 1), 0.5])
        item = {"id": f"b{i:011d}", "kind": kind, "size": 36 if kind == "erase" else 6, "points": points}
        if kind != "erase":
            item["color"] = "ink"
            item["pen"] = kind == "pen"
        items.append(item)
    page = {"id": "benchnote000", "background": "plain", "items": items}
    return {"version": 1, "theme": "light", "current": 0, "pages": [page], "setupSkipped": True}


def text(strokes):
    return json.dumps(document(strokes), separators=(",", ":"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.stdout.write(text(int(sys.argv[1])))
