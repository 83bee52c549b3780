#!/usr/bin/env python3
"""Makes hot-update releases: a signing key, and a signed manifest over a release folder.

  release.py keygen KEY_FILE         a new Ed25519 key pair; the private key goes to KEY_FILE
                                     (readable by its owner only), the public key (base64, for
                                     the package's list of trusted keys) to standard output
  release.py pubkey KEY_FILE         the public key of KEY_FILE again
  release.py build RELEASE_DIR OUT_DIR --version V --key KEY_FILE --key-id ID [--min-shell S]
                                     copies the files of RELEASE_DIR into OUT_DIR and writes
                                     OUT_DIR/release.json (the signed manifest the game checks)
                                     and OUT_DIR/manifest.json (the same manifest, readable)

Serve OUT_DIR as it is; the game is given the URL of release.json and finds the files beside
it. Keep KEY_FILE off the update server and out of the package: whoever holds it can publish.
"""
import argparse
import base64
import hashlib
import json
import os
import pathlib
import re
import shutil
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

VERSION = re.compile(r"^\d{1,9}(\.\d{1,9}){0,7}$")


def load_key(path: pathlib.Path) -> Ed25519PrivateKey:
    key = serialization.load_pem_private_key(path.read_bytes(), password=None)
    if not isinstance(key, Ed25519PrivateKey):
        sys.exit(f"release: {path} is not an Ed25519 private key")
    return key


def public_text(key: Ed25519PrivateKey) -> str:
    raw = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    return base64.b64encode(raw).decode()


def keygen(path: pathlib.Path) -> None:
    if path.exists():
        sys.exit(f"release: {path} exists; a key is not overwritten")
    key = Ed25519PrivateKey.generate()
    pem = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                            serialization.NoEncryption())
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(pem)
    print(public_text(key))


def release_files(folder: pathlib.Path):
    """The regular files of the folder in name order, by their relative paths; anything that
    could point elsewhere or not land as named on a phone is refused."""
    files = []
    for p in sorted(folder.rglob("*")):
        rel = p.relative_to(folder).as_posix()
        if p.is_symlink():
            sys.exit(f"release: {rel} is a symbolic link; a release holds plain files")
        if p.is_dir():
            continue
        if not p.is_file():
            sys.exit(f"release: {rel} is not a regular file")
        if "\\" in rel or any(part in ("", ".", "..") for part in rel.split("/")):
            sys.exit(f"release: {rel} is not a name the game accepts")
        files.append((rel, p))
    return files


def build(args) -> None:
    if not VERSION.match(args.version):
        sys.exit(f"release: version {args.version!r} is not dotted numbers")
    if args.min_shell and not VERSION.match(args.min_shell):
        sys.exit(f"release: shell version {args.min_shell!r} is not dotted numbers")
    key = load_key(pathlib.Path(args.key))
    src, out = pathlib.Path(args.release_dir), pathlib.Path(args.out_dir)
    entries = []
    for rel, p in release_files(src):
        data = p.read_bytes()
        entries.append({"path": rel, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
        (out / rel).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(p, out / rel)
    manifest = {"version": args.version, "files": entries}
    if args.min_shell:
        manifest["minShell"] = args.min_shell
    text = json.dumps(manifest, ensure_ascii=False, separators=(",", ":"))
    signature = base64.b64encode(key.sign(text.encode())).decode()
    envelope = {"key": args.key_id, "signature": signature, "manifest": text}
    (out / "release.json").write_text(json.dumps(envelope, ensure_ascii=False) + "\n",
                                      encoding="utf-8")
    (out / "manifest.json").write_text(json.dumps(manifest, ensure_ascii=False, indent=1) + "\n",
                                       encoding="utf-8")
    total = sum(e["size"] for e in entries)
    print(f"release {args.version}: {len(entries)} files, {total} bytes, signed with key "
          f"{args.key_id} -> {out / 'release.json'}")


def main() -> None:
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    k = sub.add_parser("keygen")
    k.add_argument("key_file")
    u = sub.add_parser("pubkey")
    u.add_argument("key_file")
    b = sub.add_parser("build")
    b.add_argument("release_dir")
    b.add_argument("out_dir")
    b.add_argument("--version", required=True)
    b.add_argument("--key", required=True)
    b.add_argument("--key-id", required=True)
    b.add_argument("--min-shell")
    args = p.parse_args()
    if args.command == "keygen":
        keygen(pathlib.Path(args.key_file))
    elif args.command == "pubkey":
        print(public_text(load_key(pathlib.Path(args.key_file))))
    else:
        build(args)


if __name__ == "__main__":
    main()
