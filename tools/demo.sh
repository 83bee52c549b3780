#!/usr/bin/env bash
# The main job: the player runs the sample package headless for a few seconds.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
data="$top/out/demo-data"
mkdir -p "$data"
echo "demo: data directory $data"
"$top/$build/app/ambrel" --headless --data-dir "$data" --seconds 3.5 "$top/game"
