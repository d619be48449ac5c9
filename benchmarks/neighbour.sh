#!/bin/sh
# Whether the figures and verdicts hold whatever the core's neighbours do:
# three default bsr_latency_stats runs 45 s apart, each between two
# independent timings of the plain loop (cross_check/loop_at_rest.cpp,
# classed by the state of the core itself); three quick bsr_atlas runs on
# one check cache, empty before the first, and one --all on another.
# Prints the state each run met, the rows whose intervals are apart between
# any two stats runs, sse_insext_pbsrd between them, loop_gcc_v4_pbsrd's
# array~ against the independent timing at rest, the atlas cells whose
# picks differ and are not tied, the picks that differ by state, and the
# time of each atlas run. A benchmark, not a test: it prints, it asserts
# nothing. Needs python3 for the comparison.
#
#   benchmarks/neighbour.sh [BUILD_DIR] [OUT_DIR]   (default build, a new temporary folder)
#
# BSR_LOCK=/tmp/bsr-timing.lock runs each timing under that lock (and not
# the pauses between); BSR_CPUS=0,1 runs every tool on those processors
# alone (taskset), as a 2-processor machine would.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
command -v python3 > /dev/null || { echo "neighbour.sh: needs python3" >&2; exit 2; }
run() {
    if [ -n "${BSR_CPUS:-}" ]; then set -- taskset -c "$BSR_CPUS" "$@"; fi
    if [ -n "${BSR_LOCK:-}" ]; then set -- flock "$BSR_LOCK" "$@"; fi
    "$@"
}
seconds() { date +%s.%N; }

g++ -O3 -march=x86-64-v4 -std=c++20 -c -o "$out/plain_loop.o" "$here/cross_check/plain_loop.cpp"
g++ -O2 -std=c++20 -o "$out/loop_at_rest" "$here/cross_check/loop_at_rest.cpp" "$out/plain_loop.o" \
    "$here/cross_check/harness.S"

for i in 1 2 3; do
    run "$out/loop_at_rest" 101 > "$out/loop_$i.before"
    run "$build/bsr_latency_stats" --format json > "$out/stats_$i.json" 2> "$out/stats_$i.err"
    run "$out/loop_at_rest" 101 > "$out/loop_$i.after"
    [ "$i" = 3 ] || sleep 45
done

export XDG_CACHE_HOME="$out/quick-cache"
mkdir -p "$XDG_CACHE_HOME"
for i in 1 2 3; do
    start=$(seconds)
    run "$build/bsr_atlas" --format json > "$out/quick_$i.json" 2> "$out/quick_$i.err"
    echo "$start $(seconds)" > "$out/quick_$i.time"
done
export XDG_CACHE_HOME="$out/all-cache"
mkdir -p "$XDG_CACHE_HOME"
start=$(seconds)
run "$build/bsr_atlas" --all --format json > "$out/all.json" 2> "$out/all.err"
echo "$start $(seconds)" > "$out/all.time"

grep -m1 "model name" /proc/cpuinfo | sed 's/.*: /processor: /'
echo "records: $out"
python3 "$here/neighbour_report.py" "$out"
