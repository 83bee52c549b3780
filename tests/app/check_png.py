#!/usr/bin/env python3
"""Checks pixels of a PNG (8-bit RGB or RGBA, not interlaced) against expected colours.

usage: check_png.py FILE WIDTH HEIGHT TOLERANCE X,Y=#rrggbb ...
Points are fractions of the size (0.5,0.5 is the middle) so one check serves any --size.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB(A) without interlacing is read here")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    path, want_w, want_h, tol = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    w, h, ch, rows = read_png(path)
    if (w, h) != (want_w, want_h):
        raise SystemExit(f"{path}: {w}x{h}, expected {want_w}x{want_h}")
    bad = 0
    for probe in sys.argv[5:]:
        at, colour = probe.split("=")
        fx, fy = (float(v) for v in at.split(","))
        x, y = min(w - 1, int(fx * w)), min(h - 1, int(fy * h))
        want = bytes.fromhex(colour.lstrip("#"))
        got = bytes(rows[y][x * ch:x * ch + 3])
        if any(abs(g - e) > tol for g, e in zip(got, want)):
            print(f"{path}: pixel ({x}, {y}) is #{got.hex()}, expected #{want.hex()} +-{tol}")
            bad += 1
    if bad:
        sys.exit(1)
    print(f"{path}: {len(sys.argv) - 5} pixels as expected")


main()
