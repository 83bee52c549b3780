#!/usr/bin/env bash
# Installs what a cross target needs: tools/cross-packages-<target>.txt.
#   tools/cross-deps.sh arm64
# A target whose packages carry an architecture suffix gets that architecture added to dpkg.
# Nothing already installed is removed (--no-remove): a cross library that could only come in
# by replacing a native one is a failure to report, not a trade to make silently.
# Quiet and quick when everything is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=${1:?usage: cross-deps.sh TARGET}
list="$here/cross-packages-$target.txt"
[ -f "$list" ] || { echo "no package list for target '$target' ($list)" >&2; exit 2; }
mapfile -t want < <(grep -vE '^\s*(#|$)' "$list")
missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing for $target: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
for arch in $(printf '%s\n' "${want[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
done
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
