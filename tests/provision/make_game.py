#!/usr/bin/env python3
"""Makes the small game of the extraction tests.

usage:
  make_game.py package DIR [--zip]   the packaged files in DIR (and DIR/lua.zip with --zip)
  make_game.py damaged ZIP           a game archive whose later entry has a bad CRC
  make_game.py hostile ZIP ABSPATH   a game archive with entries that point outside the folder
  make_game.py apk DIR APK           an application package: DIR's files under assets/
  make_game.py many ZIP N [DAMAGED] [REPEATED] [HUGE]
                                     N files lua/dNN/fNNNN.lua holding their own names (a few
                                     large), entry DAMAGED with a bad CRC, the name of entry
                                     REPEATED stored again last with other bytes, entry HUGE
                                     of 18 MB: too large to be held whole

Every start-up script exports a tag, and Game.lua's Start keeps what it saw for the test to
read through Report(): the scene object, the frame and time, the frame rate and sleep setting
of that moment, and the tags of every script it loaded.
"""
import os
import pathlib
import struct
import sys
import zipfile

SCRIPTS = {
    "gamelua/Game.lua": """\
local config = require "GameConfig"
local scene = require "GameScene"
local view = require "LoadingView"
local names = require "game.names"
local more = require "game.deep.more"

local seen

function Start(driver)
    seen = {driver.name, engine.Time.frameCount, engine.Time.time,
            engine.Application.targetFrameRate, testSleepTimeout(),
            table.concat({config.tag, scene.tag, view.tag, names.tag, more.tag}, ",")}
end

function Report()
    if not seen then return false end
    return true, unpack(seen)
end
""",
    "gamelua/GameScene.lua": 'return {tag = "scene"}\n',
    "gamelua/GameConfig.lua": 'return {tag = "config"}\n',
    "gamelua/LoadingView.lua": 'return {tag = "view"}\n',
    "lua/game/names.lua": 'return {tag = "names"}\n',
    "lua/game/deep/more.lua": 'return {tag = "more"}\n',
}

# Only the manifest lists res/extra.txt; only the archive holds lua/fromzip.lua. Line ends of
# every kind, a blank line and a line with an empty path are part of the format's reality.
MANIFEST = (b"lua/game/names.lua|5d41402abc4b2a76b9719d911017c592|23\r\n"
            b"\r\n"
            b"lua/game/deep/more.lua|7d793037a0760186574b0282f2f435e7\r"
            b"res/extra.txt\n"
            b"|no path here\n")
EXTRA = b"packaged extra file\n"


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def game_archive(path, damaged=False, hostile_abs=None):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("gamelua/"), b"")
        for name in ("gamelua/Game.lua", "gamelua/GameConfig.lua", "gamelua/LoadingView.lua",
                     "gamelua/GameScene.lua", "lua/game/names.lua", "lua/game/deep/more.lua"):
            z.writestr(name, SCRIPTS[name].encode())
        z.writestr(zipfile.ZipInfo("lua/empty/"), b"")
        if damaged:
            z.writestr(zipfile.ZipInfo("lua/broken.lua"), b"-- damaged\n" * 800,
                       compress_type=zipfile.ZIP_STORED)
            z.writestr("lua/after.lua", b"return 2\n")
        if hostile_abs:
            for name in ("../escaped1.txt", "lua/../../escaped2.txt", hostile_abs,
                         "..\\escaped3.txt", "lua\\..\\..\\escaped4.txt", "C:/escaped5.txt",
                         "c:escaped6.txt"):
                z.writestr(zipfile.ZipInfo(name), b"must not be written\n")
        z.writestr("lua/fromzip.lua", b"return 1\n")
    if damaged:
        data = bytearray(path.read_bytes())
        at = 0
        while True:
            at = data.index(b"PK\x03\x04", at)
            n, m = struct.unpack_from("<HH", data, at + 26)
            if data[at + 30:at + 30 + n] == b"lua/broken.lua":
                break
            at += 4
        data[at + 30 + n + m + 4000] ^= 0xFF  # inside the stored bytes: only the CRC notices
        path.write_bytes(bytes(data))


def many_name(i):
    return "lua/d%02d/f%04d.lua" % (i % 10, i)


def many_body(i, huge=-1):
    # Every 40th file is larger than a block of the streamed ones.
    lines = 1000000 if i == huge else 30000 if i % 40 == 7 else 20
    return (many_name(i) + "\n").encode() * lines


def many(path, count, damaged=-1, repeated=-1, huge=-1):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            info = zipfile.ZipInfo(many_name(i))
            info.compress_type = zipfile.ZIP_STORED if i == damaged else zipfile.ZIP_DEFLATED
            z.writestr(info, many_body(i, huge))
        if repeated >= 0:
            z.writestr(many_name(repeated), b"the later entry\n")
    if damaged >= 0:
        data = bytearray(path.read_bytes())
        name = many_name(damaged).encode()
        at = 0
        while True:
            at = data.index(b"PK\x03\x04", at)
            n, m = struct.unpack_from("<HH", data, at + 26)
            if data[at + 30:at + 30 + n] == name:
                break
            at += 4
        data[at + 30 + n + m + 100] ^= 0xFF  # inside the stored bytes: only the CRC notices
        path.write_bytes(bytes(data))


def package(root, with_zip):
    for name, text in SCRIPTS.items():
        write(root / name, text.encode())
    write(root / "files.txt", MANIFEST)
    write(root / "res/extra.txt", EXTRA)
    if with_zip:
        game_archive(root / "lua.zip")


def apk(src, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for p in sorted(src.rglob("*")):
            if p.is_file():
                z.write(p, "assets/" + p.relative_to(src).as_posix())


def main(argv):
    if len(argv) >= 2 and argv[0] == "package":
        package(pathlib.Path(argv[1]), "--zip" in argv[2:])
    elif len(argv) == 2 and argv[0] == "damaged":
        game_archive(pathlib.Path(argv[1]), damaged=True)
    elif len(argv) == 3 and argv[0] == "hostile":
        game_archive(pathlib.Path(argv[1]), hostile_abs=argv[2])
    elif 3 <= len(argv) <= 6 and argv[0] == "many":
        rest = [int(a) for a in argv[2:]] + [-1, -1, -1]
        many(pathlib.Path(argv[1]), *rest[:4])
    elif len(argv) == 3 and argv[0] == "apk":
        apk(pathlib.Path(argv[1]), pathlib.Path(argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    os.umask(0o022)
    main(sys.argv[1:])
