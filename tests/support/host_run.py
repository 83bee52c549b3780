#!/usr/bin/env python3
"""Runs a Windows test program (under Wine on this machine) with a process service beside it.

    host_run.py [--] COMMAND...     e.g. host_run.py -- env WINEPREFIX=... wine test.exe --gtest_...

The tests start the host's own tools (python3, zip, cjpeg, openssl) and peers (the test HTTP
server). Under Wine a Windows program cannot run them itself: Wine starts a host program named
by its full path, but detached, with no handle to wait on, no exit status and no pipes. So the
test program asks this service instead, over a loopback connection whose port and secret token
it finds in AMBREL_HOST_RUNNER ("PORT:TOKEN"): one connection per process, the process lives as
long as the connection. A request without the token starts nothing: the port is open to every
program on the machine, the token only to the test program.

The request is one line of JSON: {"token": "...", "argv": [...], "cwd": "..." or "", "output": true|false}, in
host paths (under Wine the test program maps its own paths through Wine's drive mapping, see
host_process_windows.cpp). The answer is a stream of frames, a type byte and a 4-byte
big-endian length before each payload: b"o" bytes of the process's stdout (only when "output" was asked),
b"x" its exit status as decimal text (negative: killed by that signal), b"e" a text of why it
could not be started. The process's stdin is a pipe that closes, and the process is killed,
when the connection closes, so no process outlives the test that started it.
"""
import hmac
import json
import os
import secrets
import signal
import socket
import struct
import subprocess
import sys
import threading

TOKEN = secrets.token_hex(16)
live = set()  # the processes still running, ended with the test program at the latest
live_lock = threading.Lock()


def send(conn, kind, payload):
    conn.sendall(kind + struct.pack(">I", len(payload)) + payload)


def serve(conn):
    with conn:
        request = b""
        while not request.endswith(b"\n"):
            piece = conn.recv(65536)
            if not piece:
                return
            request += piece
        req = json.loads(request)
        # Anyone on this machine can reach a loopback port: only the test program, which alone
        # was given the token, may have a program started.
        if not hmac.compare_digest(str(req.get("token", "")), TOKEN):
            send(conn, b"e", b"the process service refused a request without its token")
            return
        argv = req["argv"]
        cwd = req.get("cwd") or None
        try:
            proc = subprocess.Popen(
                argv, cwd=cwd, stdin=subprocess.PIPE,
                stdout=subprocess.PIPE if req.get("output") else subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
        except OSError as e:
            send(conn, b"e", ("cannot start %s: %s" % (argv[0], e.strerror)).encode())
            return

        with live_lock:
            live.add(proc)

        def watch_client():
            # The client closes the connection when it is done with the process (or dies).
            try:
                while conn.recv(4096):
                    pass
            except OSError:
                pass
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except OSError:
                    pass

        threading.Thread(target=watch_client, daemon=True).start()
        try:
            if proc.stdout:
                while True:
                    data = proc.stdout.read1(65536)
                    if not data:
                        break
                    send(conn, b"o", data)
            code = proc.wait()
            send(conn, b"x", str(code).encode())
        except OSError:
            pass  # the client went first
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
            proc.stdin.close()
            with live_lock:
                live.discard(proc)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--"]:
        args = args[1:]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def accept():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    env = dict(os.environ, AMBREL_HOST_RUNNER="%d:%s" % (listener.getsockname()[1], TOKEN))
    status = subprocess.call(args, env=env)
    with live_lock:
        for proc in live:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except OSError:
                pass
    sys.exit(status)


if __name__ == "__main__":
    main()
