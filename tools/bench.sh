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
# run <label> <binary> [flags...]: one run of a binary, its goal rows labelled.
run() {
    local label=$1 b=$2
    shift 2
    echo "== $label"
    if ! "$b" --benchmark_out="$out/$label.json" --benchmark_out_format=json "$@" 2>&1 |
        tee "$out/$label.txt"; then
        failed+=("$label")
    fi
    grep '^goal ' "$out/$label.txt" | sed "s/^goal /$label /" >>"$summary.rows" || true
    echo "$label load after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$summary.rows"
}
while read -r b; do
    name=$(basename "$b")
    run "$name" "$b"
    # The rasteriser spreads the effects over its threads; CI machines may have two cores. The
    # run above has LP_NUM_THREADS as the caller left it, these its goal pairs at fixed counts,
    # with the floor beside them: five passes of trivial shaders against the one 9-tap pass.
    if [ "$name" = bench_fx ]; then
        for t in 2 4 8; do
            LP_NUM_THREADS=$t run "$name-lp$t" "$b" \
                --benchmark_filter='pairChain(NineTap|OwnOverhead)|pairTrivialNineTap'
        done
    fi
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
