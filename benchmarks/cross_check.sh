#!/bin/sh
# The tools' cycles~ beside an independent harness's, for the fifteen, the
# baselines and the 32-bit AVX-512 rows: the harness (cross_check/) has its
# own copy of each chain, loads every register itself and runs nothing
# between its calls but a round robin, each call after an untimed call of
# itself. A benchmark, not a test: it prints, it asserts nothing.
#
#   benchmarks/cross_check.sh [BUILD_DIR] [ROUNDS]     (default build, 101)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-101}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -O2 -std=c++20 -o "$work/harness" "$here/cross_check/harness.cpp" "$here/cross_check/harness.S"
"$work/harness" "$rounds" > "$work/harness.txt"
rows=$(cut -d' ' -f1 "$work/harness.txt" | tr '\n' ' ')
# shellcheck disable=SC2086
"$build/bsr_latency_stats" --repeat "$rounds" --measure latency --format csv $rows > "$work/tools.csv" 2> "$work/tools.err" || true
grep -m1 "model name" /proc/cpuinfo | sed 's/.*: /processor: /'
awk -F'[ ,]' '
    NR == FNR { harness[$1] = $2; next }
    FNR == 1 { printf "%-34s %9s %9s %7s\n", "row", "harness", "tools", "apart"; next }
    ($1 in harness) && $5 != "" {
        apart = ($5 / harness[$1] - 1) * 100
        printf "%-34s %9.3f %9.3f %+6.1f%%\n", $1, harness[$1], $5, apart
    }' "$work/harness.txt" "$work/tools.csv"
sed 's/^/tools: /' "$work/tools.err"
