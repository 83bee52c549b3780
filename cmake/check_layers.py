#!/usr/bin/env python3
"""Fails when a source file includes from a layer above its own (see cmake/layers.txt).

Usage: check_layers.py ROOT [--table FILE]

Only quoted includes are looked at: every project include is written from the repository root
("engine/core/engine.h"), and one that is not found there is read relative to its file.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inl", ".ipp", ".mm")
LAYERED_TREES = ("engine", "src", "app")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(path):
    """Returns {library folder: layer index} and the libraries in table order."""
    rank, order = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            layer = len(set(rank.values()))
            for lib in line.split():
                lib = lib.strip("/")
                if lib in rank:
                    raise ValueError(f"{path}: {lib} is listed twice")
                rank[lib] = layer
                order.append(lib)
    return rank, order


def library_of(folder, rank):
    """The library a folder (relative, with slashes) belongs to, or None."""
    best = None
    for lib in rank:
        if folder == lib or folder.startswith(lib + "/"):
            if best is None or len(lib) > len(best):
                best = lib
    return best


def sources(root):
    for tree in LAYERED_TREES:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, tree)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def included_path(root, file, target):
    """The included file relative to the root, resolving a name relative to the includer."""
    if os.path.exists(os.path.join(root, target)):
        return os.path.normpath(target).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(os.path.dirname(file), target)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return os.path.normpath(target).replace(os.sep, "/")


def check(root, rank):
    """Returns the list of problems, each a line of text."""
    problems = []
    for file in sources(root):
        own = library_of(os.path.dirname(file), rank)
        if own is None:
            problems.append(f"{file}: its folder is in no layer of the table")
            continue
        with open(os.path.join(root, file), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = included_path(root, file, m.group(1))
                where = f"{file}:{number}: includes {m.group(1)}"
                top = target.split("/", 1)[0]
                if top not in LAYERED_TREES:
                    if top in ("tests", "bench", "fuzz", "game", "tools"):
                        problems.append(f"{where}, which is not part of a library")
                    continue  # a third-party header found through the include path
                lib = library_of(os.path.dirname(target), rank)
                if lib is None:
                    problems.append(f"{where}, whose folder is in no layer of the table")
                elif lib == own:
                    continue
                elif own.startswith("engine/") and lib.startswith("src/"):
                    problems.append(f"{where}: engine/ never includes src/")
                elif rank[lib] == rank[own]:
                    problems.append(f"{where}: {lib} is a peer of {own}")
                elif rank[lib] > rank[own]:
                    problems.append(f"{where}: {lib} is a layer above {own}")
    return problems


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--table", default=os.path.join(here, "layers.txt"))
    args = parser.parse_args(argv)
    rank, _ = read_table(args.table)
    problems = check(args.root, rank)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layer order of {args.table}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
