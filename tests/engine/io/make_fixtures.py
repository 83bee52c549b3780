#!/usr/bin/env python3
"""Makes the archives and pictures of the I/O tests in OUTDIR.

Archives come from Python's zipfile (and are damaged by hand where a test needs it); the
Info-ZIP archive and the JPEG are made by the test itself with `zip` and `cjpeg`, from the tree
and the PPM written here.
"""
import os
import struct
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


DEFLATED_TEXT = ("正在解包文件 line of a script that compresses well\n" * 400).encode()
STORED_BYTES = bytes(range(256)) * 20

# --- a sound archive with every kind of entry --------------------------------------------
with zipfile.ZipFile(path("mixed.zip"), "w") as z:
    z.writestr(zipfile.ZipInfo("stored.bin"), STORED_BYTES, compress_type=zipfile.ZIP_STORED)
    z.writestr("deflated.txt", DEFLATED_TEXT, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("dir/"), b"")
    z.writestr("dir/sub/deep.txt", b"two folders down\n", compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("empty.txt", b"")
    z.writestr("文字/名前.txt", "名前\n".encode(), compress_type=zipfile.ZIP_DEFLATED)


def patch(src, dst, fn):
    data = bytearray(open(path(src), "rb").read())
    fn(data)
    open(path(dst), "wb").write(bytes(data))


def local_header(data, name):
    """Offset of the local header of `name` and of its data."""
    at = 0
    while True:
        at = data.index(b"PK\x03\x04", at)
        n, m = struct.unpack_from("<HH", data, at + 26)
        if data[at + 30:at + 30 + n] == name.encode():
            return at, at + 30 + n + m
        at += 4


def central_header(data, name):
    at = 0
    while True:
        at = data.index(b"PK\x01\x02", at)
        n = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + n] == name.encode():
            return at
        at += 4


# One single-entry archive per kind of damage, so that each test sees just its own.
with zipfile.ZipFile(path("one_stored.zip"), "w") as z:
    z.writestr("first.txt", b"intact entry before the damaged one\n", compress_type=zipfile.ZIP_STORED)
    z.writestr("data.bin", STORED_BYTES, compress_type=zipfile.ZIP_STORED)
with zipfile.ZipFile(path("one_deflated.zip"), "w") as z:
    z.writestr("data.txt", DEFLATED_TEXT, compress_type=zipfile.ZIP_DEFLATED)


def flip_stored_byte(d):
    _, start = local_header(d, "data.bin")
    d[start + 1000] ^= 0xFF


def break_deflate_stream(d):
    _, start = local_header(d, "data.txt")
    for i in range(40, 60):
        d[start + i] ^= 0x5A


def cut_deflate_stream(d):
    # Declare a compressed size of half the real one in both headers: the inflater runs out of
    # input before the stream ends, as with data cut off in transit.
    lh, _ = local_header(d, "data.txt")
    ch = central_header(d, "data.txt")
    size = struct.unpack_from("<I", d, lh + 18)[0]
    struct.pack_into("<I", d, lh + 18, size // 2)
    struct.pack_into("<I", d, ch + 20, size // 2)


def unknown_method(d):
    lh, _ = local_header(d, "data.txt")
    ch = central_header(d, "data.txt")
    struct.pack_into("<H", d, lh + 8, 6)  # "imploded": no reader here knows it
    struct.pack_into("<H", d, ch + 10, 6)


patch("one_stored.zip", "bad_crc.zip", flip_stored_byte)
patch("one_deflated.zip", "bad_deflate.zip", break_deflate_stream)
patch("one_deflated.zip", "cut_deflate.zip", cut_deflate_stream)
patch("one_deflated.zip", "unknown_method.zip", unknown_method)

whole = open(path("mixed.zip"), "rb").read()
open(path("truncated.zip"), "wb").write(whole[: len(whole) // 2])
open(path("not_a_zip.zip"), "wb").write(b"plain text, not an archive\n" * 10)
open(path("empty.zip"), "wb").write(b"")


# --- pictures ----------------------------------------------------------------------------
def png(w, h, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


open(path("picture.png"), "wb").write(png(3, 2, lambda x, y: (x * 100, y * 200, 50, 255)))
with open(path("picture.ppm"), "wb") as f:  # cjpeg makes loading1.jpg from it
    f.write(b"P6 16 8 255\n" + bytes([200, 30, 30]) * 16 * 8)

# --- a tree for Info-ZIP and for the application package -----------------------------------
tree = path("tree")
os.makedirs(os.path.join(tree, "lua", "sub"), exist_ok=True)
os.makedirs(os.path.join(tree, "empty_dir"), exist_ok=True)
open(os.path.join(tree, "lua", "main.lua"), "wb").write(DEFLATED_TEXT)
open(os.path.join(tree, "lua", "sub", "raw.bin"), "wb").write(STORED_BYTES)
open(os.path.join(tree, "lua", "empty.lua"), "wb").write(b"")
open(os.path.join(tree, "说明.txt"), "wb").write("正在解包文件\n".encode())
