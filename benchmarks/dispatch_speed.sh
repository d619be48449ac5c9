#!/bin/sh
# bsr::highest_bits against the row it calls and the compilers' own loops
# for x86-64-v4, at every lane width, over 4096 elements aligned and offset
# by 8 and 16 bytes, with the library built by GCC and by Clang; then the
# cost of a process's first call (first_call.cpp, in GCC's build), in
# FIRST_CALLS processes. The library is built alone for each
# compiler (BSR_LIBRARY_ONLY), with the table given (default the
# repository's), and the benchmark (dispatch_speed/) compiled by the same
# compiler beside the rows of bsr/bitscan.h. A benchmark, not a test: it
# prints, it asserts nothing. Run it under the team's timing lock.
#
#   benchmarks/dispatch_speed.sh [ROUNDS [TABLE [FIRST_CALLS]]]     (201, library/dispatch_table.h, 201)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=${1:-201}
table=${2:-$root/library/dispatch_table.h}
first_calls=${3:-201}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The plain loop as each compiler makes it for x86-64-v4, as the tools build it.
g++ -std=c++20 -O3 -march=x86-64-v4 -DBSR_LOOP_PREFIX=loop_gcc_v4_ -I "$root" \
    -c "$root/methods/compiler_loops/plain_loops.cpp" -o "$work/loops_gcc.o"
clang++ -std=c++20 -O3 -march=x86-64-v4 -DBSR_LOOP_PREFIX=loop_clang_v4_ -I "$root" \
    -c "$root/methods/compiler_loops/plain_loops.cpp" -o "$work/loops_clang.o"
gcc -c "$root/kernels/clock_chains.S" -o "$work/clock_chains.o"

grep -m1 "model name" /proc/cpuinfo | sed 's/.*: /processor: /'
for cxx in g++ clang++; do
    cmake -S "$root" -B "$work/lib-$cxx" -DBSR_LIBRARY_ONLY=ON -DCMAKE_CXX_COMPILER="$cxx" \
        -DBSR_DISPATCH_TABLE="$table" > "$work/lib-$cxx.log"
    cmake --build "$work/lib-$cxx" --target bsr_bitscan > "$work/lib-$cxx.log"
    "$cxx" -std=c++20 -O3 -march=x86-64 -mtune=generic -I "$root" -I "$root/include" -I "$root/library/include" \
        "$here/dispatch_speed/dispatch_speed.cpp" \
        "$root/methods/bitscan_rows_narrow.cpp" "$root/methods/bitscan_rows_32.cpp" "$root/methods/bitscan_rows_64.cpp" \
        "$work/loops_gcc.o" "$work/loops_clang.o" "$work/clock_chains.o" "$work/lib-$cxx/library/libbsr_bitscan.a" \
        -o "$work/speed-$cxx"
    "$cxx" -std=c++20 -O2 -I "$root/library/include" "$here/dispatch_speed/first_call.cpp" \
        "$work/lib-$cxx/library/libbsr_bitscan.a" -o "$work/first-call-$cxx"
    "$work/speed-$cxx" "$rounds"
done

# The first call: fresh processes, each its own first call (ticks of the
# time-stamp counter), and its second call beside it.
"$work/first-call-g++" > /dev/null
i=0
while [ "$i" -lt "$first_calls" ]; do
    "$work/first-call-g++"
    i=$((i + 1))
done > "$work/first.txt"
mhz=$(grep -m1 'cpu MHz' /proc/cpuinfo | sed 's/.*: //')
first=$(cut -d' ' -f1 "$work/first.txt" | sort -n | sed -n "$(( (first_calls + 1) / 2 ))p")
second=$(cut -d' ' -f2 "$work/first.txt" | sort -n | sed -n "$(( (first_calls + 1) / 2 ))p")
awk -v f="$first" -v s="$second" -v mhz="$mhz" -v n="$first_calls" 'BEGIN {
    printf "first call: median %d ticks (%.1f us at the counter'"'"'s %.0f MHz) of %d processes; a second call %d ticks\n",
        f, f / mhz, mhz, n, s }'
