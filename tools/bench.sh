#!/usr/bin/env bash
# Runs every benchmark binary of a build and keeps the results beside it as JSON.
set -euo pipefail
build=${1:-build-bench}
out="$build/bench-results"
mkdir -p "$out"
find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do
    name=$(basename "$b")
    echo "== $name"
    "$b" --benchmark_out="$out/$name.json" --benchmark_out_format=json
done
