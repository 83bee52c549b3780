#!/bin/sh
# The sample game's own tests with a game server for its link: starts the test peer on a port
# the OS picks, names it in the data directory as the sample expects, runs the tests.
#   run_game_tests.sh OUT-DIR PEER PLAYER PLAYER-ARGS...
set -e
out=$1 peer=$2
shift 2
rm -rf "$out" && mkdir -p "$out/data"
# The peer ends when its standard input closes: this shell holds the pipe's other end.
mkfifo "$out/hold"
python3 "$peer" --lifetime 120 < "$out/hold" > "$out/server.txt" &
exec 3> "$out/hold"
for _ in $(seq 100); do
    grep -q '^PORT ' "$out/server.txt" 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' "$out/server.txt" | head -1)
[ -n "$port" ] || { echo "the game server did not start" >&2; exit 1; }
echo "127.0.0.1 $port" > "$out/data/demo-server.txt"
"$@" --data-dir "$out/data"
