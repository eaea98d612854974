#!/usr/bin/env python3
"""Frame times of the browser board in headless Chromium, driven over DevTools, at 1920 × 1080
with device scale 1 and 2, unthrottled and with the CPU throttled 4×. Frame intervals are read
from requestAnimationFrame in the page, so they count the frames the page's thread could give.

    python3 bench/web/board-frames.py BUILD_DIR [BOARD_BENCH]   # BUILD_DIR from scripts/web-build.sh

On a stored note of 1,000 and of 10,000 strokes (bench/web/notes.py, put in the page's IndexedDB
before it loads), prints per case: the frame interval while a pen moves (median / 95th
percentile), pen-up to the next frame, a pan frame (wheel scrolling; median / 95th percentile),
navigation until the whole note is sharp on the screen; the module's size gzipped; and beside
them the desktop program's figures of the same scenarios from board_bench (default
build/release/bench/board_bench), which measures the UI thread's work per frame at 3840 × 2160.
"""
import base64
import gzip
import json
import os
import re
import statistics
import subprocess
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser import Browser  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import notes  # noqa: E402

RECORDER = """
window.__frames = [];
window.__penUp = 0;
(function tick(t) { window.__frames.push(performance.now()); requestAnimationFrame(tick); })();
addEventListener('pointerup', () => { window.__penUp = performance.now(); }, true);
"""


def intervals(page, start):
    frames = page.evaluate(f"__frames.filter(t => t >= {start})")
    return [b - a for a, b in zip(frames, frames[1:])]


def summary(values):
    if not values:
        return "n/a"
    values = sorted(values)
    return f"{statistics.median(values):5.1f} / {values[int(0.95 * (len(values) - 1))]:5.1f} ms"


def pen_stroke(page, y, seconds=1.0):
    def send(kind, x, buttons, force):
        page.call("Input.dispatchMouseEvent", type=kind, x=x, y=y + 80 * ((x // 200) % 2), button="left",
                  buttons=buttons, clickCount=1, pointerType="pen", force=force)
    x = 200.0
    send("mouseMoved", x, 0, 0)
    send("mousePressed", x, 1, 0.5)
    start = page.evaluate("performance.now()")
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        x += 3
        send("mouseMoved", x, 1, 0.5)
        time.sleep(0.004)
    moving = intervals(page, start)
    send("mouseReleased", x, 0, 0)
    time.sleep(0.3)
    up = page.evaluate("(() => { const f = __frames.find(t => t > __penUp); return f ? f - __penUp : -1; })()")
    return moving, up


def pan(page, seconds=1.0):
    start = page.evaluate("performance.now()")
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        page.call("Input.dispatchMouseEvent", type="mouseWheel", x=960, y=540, deltaX=0, deltaY=30)
        time.sleep(0.008)
    time.sleep(0.1)
    return intervals(page, start)


SEED = """(async () => {
  const text = %s;
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open("quorvel", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("documents");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  await new Promise((resolve, reject) => {
    const t = db.transaction("documents", "readwrite");
    t.objectStore("documents").put(text, "quorvel.doc");
    t.oncomplete = resolve;
    t.onerror = () => reject(t.error);
  });
  db.close();
  localStorage.clear();
  return text.length;
})()"""


def probes():
    """Short strokes on a 4 × 4 grid over the page, drawn last: their ink shows the note is sharp."""
    return [(240 + 480 * i, 135 + 270 * j) for i in range(4) for j in range(4)]


def seeded_text(strokes):
    doc = notes.document(strokes)
    for n, (x, y) in enumerate(probes()):
        doc["pages"][0]["items"].append({"id": f"probe{n:07d}", "kind": "pen", "size": 12, "color": "ink", "pen": False,
                                         "points": [[x - 20 + 4 * k, y, 0.5] for k in range(11)]})
    return json.dumps(doc, separators=(",", ":"))


def pixel(page, x, y):
    """One pixel of the page, from a 1 × 1 screenshot (PNG, 8-bit RGB or RGBA, one row)."""
    shot = page.call("Page.captureScreenshot", format="png", clip={"x": x, "y": y, "width": 1, "height": 1, "scale": 1})
    data = base64.b64decode(shot["data"])
    pos, idat = 8, b""
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        if data[pos + 4:pos + 8] == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return tuple(zlib.decompress(idat)[1:4])


def sharp(page, start, limit=30.0):
    """Seconds from `start` until every probe stroke's ink is on the screen."""
    waiting = list(probes())
    while waiting and time.monotonic() - start < limit:
        waiting = [p for p in waiting if max(pixel(page, *p)) > 90]
        if waiting:
            time.sleep(0.02)
    return time.monotonic() - start if not waiting else float("nan")


def desktop_figures(bench):
    """The desktop program's figures of the same scenarios, from board_bench (3840 × 2160)."""
    if not bench or not os.path.exists(bench):
        return {}
    out = subprocess.run([bench], capture_output=True, text=True, env={**os.environ, "QT_QPA_PLATFORM": "offscreen"}).stdout
    figures = {}
    for strokes in (1000, 10000):
        def find(pattern):
            match = re.search(pattern % strokes, out)
            return match.group(1) if match else "?"
        figures[strokes] = {
            "pen": find(r"pen stroke, +%d committed strokes: median ([0-9.]+ ms)"),
            "up": find(r"commit, +%d committed strokes: the frame after the pen lifts ([0-9.]+ ms)"),
            "pan": find(r"pan by whole pixels \(mouse\), %d committed strokes: median ([0-9.]+ ms)"),
            "first": find(r"first frame, +%d committed strokes: .*sharp after ([0-9.]+ ms)"),
        }
    return figures


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[2] if len(sys.argv) == 3 else os.path.join(here, "..", "..", "build", "release", "bench", "board_bench")
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "scripts", "web-serve.py"), build, "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        origin = server.stdout.readline().strip()
        wasm = os.path.join(build, "quorvel_web.wasm")
        with open(wasm, "rb") as f:
            size = len(gzip.compress(f.read(), 9))
        print(f"module: {os.path.getsize(wasm) / 1e6:.1f} MB, {size / 1e6:.2f} MB gzipped")
        desktop = desktop_figures(bench)
        print(f"{'strokes':>7} {'scale':>5} {'cpu':>4} | {'pen moving (med/p95)':>22} | {'pen-up':>8} | {'pan (med/p95)':>18} | {'sharp':>7}"
              " || desktop at 3840 x 2160: pen frame work, frame after pen-up, pan frame, first frame sharp")
        for strokes in (1000, 10000):
            text = seeded_text(strokes)
            for scale in (1, 2):
                for throttle in (1, 4):
                    with Browser(1920, 1080, scale) as page:
                        page.call("Page.navigate", url=origin + "manifest.webmanifest")
                        time.sleep(0.5)
                        page.evaluate(SEED % json.dumps(text), await_promise=True)
                        if throttle > 1:
                            page.call("Emulation.setCPUThrottlingRate", rate=throttle)
                        start = time.monotonic()
                        page.open(origin + "index.html", before_load=RECORDER)
                        shown = sharp(page, start)
                        time.sleep(1.0)
                        moving, up = pen_stroke(page, 300)
                        panned = pan(page)
                        d = desktop.get(strokes, {})
                        print(f"{strokes:>7} {scale:>5} {throttle:>3}x | {summary(moving):>22} | {up:6.1f}ms | {summary(panned):>18} | "
                              f"{shown:5.2f} s || {d.get('pen', '?')}, {d.get('up', '?')}, {d.get('pan', '?')}, {d.get('first', '?')}",
                              flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
