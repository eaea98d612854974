#!/usr/bin/env python3
"""Opens a page in headless Chromium, waits until a Qt for WebAssembly program shows its canvas,
and saves a PNG of the page. Prints the page's console lines.

    python3 tests/web/screenshot.py [--stroke=X,Y;X,Y;...] URL OUT.png [SECONDS [TITLE]]

With TITLE it also waits until the page's title starts with TITLE (the program's sign that its
picture is final). With --stroke, once the page is ready, the left mouse button goes down at the
first point, drags through the others and comes up at the last (page pixels), before the shot.

Chromium's own --screenshot fires at the load event, before the wasm module has even compiled,
so this drives the DevTools protocol instead (standard library only).
"""
import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SHOWN = """(() => {
  const c = document.querySelector('canvas');
  return !!c && getComputedStyle(c).display !== 'none' && c.width > 0 &&
    document.title.startsWith(%s);
})()"""


class DevTools:
    """A minimal WebSocket client for one DevTools target: text frames, no extensions."""

    def __init__(self, ws_url):
        url = urllib.parse.urlparse(ws_url)
        self.sock = socket.create_connection((url.hostname, url.port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {url.path} HTTP/1.1\r\nHost: {url.netloc}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("DevTools closed during the handshake")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError(f"DevTools refused the WebSocket: {head[:200]!r}")
        self.buffer = head.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0
        self.console = []

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            length = b1 & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            message += self._read(length)
            if b0 & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        payload = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        n = len(payload)
        header = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                  bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                  bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        while True:
            reply = self._receive()
            if reply.get("method") == "Runtime.consoleAPICalled":
                args = reply["params"]["args"]
                self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
            elif reply.get("method") == "Runtime.exceptionThrown":
                self.console.append("exception: " + json.dumps(reply["params"]["exceptionDetails"])[:500])
            elif reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]


def drag(tools, points):
    """A left-button drag through `points`, as a mouse gives it: pressed, moved with the button held, released."""
    def mouse(kind, x, y, buttons):
        tools.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=buttons, clickCount=1)
    mouse("mouseMoved", *points[0], 0)
    mouse("mousePressed", *points[0], 1)
    # A real mouse reports every few pixels, about every 8 ms.
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        steps = max(1, round(max(abs(x1 - x0), abs(y1 - y0)) / 4))
        for i in range(1, steps + 1):
            time.sleep(0.008)
            mouse("mouseMoved", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, 1)
    mouse("mouseReleased", *points[-1], 0)


def main():
    argv = sys.argv[1:]
    stroke = None
    if argv and argv[0].startswith("--stroke="):
        stroke = [tuple(float(v) for v in point.split(",")) for point in argv.pop(0).split("=", 1)[1].split(";")]
    if len(argv) not in (2, 3, 4) or (stroke is not None and len(stroke) < 2):
        sys.exit(__doc__)
    url, out = argv[0], argv[1]
    limit = float(argv[2]) if len(argv) >= 3 else 60.0
    shown_expression = SHOWN % json.dumps(argv[3] if len(argv) == 4 else "")
    browser = shutil.which("chromium") or sys.exit("chromium not found (apt-get install chromium)")
    profile = tempfile.mkdtemp(prefix="quorvel-chromium-")
    args = [browser, "--headless", "--disable-gpu", "--enable-unsafe-swiftshader",
            "--window-size=800,600", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
            f"--user-data-dir={profile}", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        port = None
        deadline = time.monotonic() + 30
        while port is None and time.monotonic() < deadline:
            line = proc.stderr.readline()
            if not line and proc.poll() is not None:
                sys.exit("chromium exited before DevTools was up")
            match = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if match:
                port = int(match.group(1))
        if port is None:
            sys.exit("chromium did not start DevTools")
        request = urllib.request.Request(f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")
        with urllib.request.urlopen(request, timeout=10) as reply:
            target = json.load(reply)
        tools = DevTools(target["webSocketDebuggerUrl"])
        tools.call("Runtime.enable")
        tools.call("Page.enable")
        tools.call("Page.navigate", url=url)
        shown = False
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            result = tools.call("Runtime.evaluate", expression=shown_expression, returnByValue=True)
            if result["result"].get("value") is True:
                shown = True
                break
            time.sleep(0.25)
        time.sleep(0.5)  # let the last frame reach the canvas
        if shown and stroke:
            drag(tools, stroke)
            time.sleep(1.0)  # the commit's frame
        isolated = tools.call("Runtime.evaluate", expression="crossOriginIsolated", returnByValue=True)
        sizes = tools.call("Runtime.evaluate", returnByValue=True, expression=(
            "(() => { const c = document.querySelector('canvas');"
            " return `page ${innerWidth}x${innerHeight}, canvas ` +"
            " (c ? `${c.clientWidth}x${c.clientHeight}` : 'none'); })()"))
        shot = tools.call("Page.captureScreenshot", format="png")
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        for line in tools.console:
            print("console:", line)
        print(f"crossOriginIsolated: {isolated['result'].get('value')}; {sizes['result'].get('value')}")
        print(f"page ready: {shown}; screenshot: {out}")
        sys.exit(0 if shown else 1)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
