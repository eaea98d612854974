#!/usr/bin/env python3
"""A small HTTPS update server for tests. It serves the files of a folder and misbehaves on request:
  GET /files/NAME            the file DIR/NAME (404 when there is none)
  GET /redirect/NAME         302 to https://HOST:PORT/files/NAME (HOST: the name the request was made to)
  GET /redirect-http/NAME    302 to http://HOST:PORT/files/NAME
  GET /redirect-to/TO/NAME   302 to https://TO:PORT/files/NAME (another host, or one that looks like it)
  GET /slow/NAME             the file DIR/NAME after a second
  GET /trickle               200 announcing 1000 bytes, one byte every half second (never stalled, never done soon)
  GET /status/CODE           that status, with a short body
  GET /endless               200 without a length, streaming zeros until the client goes (at most 1 GiB)
  GET /announced-huge        200 announcing 300 MiB, streaming zeros until the client goes
GET /recorded answers, as JSON, every request received so far ({"path": …, "host": the Host header}) and, for the streams, how
many body bytes the server managed to hand to the connection before the client went ({"sent": …}).
Neither /recorded nor anything else is logged.
Usage: update_server.py CERT KEY DIR PORTFILE"""
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert, key, folder, portfile = sys.argv[1:5]
received = []
streams = []
lock = threading.Lock()
CHUNK = b"\0" * (1 << 20)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def stream(self, announced):
        self.send_response(200)
        if announced:
            self.send_header("Content-Length", str(announced))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        sent = 0
        try:
            while sent < (1 << 30):
                self.wfile.write(CHUNK)
                sent += len(CHUNK)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        with lock:
            streams.append({"path": self.path, "sent": sent})
        self.close_connection = True

    def trickle(self):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        self.end_headers()
        sent = 0
        try:
            while sent < 1000:
                self.wfile.write(b"{")
                self.wfile.flush()
                sent += 1
                time.sleep(0.5)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        with lock:
            streams.append({"path": self.path, "sent": sent})
        self.close_connection = True

    def do_GET(self):
        if self.path == "/recorded":
            with lock:
                self.answer(200, json.dumps({"requests": received, "streams": streams}).encode())
            return
        host = self.headers.get("Host", "")
        with lock:
            received.append({"path": self.path, "host": host})
        kind, _, rest = self.path.lstrip("/").partition("/")
        if kind == "files":
            path = os.path.join(folder, os.path.basename(rest))
            if rest and os.path.isfile(path):
                with open(path, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"no such file")
        elif kind == "redirect":
            self.answer(302, b"", [("Location", "https://%s/files/%s" % (self.server.name(host), rest))])
        elif kind == "redirect-to":
            to, _, name = rest.partition("/")
            self.answer(302, b"", [("Location", "https://%s:%d/files/%s" % (to, self.server.server_address[1], name))])
        elif kind == "slow":
            time.sleep(1)
            path = os.path.join(folder, os.path.basename(rest))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"no such file")
        elif kind == "trickle":
            self.trickle()
        elif kind == "redirect-http":
            self.answer(302, b"", [("Location", "http://%s/files/%s" % (self.server.name(host), rest))])
        elif kind == "status":
            self.answer(int(rest), b"status " + rest.encode())
        elif kind == "endless":
            self.stream(0)
        elif kind == "announced-huge":
            self.stream(300 << 20)
        else:
            self.answer(404, b"unknown path")


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def name(self, host):
        # The client connects to 127.0.0.1 but means the update host: redirects name that host again.
        return os.environ.get("UPDATE_HOST", "updates.velko.app") + ":" + str(self.server_address[1])


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
