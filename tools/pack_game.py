#!/usr/bin/env python3
"""Packs the sample package for a run: lua.zip from its scripts, and an application package
(a zip holding assets/...) as a phone would install it.

usage: pack_game.py GAME_DIR OUT_DIR
"""
import pathlib
import sys
import zipfile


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
            if p.is_file():
                z.write(p, "assets/" + p.relative_to(assets).as_posix())
        z.write(scripts, "assets/lua.zip")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pack(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
