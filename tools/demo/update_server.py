#!/usr/bin/env python3
"""The demo's hot-update server: plain HTTP on 127.0.0.1 with a port the OS picks.

Serves the files of ROOT (the manifest version.json and the update files that pack_game.py
--update made) and nothing outside it. Prints "PORT <n>" once it listens, one line per request
on standard output, and ends after --lifetime seconds or when its standard input closes.

usage: update_server.py ROOT [--lifetime SECONDS]
"""
import argparse
import functools
import http.server
import sys

from lifetime import end_with_parent


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        print("update server: " + fmt % args, flush=True)

    def list_directory(self, path):
        # The game asks for named files only; a folder listing would tell more than it needs.
        self.send_error(404)
        return None


def main() -> None:
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("--lifetime", type=float, default=120.0)
    args = p.parse_args()
    handler = functools.partial(Handler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(f"PORT {server.server_address[1]}", flush=True)
    end_with_parent(args.lifetime)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
