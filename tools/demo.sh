#!/usr/bin/env bash
# The main job: the sample game on the Android road against its own local servers, driven
# through its screens by the scripted session tools/demo/session/session_test.lua, which the
# player runs as it runs the game's own tests. A window when a display exists, offscreen
# otherwise. Leaves a numbered strip of screenshots and says where they, the
# data directory and the logs are.
#
# usage: tools/demo.sh [BUILD] [--out DIR] [--data DIR] [--size WxH] [--headless] [--update DIR]
#                      [--profile] [--stats]
#   BUILD         the build folder (default build)
#   --out DIR     the screenshots and the run's log (default out/demo)
#   --data DIR    the writable data directory, kept from run to run (default out/demo-data)
#   --update DIR  serve this folder as the hot update (default: game/update, packed afresh)
#   --profile     also record the session's frame trace and Lua profile into the --out folder
#                 (trace.json, lua.folded, lua.folded.svg; docs/profiling.md)
#   --stats       draw the statistics overlay over the game in every shot
# A cross-built player runs under the emulator in AMBREL_TARGET_RUN (words, unquoted on purpose).
# The first run extracts the package, takes the hot update and restarts on it; a later run
# finds the files already in place and the resources up to date. rm -rf out/demo-data starts
# over.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=build out="$top/out/demo" data="$top/out/demo-data" size=1280x720 view=() update= profile=0
stats=0
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=$(realpath -m "$2"); shift 2 ;;
        --data) data=$(realpath -m "$2"); shift 2 ;;
        --size) size=$2; shift 2 ;;
        --headless) view=(--headless); shift ;;
        --profile) profile=1; shift ;;
        --stats) stats=1; shift ;;
        --update) update=$(realpath -m "$2"); shift 2 ;;
        -*) echo "demo: unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
case "$build" in /*) ;; *) build="$top/$build" ;; esac
player="$build/app/ambrel"
[ -f "$player" ] || [ ! -f "$player.exe" ] || player=$player.exe  # a Windows build
[ -x "$player" ] || { echo "demo: no player at $player (make build first)" >&2; exit 1; }

mkdir -p "$data"
rm -rf "$out" && mkdir -p "$out"
python3 "$top/tools/pack_game.py" "$top/game" "$build/game"
if [ -z "$update" ]; then
    update="$out/update-server"
    python3 "$top/tools/pack_game.py" --update "$top/game" "$update"
fi

# The servers read a pipe that only this script writes: when it ends, however it ends, they
# see the end of their input and go; else their lifetime ends them.
alive="$out/.alive"
mkfifo "$alive"
exec 9<>"$alive"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -f "$alive"; }
trap cleanup EXIT
python3 "$top/tools/demo/game_server.py" --lifetime 120 < "$alive" > "$out/game-server.log" 2>&1 &
pids+=($!)
python3 "$top/tools/demo/update_server.py" "$update" --lifetime 120 < "$alive" \
    > "$out/update-server.log" 2>&1 &
pids+=($!)
port_of() {  # the port a server's log reports, once it listens
    for _ in $(seq 100); do
        grep -q '^PORT ' "$1" 2>/dev/null && break
        sleep 0.05
    done
    sed -n 's/^PORT \([0-9]*\).*/\1/p' "$1" | head -1
}
game_port=$(port_of "$out/game-server.log")
update_port=$(port_of "$out/update-server.log")
[ -n "$game_port" ] && [ -n "$update_port" ] || { echo "demo: a server did not start" >&2; exit 1; }
cat > "$data/serverlist.json" <<EOF
{"update": "http://127.0.0.1:$update_port/",
 "game": {"name": "晨曦之城", "ip": "127.0.0.1", "port": $game_port}}
EOF
echo "demo: game server on 127.0.0.1:$game_port, hot-update server on http://127.0.0.1:$update_port/"
# The session runs as a test run does, offscreen unless it is told to open the window.
if [ ${#view[@]} -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    view=(--window)
fi
if [ -d "$data/1_0_0/gamelua" ]; then
    echo "demo: files already in place in $data"
fi

tools=()
if [ "$profile" = 1 ]; then
    tools=(--trace "$out/trace.json" --profile-lua "$out/lua.folded")
fi
[ "$stats" = 1 ] && tools+=(--stats)
set +e
${AMBREL_TARGET_RUN:-} "$player" "${view[@]}" "${tools[@]}" --size "$size" --platform android --apk "$build/game/ambrel-sample.apk" \
    --data-dir "$data" --fixed-dt 0.033333 --seconds 90 \
    --run-tests "$top/tools/demo/session" --verbose --shot-dir "$out" "$top/game" 9>&- \
    2>&1 | tee "$out/run.log"
status=${PIPESTATUS[0]}
set -e

echo
echo "demo: screenshots:"
ls "$out"/*.png 2>/dev/null | sed 's/^/  /'
echo "demo: data directory $data/1_0_0/"
echo "demo: log files in $data/Log/ (this run's console output: $out/run.log)"
exit $status
