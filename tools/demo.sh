#!/usr/bin/env bash
# The main job: the sample game on the Android road, headless. The first run extracts the
# packaged files into the data directory; a later run finds them in place.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
data="$top/out/demo-data"
mkdir -p "$data"
python3 "$top/tools/pack_game.py" "$top/game" "$top/$build/game"
# A local game server for the sample's link: it echoes what the game sends.
server_out="$data/frame-server.out"
python3 "$top/tests/net/peer/frame_server.py" --lifetime 30 < <(sleep 30) > "$server_out" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$server_out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' "$server_out" | head -1)
echo "127.0.0.1 ${port:-0}" > "$data/demo-server.txt"
echo "demo: game server on 127.0.0.1:${port:-?}"
if [ -d "$data/1_0_0/gamelua" ]; then
    echo "demo: files already in place in $data (rm -rf out/demo-data for a first run)"
fi
"$top/$build/app/ambrel" --headless --platform android --apk "$top/$build/game/ambrel-sample.apk" \
    --data-dir "$data" --seconds 5 "$top/game"
