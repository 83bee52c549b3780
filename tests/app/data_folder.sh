#!/bin/sh
# One data folder, one player, and nothing written into the package: a player on the Windows
# road holds the folder; a second one on it stops at once; once the first is killed, a third
# takes the folder over. The package is compared before and after.
#   data_folder.sh OUT-DIR PLAYER PACKAGE
# A cross-built player runs under the emulator in AMBREL_TARGET_RUN (words, unquoted on purpose).
set -e
out=$1 player=$2 package=$3
rm -rf "$out" && mkdir -p "$out" && cp -r "$package" "$out/pkg"
find "$out/pkg" | sort > "$out/before.txt"
$AMBREL_TARGET_RUN "$player" --renderer null --fixed-dt 0.05 --seconds 1000000 --platform windows \
    --data-dir "$out/data" "$out/pkg" > "$out/first.txt" 2>&1 &
first=$!
trap 'kill -9 $first 2>/dev/null || true' EXIT
for _ in $(seq 200); do
    grep -q process "$out/data/.ambrel-player.lock" 2>/dev/null && break
    sleep 0.05
done
head -1 "$out/first.txt"
set +e
$AMBREL_TARGET_RUN "$player" --renderer null --fixed-dt 0.05 --frames 1 --data-dir "$out/data" "$out/pkg"
echo "second: exit $?"
kill -9 $first
wait $first 2>/dev/null
$AMBREL_TARGET_RUN "$player" --renderer null --fixed-dt 0.05 --frames 1 --data-dir "$out/data" "$out/pkg" 2>&1 |
    grep "took the data folder over"
set -e
find "$out/pkg" | sort > "$out/after.txt"
diff "$out/before.txt" "$out/after.txt" && echo "the package is as it was"
ls "$out/data/Log"
