#!/usr/bin/env bash
# Runs every benchmark binary of a build, keeps the results beside it as JSON, and ends with
# the goal rows of every binary (ratios from interleaved pairs against the peers) under the
# machine's date, core count and load, which the figures depend on: the machine is shared.
set -euo pipefail
build=${1:-build-bench}
out="$build/bench-results"
mkdir -p "$out"
summary="$out/summary.txt"
{
    echo "date:  $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    echo "load before: $(uptime)"
} >"$summary.head"
: >"$summary.rows"
failed=()
while read -r b; do
    name=$(basename "$b")
    echo "== $name"
    if ! "$b" --benchmark_out="$out/$name.json" --benchmark_out_format=json 2>&1 |
        tee "$out/$name.txt"; then
        failed+=("$name")
    fi
    grep '^goal ' "$out/$name.txt" | sed "s/^goal /$name /" >>"$summary.rows" || true
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort)
{
    cat "$summary.head"
    echo "load after:  $(uptime)"
    echo
    cat "$summary.rows"
    for f in "${failed[@]}"; do echo "FAILED: $f"; done
} >"$summary"
rm -f "$summary.head" "$summary.rows"
echo
echo "== goals (also in $summary)"
cat "$summary"
[ ${#failed[@]} -eq 0 ]
