#!/usr/bin/env python3
"""Writes an archive of the unpacking benchmark, deflated, the same bytes on every run:

  large   2,000 small script-like files in 40 folders and 5 large files of 8 MiB (40 of its
          48 MB): large sequential writes dominate
  script  shaped like a game's script archive: 2,000 Lua files in 40 folders, most of them a
          few kB, and 5 larger ones (configuration tables, about 2 MB each): 19-20 MB in all,
          where the cost of each file (create, write, close) dominates
  small   a tenth of the script shape: 200 Lua files of the same sizes in 40 folders (a small
          game's archive, or a hot update's)

usage: make_archive.py large|script|small ZIP
"""
import random
import sys
import zipfile

WORDS = ("local function self end return if then else elseif for in pairs ipairs nil true "
         "false table insert string format GameScene LoadingView config value count index "
         "player item skill level 0 1 2 10 100 = == ~= ( ) { } , . :").split()

# A fixed time stamp: zipfile stamps entries with the current time otherwise.
STAMP = (2024, 6, 1, 12, 0, 0)


def text(rng, size):
    out, n = [], 0
    while n < size:
        w = rng.choice(WORDS)
        out.append(w)
        n += len(w) + 1
    return " ".join(out)[:size].encode()


def add(z, name, data):
    info = zipfile.ZipInfo(name, date_time=STAMP)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    z.writestr(info, data)


def large(z, rng, piece):
    for i in range(2000):
        add(z, "lua/mod%02d/file%04d.lua" % (i % 40, i), piece(rng.randint(200, 6000)))
    for i in range(5):
        # Half text, half noise: compresses about as well as packed resources do.
        body = b"".join(piece(64 << 10) for _ in range(64)) + rng.randbytes(4 << 20)
        add(z, "res/big%d.bin" % i, body)


def script(z, rng, piece, files=2000, tables=5):
    for i in range(files):
        # Mostly small, a long tail: the median is about 3 kB.
        size = min(60000, max(120, int(rng.lognormvariate(8.0, 0.8))))
        add(z, "lua/mod%02d/file%04d.lua" % (i % 40, i), piece(size))
    for i in range(tables):
        add(z, "lua/config/table%d.lua" % i, b"".join(piece(32 << 10) for _ in range(69)))


def main(shape, path):
    rng = random.Random(20240601)
    pool = text(rng, 1 << 20)

    def piece(size):
        at = rng.randrange(len(pool) - size)
        return pool[at:at + size]

    with zipfile.ZipFile(path, "w") as z:
        if shape == "small":
            script(z, rng, piece, files=200, tables=0)
        else:
            {"large": large, "script": script}[shape](z, rng, piece)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("large", "script", "small"):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
