#!/bin/sh
# The sample game's own tests against the demo's game server: starts it on a port the OS
# picks, names it in the data directory's server list as the sample expects, runs the tests.
#   run_game_tests.sh OUT-DIR SERVER PLAYER PLAYER-ARGS...
# A cross-built player runs under the emulator in AMBREL_TARGET_RUN (words, unquoted on purpose).
set -e
out=$1 server=$2
shift 2
rm -rf "$out" && mkdir -p "$out/data"
# The server ends when its standard input closes: this shell holds the pipe's other end.
mkfifo "$out/hold"
python3 "$server" --lifetime 120 < "$out/hold" > "$out/server.txt" 2>&1 &
exec 3> "$out/hold"
for _ in $(seq 100); do
    grep -q '^PORT ' "$out/server.txt" 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' "$out/server.txt" | head -1)
[ -n "$port" ] || { echo "the game server did not start" >&2; cat "$out/server.txt" >&2; exit 1; }
printf '{"game": {"name": "晨曦之城", "ip": "127.0.0.1", "port": %s}}\n' "$port" \
    > "$out/data/serverlist.json"
$AMBREL_TARGET_RUN "$@" --data-dir "$out/data"
