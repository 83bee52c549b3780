#!/usr/bin/env bash
# Instruction counts of the script-runtime benchmarks under callgrind, each against its
# hand-written peer. Unlike wall time they repeat on a busy machine, so they guide and confirm
# work on the call paths; the wall-time ratios come from the benchmark binary itself (bench_lua).
# Usage: bench/lua/callgrind.sh [build folder with -DAMBREL_BENCH=ON]   (needs valgrind)
set -euo pipefail
build=${1:-build-bench}
bin="$build/bench/lua/bench_lua"
[ -x "$bin" ] || { echo "no $bin: build with -DAMBREL_BENCH=ON" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Only the benchmark's own function is counted (one iteration: the state is made outside it).
count() {
    valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" "--toggle-collect=*$1*" \
        "$bin" --benchmark_filter="^$1\$" --benchmark_min_time=0.001 --benchmark_repetitions=1 \
        --benchmark_enable_random_interleaving=false >/dev/null 2>"$out/$1.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$1.log" >"$out/$1.ir"
}
export -f count
export bin out
names="scriptCallsBoundMethod scriptCallsHandWrittenCFunction cppCallsScriptFunctionTyped
       cppCallsScriptFunctionWithValues cppCallsFunctionByName cppCallsRawRefAndPcall"
echo $names | tr ' ' '\n' | xargs -P 3 -I{} bash -c 'count {}'

ir() { cat "$out/$1.ir"; }
row() {  # name peer calls-per-iteration
    awk -v n="$1" -v a="$(ir "$1")" -v b="$(ir "$2")" -v c="$3" \
        'BEGIN { printf "%-34s %8.1f instructions/call, %5.2fx the hand-written peer\n", n, a / c, a / b }'
}
row scriptCallsBoundMethod scriptCallsHandWrittenCFunction 10000000
row cppCallsScriptFunctionTyped cppCallsRawRefAndPcall 1000000
row cppCallsScriptFunctionWithValues cppCallsRawRefAndPcall 1000000
row cppCallsFunctionByName cppCallsRawRefAndPcall 1000000
awk -v a="$(ir scriptCallsHandWrittenCFunction)" -v b="$(ir cppCallsRawRefAndPcall)" \
    'BEGIN { printf "peers: hand-written C function %.1f, raw reference + pcall %.1f instructions/call\n", a / 1e7, b / 1e6 }'
