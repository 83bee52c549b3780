#!/usr/bin/env bash
# The long run: the sample game on the Android road, headless, against the demo's game server,
# for SOAK_MINUTES minutes of real time (default 5). The player's resident memory, open
# descriptors and threads are sampled every SOAK_INTERVAL seconds (default 5) into
# out/soak/samples.csv. After a warm-up (the first tenth of the run, at least 30 s) the first
# and the last quarter of the remaining samples are compared; the run fails when
#   - the resident memory grew by more than SOAK_RSS_SLACK_MIB (default 8) or 5 %, whichever
#     is more (medians of the two quarters),
#   - the open descriptors grew by more than SOAK_FD_SLACK (default 2) (maxima),
#   - the threads grew by more than SOAK_THREAD_SLACK (default 1) (maxima),
#   - the player did not end by itself with status 0, or logged an exception.
# Not part of CI: `make soak` runs it.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${SOAK_MINUTES:-5}
interval=${SOAK_INTERVAL:-5}
rss_slack=${SOAK_RSS_SLACK_MIB:-8}
fd_slack=${SOAK_FD_SLACK:-2}
thread_slack=${SOAK_THREAD_SLACK:-1}
seconds=$(awk -v m="$minutes" 'BEGIN { s = m * 60; if (s < 60) s = 60; printf "%d", s }')

out="$top/out/soak"
data="$out/data"
rm -rf "$out"
mkdir -p "$data"
python3 "$top/tools/pack_game.py" "$top/game" "$top/$build/game"

# The demo's game server; it ends with this script (its stdin closes) or on its own a minute
# after the run should have ended. The game logs in through the test tools/demo/soak/soak_test.lua
# (on the real clock) and then plays on with its link (chat, heartbeats) until the run ends.
server_out="$out/game-server.out"
exec {server_in}> >(python3 "$top/tools/demo/game_server.py" --lifetime $((seconds + 60)) \
    > "$server_out")
for _ in $(seq 50); do grep -q '^PORT ' "$server_out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' "$server_out" | head -1)
[ -n "$port" ] || { echo "soak: the game server did not start" >&2; exit 1; }
echo "{\"game\": {\"name\": \"soak\", \"ip\": \"127.0.0.1\", \"port\": $port}}" \
    > "$data/serverlist.json"

AMBREL_SOAK_SECONDS=$seconds "$top/$build/app/ambrel" --headless --platform android \
    --apk "$top/$build/game/ambrel-sample.apk" --data-dir "$data" --seconds $((seconds + 120)) \
    --run-tests "$top/tools/demo/soak" --real-time --verbose "$top/game" > "$out/player.log" 2>&1 &
player=$!
trap 'kill $player 2>/dev/null || true; exec {server_in}>&-' EXIT
echo "soak: ${seconds} s of the sample game (pid $player, server port $port), a sample every" \
    "${interval} s into $out/samples.csv"

echo "seconds,rss_kib,fds,threads" > "$out/samples.csv"
start=$(date +%s)
while kill -0 "$player" 2>/dev/null; do
    status="/proc/$player/status"
    rss=$(awk '/^VmRSS:/ { print $2 }' "$status" 2>/dev/null || true)
    threads=$(awk '/^Threads:/ { print $2 }' "$status" 2>/dev/null || true)
    fds=$(ls "/proc/$player/fd" 2>/dev/null | wc -l || true)
    [ -n "$rss" ] && echo "$(( $(date +%s) - start )),$rss,$fds,$threads" >> "$out/samples.csv"
    sleep "$interval"
done
set +e
wait "$player"
code=$?
set -e

python3 - "$out/samples.csv" "$seconds" "$rss_slack" "$fd_slack" "$thread_slack" "$code" \
    "$out/player.log" <<'PY'
import csv, statistics, sys
path, seconds, rss_slack, fd_slack, thread_slack, code, log = sys.argv[1:]
seconds, rss_slack, fd_slack, thread_slack, code = (float(seconds), float(rss_slack),
    int(fd_slack), int(thread_slack), int(code))
rows = [{k: int(v) for k, v in r.items()} for r in csv.DictReader(open(path))]
warm = max(30, seconds / 10)
steady = [r for r in rows if r["seconds"] >= warm]
failures = []
if code != 0:
    failures.append(f"the player ended with status {code}")
exceptions = sum("[Exception]" in line for line in open(log, errors="replace"))
if exceptions:
    failures.append(f"{exceptions} exception(s) in the player's log")
if len(steady) < 4:
    failures.append(f"only {len(steady)} samples after the warm-up of {warm:.0f} s")
else:
    q = max(1, len(steady) // 4)
    first, last = steady[:q], steady[-q:]
    rss0 = statistics.median(r["rss_kib"] for r in first) / 1024
    rss1 = statistics.median(r["rss_kib"] for r in last) / 1024
    peak = max(r["rss_kib"] for r in rows) / 1024
    fd0, fd1 = max(r["fds"] for r in first), max(r["fds"] for r in last)
    th0, th1 = max(r["threads"] for r in first), max(r["threads"] for r in last)
    print(f"soak: {len(rows)} samples over {rows[-1]['seconds']} s; resident memory "
          f"{rss0:.1f} -> {rss1:.1f} MiB (peak {peak:.1f}), descriptors {fd0} -> {fd1}, "
          f"threads {th0} -> {th1}")
    if rss1 - rss0 > max(rss_slack, rss0 * 0.05):
        failures.append(f"resident memory grew by {rss1 - rss0:.1f} MiB")
    if fd1 - fd0 > fd_slack:
        failures.append(f"open descriptors grew by {fd1 - fd0}")
    if th1 - th0 > thread_slack:
        failures.append(f"threads grew by {th1 - th0}")
for f in failures:
    print("soak: FAILED:", f)
sys.exit(1 if failures else 0)
PY
