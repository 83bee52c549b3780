#!/usr/bin/env bash
# Runs every fuzz target of a build for the given seconds each, its corpus kept in the build
# folder and seeded from fuzz/corpus/<target>/. Any finding fails the run.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
for t in byte_array_fuzz encrypt_fuzz frame_cutter_fuzz; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus" "$build/findings"
    seeds=()
    [ -d "$here/corpus/$t" ] && seeds=("$here/corpus/$t")
    echo "== $t (${seconds}s)"
    "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$t-" "$corpus" "${seeds[@]}" 2>"$build/$t.log" || {
        tail -n 40 "$build/$t.log"
        echo "$t: finding, see $build/findings/"
        exit 1
    }
    grep -E 'stat::number_of_executed_units|stat::new_units_added' "$build/$t.log" || true
done
