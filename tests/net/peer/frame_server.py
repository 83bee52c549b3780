#!/usr/bin/env python3
"""A game-server emulator for the network tests and the demo.

Speaks the client's framing: every body travels after a 2-byte little-endian length, in both
directions. Each body a client sends is a command: a word, optionally a space and its argument.

  echo <bytes>           the bytes come back as one frame
  broadcast <bytes>      the bytes go to every connected client as one frame
  raw <bytes>            the bytes are written as they stand, in one write (build any stream)
  split <bytes>          the bytes are written one at a time, each in a segment of its own
  zero                   a frame of length 0
  negative               a header whose length reads negative (FF FF)
  big                    a frame with a 32767-byte body (byte i is i % 251)
  closemid               a header announcing 10 bytes, 4 of them, then the connection closes
  silent                 from now on this client is neither read nor answered
  flood <count> <size>   count frames of size bytes (size >= 4: a little-endian sequence
                         number, then byte i is i % 251)
  close                  the server closes this connection
  reset                  the server resets this connection (an RST, not an end of stream)

Started with --flood COUNT --size SIZE it floods every client as soon as it connects.
It prints "PORT <n>" (and "PORT6 <n>" with --ipv6) once it listens, listens on loopback only,
and exits on its own after --lifetime seconds or as soon as its standard input closes.

With --control PORT it writes those lines to a connection of its own to 127.0.0.1:PORT instead,
and exits as soon as that connection closes: for a starter that cannot hand it pipes or wait for
it (a Windows test under Wine starts it as a host program, with no handle to it).
"""
import argparse
import asyncio
import os
import socket
import struct
import sys
import threading

clients = set()


def frame(body: bytes) -> bytes:
    return struct.pack("<H", len(body) & 0xFFFF) + body


def pattern(size: int) -> bytes:
    return bytes(i % 251 for i in range(size))


def flood_chunks(count: int, size: int):
    """Frames in chunks of one write each (at most 4096 frames, about 256 KiB); bodies of 4 bytes
    or more carry their number."""
    template = frame(pattern(size))
    per_chunk = max(1, min(4096, (256 * 1024) // len(template)))
    if size < 4:
        chunk = template * per_chunk
        sent = 0
        while sent < count:
            n = min(per_chunk, count - sent)
            yield chunk if n == per_chunk else template * n
            sent += n
        return
    step = len(template)
    sent = 0
    while sent < count:
        n = min(per_chunk, count - sent)
        buf = bytearray(template * n)
        for i in range(n):
            struct.pack_into("<I", buf, i * step + 2, sent + i)
        yield bytes(buf)
        sent += n


async def flood(writer, count: int, size: int):
    for chunk in flood_chunks(count, size):
        writer.write(chunk)
        await writer.drain()


async def handle(reader, writer, args):
    clients.add(writer)
    try:
        if args.flood:
            await flood(writer, args.flood, args.size)
        while True:
            head = await reader.readexactly(2)
            (length,) = struct.unpack("<h", head)
            if length < 0:
                break
            body = await reader.readexactly(length) if length else b""
            word, _, arg = body.partition(b" ")
            if word == b"echo":
                writer.write(frame(arg))
            elif word == b"broadcast":
                for w in list(clients):
                    w.write(frame(arg))
            elif word == b"raw":
                writer.write(arg)
            elif word == b"split":
                for i in range(len(arg)):
                    writer.write(arg[i:i + 1])
                    await writer.drain()
                    await asyncio.sleep(0.005)
            elif word == b"zero":
                writer.write(b"\x00\x00")
            elif word == b"negative":
                writer.write(b"\xff\xff")
            elif word == b"big":
                writer.write(frame(pattern(32767)))
            elif word == b"closemid":
                writer.write(b"\x0a\x00" + pattern(4))
                await writer.drain()
                break
            elif word == b"silent":
                await asyncio.Event().wait()
            elif word == b"flood":
                count, size = (int(x) for x in arg.split())
                await flood(writer, count, size)
            elif word == b"close":
                break
            elif word == b"reset":
                sock = writer.get_extra_info("socket")
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                writer.transport.abort()
                return
            else:
                print(f"unknown command {word!r}", file=sys.stderr, flush=True)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        clients.discard(writer)
        writer.close()


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--ipv6", action="store_true", help="also listen on ::1")
    p.add_argument("--lifetime", type=float, default=120.0)
    p.add_argument("--flood", type=int, default=0)
    p.add_argument("--size", type=int, default=20)
    p.add_argument("--control", type=int, default=0)
    args = p.parse_args()

    control = socket.create_connection(("127.0.0.1", args.control)) if args.control else None

    def say(line: str):
        if control:
            control.sendall((line + "\n").encode())
        else:
            print(line, flush=True)

    serve = lambda r, w: handle(r, w, args)
    server = await asyncio.start_server(serve, "127.0.0.1", args.port)
    say(f"PORT {server.sockets[0].getsockname()[1]}")
    servers = [server]
    if args.ipv6:
        try:
            server6 = await asyncio.start_server(serve, "::1", 0)
            say(f"PORT6 {server6.sockets[0].getsockname()[1]}")
            servers.append(server6)
        except OSError as e:
            say(f"PORT6 0 {e}")
    say("READY")

    # Whoever started us going away closes our standard input (or the control connection):
    # then we go too.
    def watch_starter():
        try:
            if control:
                while control.recv(4096):
                    pass
            else:
                while sys.stdin.buffer.read(4096):
                    pass
        finally:
            os._exit(0)

    threading.Thread(target=watch_starter, daemon=True).start()
    await asyncio.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    asyncio.run(main())
