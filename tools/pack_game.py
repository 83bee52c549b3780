#!/usr/bin/env python3
"""Packs the sample package for a run: lua.zip from its scripts, and an application package
(a zip holding assets/...) as a phone would install it.

usage: pack_game.py GAME_DIR OUT_DIR
       pack_game.py --manifest GAME_DIR   (rewrite GAME_DIR/assets/files.txt)
       pack_game.py --update GAME_DIR OUT_DIR
                                          (the hot update of GAME_DIR/update: its files,
                                          and the signed manifest release.json)
"""
import argparse
import hashlib
import json
import os
import pathlib
import shutil
import sys
import tempfile
import zipfile


def manifest(assets: pathlib.Path) -> str:
    """files.txt: one line per packaged file to copy, path|md5|size."""
    files = sorted(p for p in (assets / "lua").rglob("*") if p.is_file())
    files.append(assets / "loading1.jpg")
    return "".join(f"{p.relative_to(assets).as_posix()}|{hashlib.md5(p.read_bytes()).hexdigest()}"
                   f"|{p.stat().st_size}\n" for p in files)


def pack(game: pathlib.Path, out: pathlib.Path) -> None:
    assets = game / "assets"
    out.mkdir(parents=True, exist_ok=True)
    scripts = out / "lua.zip"
    with zipfile.ZipFile(scripts, "w", zipfile.ZIP_DEFLATED) as z:
        for folder in ("gamelua", "lua"):
            z.write(assets / folder, folder + "/")
            for p in sorted((assets / folder).rglob("*")):
                name = p.relative_to(assets).as_posix()
                z.write(p, name + "/" if p.is_dir() else name)
    apk = out / "ambrel-sample.apk"
    with zipfile.ZipFile(apk, "w", zipfile.ZIP_DEFLATED) as z:
        for p in sorted(assets.rglob("*")):
            if p.is_file() and p.name != "files.txt":
                z.write(p, "assets/" + p.relative_to(assets).as_posix())
        z.writestr("assets/files.txt", manifest(assets))
        z.write(scripts, "assets/lua.zip")


# The signing key of the sample's update: AMBREL_RELEASE_KEY and AMBREL_RELEASE_KEY_ID name
# another. The default is the demo's own pair, whose public half the sample package trusts; it
# signs nothing else. A real game makes its own with release.py keygen and keeps it away from
# the repository.
DEMO_KEY = pathlib.Path(os.environ.get("AMBREL_RELEASE_KEY") or
                        pathlib.Path(__file__).parent / "demo" / "demo-release-key.pem")
DEMO_KEY_ID = os.environ.get("AMBREL_RELEASE_KEY_ID") or "demo-2027"


def pack_update(game: pathlib.Path, out: pathlib.Path) -> None:
    """The hot update of GAME_DIR/update: every folder there is part of one release (their
    files merged), signed with the demo's key, as release.py builds it."""
    sys.path.insert(0, str(pathlib.Path(__file__).parent))
    import release  # needs python3-cryptography, which only this road does

    update = game / "update"
    version = (update / "version").read_text().strip()
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        merged = pathlib.Path(tmp)
        for folder in sorted(p for p in update.iterdir() if p.is_dir()):
            shutil.copytree(folder, merged, dirs_exist_ok=True)
        release.build(argparse.Namespace(release_dir=str(merged), out_dir=str(out),
                                         version=version, key=str(DEMO_KEY),
                                         key_id=DEMO_KEY_ID, min_shell=None))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--manifest":
        # Rewrites the package's own files.txt (for runs of the package folder itself).
        assets = pathlib.Path(sys.argv[2]) / "assets"
        (assets / "files.txt").write_text(manifest(assets))
    elif len(sys.argv) == 4 and sys.argv[1] == "--update":
        pack_update(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
    elif len(sys.argv) == 3:
        pack(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
    else:
        sys.exit(__doc__)
