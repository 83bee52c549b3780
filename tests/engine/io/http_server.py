#!/usr/bin/env python3
"""Test peer: Python's http.server on 127.0.0.1 with a port the OS picks.

Prints the port on the first line of stdout, then serves until stdin closes (the test that
started it is gone) or --lifetime seconds have passed, whichever comes first.

Files under --root are served as they are. A few paths act out what a real server may do:
  /status/<code>          that status with a short body
  /stall                  reads the request and never answers
  /held                   how many /stall and /stall-body connections are still open
  /stall-body             headers and the first bytes of the body, then nothing more
  /redirect?to=<url>      302 to <url>
  /unsized                a body without a Content-Length (the connection close ends it)
  /endless                a body without a Content-Length that never ends (until the client
                          leaves)
  /bytes/<n>              n bytes of a repeating pattern with their Content-Length
  /trickle/<n>?every=<s>  n bytes with their Content-Length, one byte every s seconds
With --full-backlog it serves nothing: it listens with a full accept queue that it never
drains, so a connection attempt hangs as it does behind a dead host.
"""
import argparse
import http.server
import os
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse


CHUNK = bytes(range(256)) * 256  # 64 KiB


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def hold_until_client_leaves(self):
        """Answers nothing more; returns once the client has closed the connection."""
        with self.server.lock:
            self.server.held += 1
        try:
            while True:
                readable, _, _ = select.select([self.connection], [], [], 0.05)
                if readable and not self.connection.recv(1, socket.MSG_PEEK):
                    break
        except OSError:
            pass
        finally:
            with self.server.lock:
                self.server.held -= 1
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith("/status/"):
            code = int(url.path.split("/")[2])
            body = ("status %d\n" % code).encode()
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif url.path == "/stall":
            self.hold_until_client_leaves()
        elif url.path == "/held":
            body = str(self.server.held).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif url.path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            self.hold_until_client_leaves()
        elif url.path == "/redirect":
            to = urllib.parse.parse_qs(url.query)["to"][0]
            self.send_response(302)
            self.send_header("Location", to)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/unsized":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"no length given\n" * 100)
            self.close_connection = True
        elif url.path == "/endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                while True:
                    self.wfile.write(CHUNK)
            except OSError:
                pass
        elif url.path.startswith("/trickle/"):
            left = int(url.path.split("/")[2])
            every = float(urllib.parse.parse_qs(url.query).get("every", ["0.05"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(left))
            self.end_headers()
            self.close_connection = True
            try:
                while left > 0:
                    self.wfile.write(b"t")
                    self.wfile.flush()
                    left -= 1
                    time.sleep(every)
            except OSError:
                pass
        elif url.path.startswith("/bytes/"):
            left = int(url.path.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Length", str(left))
            self.end_headers()
            try:
                while left > 0:
                    piece = CHUNK[:min(left, len(CHUNK))]
                    self.wfile.write(piece)
                    left -= len(piece)
            except OSError:
                pass
        else:
            super().do_GET()


def exit_when_parent_goes(lifetime):
    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(lifetime, lambda: os._exit(0)).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=".")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--lifetime", type=float, default=300)
    ap.add_argument("--full-backlog", action="store_true")
    args = ap.parse_args()
    exit_when_parent_goes(args.lifetime)

    if args.full_backlog:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        port = listener.getsockname()[1]
        # Fill the accept queue; the kernel then drops further connection requests.
        fillers = []
        for _ in range(4):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            fillers.append(s)
        time.sleep(0.2)
        print(port, flush=True)
        threading.Event().wait()
        return

    root = os.path.abspath(args.root)

    class RootHandler(Handler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=root, **kw)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RootHandler)
    server.daemon_threads = True
    server.held = 0  # connections of /stall and /stall-body still open
    server.lock = threading.Lock()
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
