#!/usr/bin/env python3
"""A small HTTPS stand-in for the class service, for tests: speaks the three board paths, keeps what
it received, and misbehaves on request. The board key picks the behaviour:
  K-401 → 401 with an error body; K-500 → 500 with error "x"; K-500-BARE → 500, no error;
  K-HTML → 404 with a body that is not JSON; K-SLOW → never answers; K-AWAY → a redirect to
  another origin; K-HOME → a redirect within the origin; K-LINKED → the board information names
  class 70 as this board's; K-NOCLASSES → a school without classes; anything else → success.
GET /recorded answers every request received so far (path, headers, body) as JSON.
POST /control/revoke {"key": K} makes every later request with key K fail with 401 (as a school
revoking a board would). Neither is recorded.
Usage: velko_test_service.py CERT KEY PORTFILE [CLASSES_JSON]; VELKO_PORT picks the port (default: any
free one), so that a test can stop the service and start it again where the board looks for it."""
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

received = []
revoked = set()
lock = threading.Lock()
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


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        for name, value in headers:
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
        with lock:
            received.append({"method": self.command, "path": self.path, "headers": dict(self.headers.items()), "body": body})
            gone = self.headers.get("X-Board-Key", "") in revoked
        key = self.headers.get("X-Board-Key", "")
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
        if self.path.startswith("/v2/board/me"):
            return self.answer(200, json.dumps(classes), [("Set-Cookie", "tracker=1; Path=/")])
        if self.path in ("/v2/board/link", "/v2/board/ink"):
            return self.answer(200, "")
        return self.answer(404, '{"error":"unknown path"}')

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
