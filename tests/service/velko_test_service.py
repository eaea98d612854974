#!/usr/bin/env python3
"""A small HTTPS stand-in for the class service, for tests: speaks the three board paths, keeps what
it received, and misbehaves on request. The board key picks the behaviour:
  K-401 → 401 with an error body; K-500 → 500 with error "x"; K-500-BARE → 500, no error;
  K-HTML → 404 with a body that is not JSON; K-SLOW → never answers; K-AWAY → a redirect to
  another origin; K-HOME → a redirect within the origin; K-LINKED → the board information names
  class 70 as this board's; K-NOCLASSES → a school without classes; K-LARGE-SCHOOL → a school of
  100,000 classes with UUID ids (10.5 MB of JSON); anything else → success.
Hostile answers, streamed and never built in memory: K-HUGE → 200 with a Content-Length of 1 GiB and
that much body; K-ENDLESS → 200 without a length and a body that never ends; K-TRICKLE → 200 whose
body comes one byte every half second.
GET /recorded answers every request received so far (path, headers, body) as JSON.
POST /control/revoke {"key": K} makes every later request with key K fail with 401 (as a school
revoking a board would). POST /control/behave {"mode": "huge" | "endless" | "trickle" | "normal"}
makes every later board request answer as that key would, whatever its key. None are recorded.
With VELKO_CORS_ORIGIN set, a browser page of that origin may call it: its preflights are answered
(for the X-Board-Key and Content-Type headers) and every answer to it names it as allowed.
Usage: velko_test_service.py CERT KEY PORTFILE [CLASSES_JSON]; VELKO_PORT picks the port (default: any
free one), so that a test can stop the service and start it again where the board looks for it;
VELKO_BEHAVE, the mode it starts in (default: normal)."""
import json
import os
import random
import ssl
import sys
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

received = []
revoked = set()
behaviour = [os.environ.get("VELKO_BEHAVE", "normal")]
lock = threading.Lock()
cors_origin = os.environ.get("VELKO_CORS_ORIGIN")
classes = json.loads(sys.argv[4]) if len(sys.argv) > 4 else {
    "schoolName": "Test School",
    "classes": [
        {"id": 11, "grade": "Grade 5", "section": "Division A", "studentCount": 30},
        {"id": 12, "grade": "5", "section": "A", "studentCount": 31},
        {"id": 20, "grade": "Grade 10", "section": "Division B", "studentCount": 25},
        {"id": 21, "grade": "grade 2", "section": "Div. A", "studentCount": 28},
        {"id": 22, "grade": "Std. 2", "section": "B", "studentCount": 27},
        {"id": 70, "grade": "Standard 7", "section": "Division B", "studentCount": 29},
    ],
}


def large_school():
    """The board information of a very large school, made the same each time."""
    rng = random.Random(1)
    classes = [{"id": str(uuid.UUID(int=rng.getrandbits(128), version=4)), "grade": "Grade %d" % rng.randint(1, 12),
                "section": "Division %s" % rng.choice("ABCDEFGH"), "studentCount": rng.randint(10, 60)} for _ in range(100000)]
    return json.dumps({"schoolName": "Large School", "classes": classes}, separators=(",", ":"))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def cors(self):
        """The headers that let the page of the allowed origin read this answer."""
        if cors_origin and self.headers.get("Origin") == cors_origin:
            return [("Access-Control-Allow-Origin", cors_origin), ("Vary", "Origin")]
        return []

    def answer(self, status, body, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        for name, value in [*headers, *self.cors()]:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else None
        if self.path == "/recorded":
            with lock:
                self.answer(200, json.dumps(received))
            return
        if self.path == "/control/revoke":
            with lock:
                revoked.add(json.loads(body)["key"])
            return self.answer(200, "{}")
        if self.path == "/control/behave":
            with lock:
                behaviour[0] = json.loads(body)["mode"]
            return self.answer(200, "{}")
        with lock:
            received.append({"method": self.command, "path": self.path, "headers": dict(self.headers.items()), "body": body})
            gone = self.headers.get("X-Board-Key", "") in revoked
            mode = behaviour[0]
        key = self.headers.get("X-Board-Key", "")
        if mode != "normal":
            key = "K-" + mode.upper()
        if key in ("K-HUGE", "K-ENDLESS", "K-TRICKLE"):
            return self.stream(key)
        if key == "K-401" or gone:
            return self.answer(401, '{"error":"no such board"}')
        if key == "K-500":
            return self.answer(500, '{"error":"x"}')
        if key == "K-500-BARE":
            return self.answer(500, "{}")
        if key == "K-HTML":
            return self.answer(404, "<html>not here</html>")
        if key == "K-SLOW":
            time.sleep(30)
            return
        if key == "K-AWAY":
            return self.answer(302, "", [("Location", "https://localhost:1/elsewhere")])
        if key == "K-HOME" and self.path != "/v2/board/me?home":
            return self.answer(302, "", [("Location", "/v2/board/me?home")])
        if self.path == "/v2/board/me" and key == "K-LINKED":
            return self.answer(200, json.dumps(dict(classes, classId=70)))
        if self.path == "/v2/board/me" and key == "K-NOCLASSES":
            return self.answer(200, json.dumps({"schoolName": classes["schoolName"], "classes": []}))
        if self.path == "/v2/board/me" and key == "K-LARGE-SCHOOL":
            return self.answer(200, large_school())
        if self.path.startswith("/v2/board/me"):
            return self.answer(200, json.dumps(classes), [("Set-Cookie", "tracker=1; Path=/")])
        if self.path in ("/v2/board/link", "/v2/board/ink"):
            return self.answer(200, "")
        return self.answer(404, '{"error":"unknown path"}')

    def stream(self, key):
        """Sends a body as it goes, until it is done or the board hangs up."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        for name, value in self.cors():
            self.send_header(name, value)
        if key == "K-HUGE":
            self.send_header("Content-Length", str(1 << 30))
        elif key == "K-TRICKLE":
            self.send_header("Content-Length", "100000")
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        chunk = b"[" + b"0," * (1 << 15)
        try:
            if key == "K-TRICKLE":
                for _ in range(100000):
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(0.5)
            else:
                left = 1 << 30 if key == "K-HUGE" else None
                while left is None or left > 0:
                    part = chunk if left is None else chunk[:left]
                    self.wfile.write(part)
                    if left is not None:
                        left -= len(part)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    def do_OPTIONS(self):
        # A preflight is the browser asking, not the board: it is answered, never recorded.
        allowed = self.cors()
        if not allowed:
            return self.answer(403, '{"error":"origin not allowed"}')
        self.answer(204, "", [("Access-Control-Allow-Methods", "GET, POST"),
                              ("Access-Control-Allow-Headers", "X-Board-Key, Content-Type"),
                              ("Access-Control-Max-Age", "600")])

    do_GET = handle_any
    do_POST = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", int(os.environ.get("VELKO_PORT", "0"))), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(sys.argv[3], "w") as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
