#!/usr/bin/env bash
# The main job: the sample game on the Android road, headless. The first run extracts the
# packaged files into the data directory; a later run finds them in place.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
data="$top/out/demo-data"
mkdir -p "$data"
python3 "$top/tools/pack_game.py" "$top/game" "$top/$build/game"
if [ -d "$data/1_0_0/gamelua" ]; then
    echo "demo: files already in place in $data (rm -rf out/demo-data for a first run)"
fi
"$top/$build/app/ambrel" --headless --platform android --apk "$top/$build/game/ambrel-sample.apk" \
    --data-dir "$data" --seconds 5 "$top/game"
