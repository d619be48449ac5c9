#!/bin/sh
# Runs the whole test suite N times in a row, as the README's test command
# runs it (ctest -j2 on a built tree), and reports every run that failed and
# which tests failed in it: a suite that fails by chance shows here before
# it shows in CI.
#
#   sh benchmarks/repeat_tests.sh [BUILD_DIR [N [JOBS]]]     (build, 10, 2)
set -u
build=${1:-build}
runs=${2:-10}
jobs=${3:-2}
failed_runs=0
log=$(mktemp)
i=1
while [ "$i" -le "$runs" ]; do
    start=$(date +%s)
    if ctest --test-dir "$build" -j"$jobs" --output-on-failure > "$log" 2>&1; then
        echo "run $i of $runs: passed ($(( $(date +%s) - start )) s)"
    else
        failed_runs=$((failed_runs + 1))
        echo "run $i of $runs: FAILED ($(( $(date +%s) - start )) s):"
        sed -n '/The following tests FAILED:/,/Errors while running CTest/p' "$log" | sed '1d;$d'
        cp "$log" "$build/repeat_tests_run_$i.log"
        echo "  (its output: $build/repeat_tests_run_$i.log)"
    fi
    i=$((i + 1))
done
rm -f "$log"
echo "$failed_runs of $runs runs failed"
[ "$failed_runs" -eq 0 ]
