#!/bin/sh
# Runs the player in a fresh folder and checks its --screenshot.
#   run_player.sh OUT-DIR "WIDTH HEIGHT TOLERANCE POINT=#rrggbb..." PLAYER ARGS...
# An empty check runs the player only. Relative paths in ARGS are inside OUT-DIR. A cross-built
# player runs under the emulator in AMBREL_TARGET_RUN (words, unquoted on purpose).
set -e
out=$1 check=$2
shift 2
rm -rf "$out" && mkdir -p "$out" && cd "$out"
player=$1
shift
if [ -n "$check" ]; then
    $AMBREL_TARGET_RUN "$player" --data-dir data --screenshot shot.png "$@"
    ls film/* 2>/dev/null || true
    python3 "$(dirname "$0")/check_png.py" shot.png $check
else
    $AMBREL_TARGET_RUN "$player" --data-dir data "$@"
fi
