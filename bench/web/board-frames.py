#!/usr/bin/env python3
"""Frame times of the browser board in headless Chromium, driven over DevTools, at 1920 × 1080
with device scale 1 and 2, unthrottled and with the CPU throttled 4×. Frame intervals are read
from requestAnimationFrame in the page, so they count the frames the page's thread could give.

    python3 bench/web/board-frames.py BUILD_DIR        # BUILD_DIR from tests/web/build-board.sh

Prints per case: the frame interval while a pen moves (median / 95th percentile), pen-up to the
next frame, a pan frame (wheel scrolling; median / 95th percentile), navigation until the board is on
the screen; and the module's size gzipped. The board is empty apart from what the pen draws.
"""
import base64
import gzip
import os
import statistics
import subprocess
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser import Browser  # noqa: E402

RECORDER = """
window.__frames = [];
window.__penUp = 0;
(function tick(t) { window.__frames.push(performance.now()); requestAnimationFrame(tick); })();
addEventListener('pointerup', () => { window.__penUp = performance.now(); }, true);
"""


BOARD = (0xFB, 0xFB, 0xF9)  # the light theme's board


def centre_pixel(page):
    """The page's centre pixel, from a 1 × 1 screenshot (PNG, 8-bit RGB or RGBA, one row)."""
    shot = page.call("Page.captureScreenshot", format="png", clip={"x": 960, "y": 540, "width": 1, "height": 1, "scale": 1})
    data = base64.b64decode(shot["data"])
    pos, idat = 8, b""
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind = data[pos + 4:pos + 8]
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    row = zlib.decompress(idat)
    return tuple(row[1:4])


def first_board_frame(page, start, limit=30.0):
    """Seconds from `start` until the board's colour is on the screen."""
    while time.monotonic() - start < limit:
        if centre_pixel(page) == BOARD:
            return time.monotonic() - start
        time.sleep(0.02)
    return float("nan")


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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "tests", "web", "serve.py"), build, "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        url = server.stdout.readline().strip() + "quorvel_web.html"
        wasm = os.path.join(build, "quorvel_web.wasm")
        with open(wasm, "rb") as f:
            size = len(gzip.compress(f.read(), 9))
        print(f"module: {os.path.getsize(wasm) / 1e6:.1f} MB, {size / 1e6:.2f} MB gzipped")
        print(f"{'scale':>5} {'cpu':>4} | {'pen moving (med/p95)':>22} | {'pen-up':>8} | {'pan (med/p95)':>18} | {'shown':>7}")
        for scale in (1, 2):
            for throttle in (1, 4):
                with Browser(1920, 1080, scale) as page:
                    if throttle > 1:
                        page.call("Emulation.setCPUThrottlingRate", rate=throttle)
                    start = time.monotonic()
                    page.open(url, before_load=RECORDER)
                    shown = first_board_frame(page, start)
                    time.sleep(1.0)
                    moving, up = pen_stroke(page, 300)
                    panned = pan(page)
                    print(f"{scale:>5} {throttle:>3}x | {summary(moving):>22} | {up:6.1f}ms | {summary(panned):>18} | {shown:5.2f} s",
                          flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
