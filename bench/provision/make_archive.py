#!/usr/bin/env python3
"""Writes the archive of the unpacking benchmark: 2,000 small script-like files in 40 folders
and 5 large files, all deflated, as a game's script archive is.

usage: make_archive.py ZIP
"""
import random
import sys
import zipfile

WORDS = ("local function self end return if then else elseif for in pairs ipairs nil true "
         "false table insert string format GameScene LoadingView config value count index "
         "player item skill level 0 1 2 10 100 = == ~= ( ) { } , . :").split()


def text(rng, size):
    out, n = [], 0
    while n < size:
        w = rng.choice(WORDS)
        out.append(w)
        n += len(w) + 1
    return " ".join(out)[:size].encode()


def main(path):
    rng = random.Random(20240601)
    pool = text(rng, 1 << 20)

    def piece(size):
        at = rng.randrange(len(pool) - size)
        return pool[at:at + size]

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(2000):
            z.writestr("lua/mod%02d/file%04d.lua" % (i % 40, i), piece(rng.randint(200, 6000)))
        for i in range(5):
            # Half text, half noise: compresses about as well as packed resources do.
            body = b"".join(piece(64 << 10) for _ in range(64)) + rng.randbytes(4 << 20)
            z.writestr("res/big%d.bin" % i, body)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
