#!/usr/bin/env python3
"""Test peer for hot updates: serves the files under --root on 127.0.0.1 (port picked by the
OS, printed on the first line), with ETags and ranges (Range with If-Range) as a real server
does, and faults on request.

Faults live in <root>/faults.json: {"<path>": ["<fault>", ...]}; each request for the path
takes the first fault of its list (the file is read again at every request). Faults:
  cut:<n>      the headers of the full answer, then only n bytes of its body, then the close
  status:<c>   that status with a short body
  stall        the headers and the first 100 bytes, then nothing until the client leaves
  noranges     the whole file with 200, whatever the request asked
  wrong        the right length with other bytes
--rate B sends every body at about B bytes a second (for runs that must be slow enough to be
cut); --latency S waits S seconds before each answer (a mobile network's round trip). GET /_stats answers {"bytes": body bytes sent, "requests": n}. Ends when stdin closes.
"""
import argparse
import hashlib
import http.server
import json
import os
import select
import socket
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go in separate writes; without this each answer waits out the client's
    # delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def next_fault(self, path):
        with self.server.lock:
            faults_file = os.path.join(self.server.root, "faults.json")
            try:
                with open(faults_file) as f:
                    faults = json.load(f)
            except (OSError, ValueError):
                return None
            queue = faults.get(path) or []
            if not queue:
                return None
            fault = queue.pop(0)
            with open(faults_file + ".new", "w") as f:
                json.dump(faults, f)
            os.replace(faults_file + ".new", faults_file)
            return fault

    def send_body(self, data):
        rate = self.server.rate
        step = 16384 if not rate else max(1, int(rate / 50))
        for at in range(0, len(data), step):
            piece = data[at:at + step]
            self.wfile.write(piece)
            with self.server.lock:
                self.server.sent += len(piece)
            if rate:
                time.sleep(len(piece) / rate)

    def hold(self):
        try:
            while True:
                readable, _, _ = select.select([self.connection], [], [], 0.05)
                if readable and not self.connection.recv(1, socket.MSG_PEEK):
                    break
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        with self.server.lock:
            self.server.requests += 1
        if path == "/_stats":
            with self.server.lock:
                body = json.dumps({"bytes": self.server.sent,
                                   "requests": self.server.requests}).encode()
            return self.answer(200, body)
        if self.server.latency:
            time.sleep(self.server.latency)
        fault = self.next_fault(path)
        file = os.path.realpath(os.path.join(self.server.root, path.lstrip("/")))
        if not file.startswith(self.server.root + os.sep) or not os.path.isfile(file):
            return self.answer(404, b"not found\n")
        with open(file, "rb") as f:
            data = f.read()
        etag = '"%s"' % hashlib.sha256(data).hexdigest()[:16]
        if fault and fault.startswith("status:"):
            return self.answer(int(fault.split(":")[1]), b"fault\n")
        if fault == "wrong":
            data = bytes(b ^ 0x5A for b in data)
        start = 0
        wanted = self.headers.get("Range")
        condition = self.headers.get("If-Range")
        if wanted and fault != "noranges" and (condition is None or condition == etag):
            start = int(wanted.split("=")[1].split("-")[0])
        body = data[start:]
        self.send_response(206 if start else 200)
        self.send_header("ETag", etag)
        self.send_header("Accept-Ranges", "bytes")
        if start:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if fault and fault.startswith("cut:"):
                self.send_body(body[:int(fault.split(":")[1])])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
            elif fault == "stall":
                self.send_body(body[:100])
                self.wfile.flush()
                self.hold()
            else:
                self.send_body(body)
        except OSError:
            self.close_connection = True

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--rate", type=float, default=0)
    ap.add_argument("--latency", type=float, default=0)
    ap.add_argument("--lifetime", type=float, default=300)
    args = ap.parse_args()
    threading.Thread(target=lambda: (sys.stdin.buffer.read(), os._exit(0)), daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.root)
    server.rate = args.rate
    server.latency = args.latency
    server.lock = threading.Lock()
    server.sent = 0
    server.requests = 0
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
