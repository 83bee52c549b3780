#!/usr/bin/env python3
"""Installs the player as it ships and checks what came out: the program stripped of its debug
information and symbol table, a GNU debug link naming the .debug file beside it together with
that file's CRC, the debug information and symbols in that file, a second install over the
first, and the stripped program still running the sample.

  check_release.py BUILD PREFIX OBJDUMP OBJCOPY FILE EXPECT -- COMMAND...

FILE is the program's file name; in COMMAND, {exe} stands for the installed program. EXPECT is
a text the command's output must hold.
"""
import os
import re
import shutil
import subprocess
import sys
import zlib


def fail(why):
    print("release check: " + why, file=sys.stderr)
    sys.exit(1)


def run(*cmd):
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    if p.returncode != 0:
        fail(" ".join(cmd) + " failed:\n" + p.stdout + p.stderr)
    return p.stdout


def sections(objdump, path):
    """Section name -> whether it has contents in the file."""
    out = run(objdump, "-h", path).splitlines()
    found = {}
    for i, line in enumerate(out):
        m = re.match(r"\s*\d+\s+(\S+)\s+[0-9a-f]+\s", line)
        if m:
            flags = out[i + 1] if i + 1 < len(out) else ""
            found[m.group(1)] = "CONTENTS" in flags
    return found


def main():
    args = sys.argv[1:]
    sep = args.index("--")
    build, prefix, objdump, objcopy, name, expect = args[:sep]
    command = args[sep + 1:]
    shutil.rmtree(prefix, ignore_errors=True)
    # Twice: the second install meets a stripped file and a debug file already there.
    for _ in range(2):
        run("cmake", "--install", build, "--prefix", prefix, "--component", "player")

    exe = os.path.join(prefix, "bin", name)
    debug = os.path.join(prefix, "bin", os.path.splitext(name)[0] + ".debug")
    if not os.path.isfile(debug):
        fail(debug + " is missing")

    shipped = sections(objdump, exe)
    left = sorted(s for s in shipped if s.startswith(".debug"))
    if left:
        fail("the shipped program still holds " + ", ".join(left))
    if "no symbols" not in run(objdump, "-t", exe):
        fail("the shipped program still holds a symbol table")
    if ".gnu_debuglink" not in shipped:
        fail("the shipped program has no debug link")

    link_file = os.path.join(prefix, "debuglink.bin")
    scratch = os.path.join(prefix, "scratch")
    run(objcopy, "--dump-section", ".gnu_debuglink=" + link_file, exe, scratch)
    with open(link_file, "rb") as f:
        link = f.read()
    os.remove(link_file)
    os.remove(scratch)
    linked_name = link.split(b"\0", 1)[0].decode()
    if linked_name != os.path.basename(debug):
        fail("the debug link names %r, not %r" % (linked_name, os.path.basename(debug)))
    with open(debug, "rb") as f:
        crc = zlib.crc32(f.read())
    if int.from_bytes(link[-4:], "little") != crc:
        fail("the debug link's CRC is not that of " + debug)

    kept = sections(objdump, debug)
    if not kept.get(".debug_info") or not kept.get(".debug_line"):
        fail(debug + " holds no debug information: " + ", ".join(sorted(kept)))
    if not re.search(r"\smain$", run(objdump, "-t", debug), re.M):
        fail(debug + " holds no symbol for main")

    command = [a.replace("{exe}", exe) for a in command]
    p = subprocess.run(command, capture_output=True, text=True, errors="replace")
    out = p.stdout + p.stderr
    if p.returncode != 0 or expect not in out:
        fail("the stripped program did not run as expected (exit %d):\n%s" % (p.returncode, out))
    print("shipped %s: %d bytes, %s: %d bytes"
          % (name, os.path.getsize(exe), os.path.basename(debug), os.path.getsize(debug)))


main()
