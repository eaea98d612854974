"""Headless Chromium with one DevTools page, for the browser checks and bench/web (standard
library only; the WebSocket client is screenshot.py's).

    with Browser(width, height, scale) as page:
        page.open(url)                     # navigates and waits until Qt shows its canvas
        page.call("Input.dispatchMouseEvent", ...)
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import DevTools  # noqa: E402

CANVAS_SHOWN = """(() => {
  const c = document.querySelector('canvas');
  return !!c && getComputedStyle(c).display !== 'none' && c.width > 0;
})()"""


class Browser:
    def __init__(self, width=800, height=600, scale=1.0):
        self.width, self.height, self.scale = width, height, scale

    def __enter__(self):
        browser = shutil.which("chromium") or sys.exit("chromium not found (apt-get install chromium)")
        self.profile = tempfile.mkdtemp(prefix="quorvel-chromium-")
        args = [browser, "--headless", "--disable-gpu", "--enable-unsafe-swiftshader",
                f"--window-size={self.width},{self.height}", "--remote-debugging-port=0",
                "--remote-debugging-address=127.0.0.1", f"--user-data-dir={self.profile}",
                "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        port = None
        deadline = time.monotonic() + 30
        while port is None and time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line and self.proc.poll() is not None:
                raise RuntimeError("chromium exited before DevTools was up")
            match = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if match:
                port = int(match.group(1))
        if port is None:
            raise RuntimeError("chromium did not start DevTools")
        request = urllib.request.Request(f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")
        with urllib.request.urlopen(request, timeout=10) as reply:
            target = json.load(reply)
        self.tools = DevTools(target["webSocketDebuggerUrl"])
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                  deviceScaleFactor=self.scale, mobile=False)
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        return self.tools.call(method, **params)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError(f"page: {json.dumps(result['exceptionDetails'])[:400]}")
        return result["result"].get("value")

    def open(self, url, limit=60.0, before_load=None):
        """Navigates and waits for Qt's canvas; returns the seconds from navigation to it."""
        if before_load:
            self.call("Page.addScriptToEvaluateOnNewDocument", source=before_load)
        start = time.monotonic()
        self.call("Page.navigate", url=url)
        while time.monotonic() - start < limit:
            if self.evaluate(CANVAS_SHOWN) is True:
                return time.monotonic() - start
            time.sleep(0.05)
        raise RuntimeError(f"{url}: no canvas within {limit} s")

    def screenshot(self, path):
        import base64
        shot = self.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
