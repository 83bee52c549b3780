"""What both demo servers share: they listen on loopback only and end by themselves, after
their lifetime or as soon as whoever started them closes their standard input."""
import os
import sys
import threading


def end_with_parent(lifetime: float) -> None:
    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
