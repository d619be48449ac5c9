#!/bin/sh
# The library built for another processor (a cross compiler's toolchain
# file) or with other code (BSR_BITSCAN_TARGET), with the tests' dispatch
# probe, which RUNNER runs (qemu-aarch64, or nothing): it must print the
# lines of EXPECTED, exact; BSR_MAX_LEVEL at the one level it carries
# changes nothing, and a name of no level ends it saying so. With
# DISASSEMBLER and its patterns, each pattern must match an instruction of
# the probe (the vector CLZ of each lane width). Exit status 77 (skipped)
# where TOOL, the compiler of the build, is not installed.
#
#   elsewhere.sh SOURCE BUILD EXPECTED TOOL "RUNNER" "DISASSEMBLER PATTERN..." [CMAKE OPTIONS...]
set -eu
source=$1 build=$2 expected=$3 tool=$4 runner=$5 disassembly=$6
shift 6
fail() { echo "$*"; exit 1; }
if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed (the README's test command installs it)"
    exit 77
fi
rm -rf "$build"
mkdir -p "$(dirname "$build")"
cmake -S "$source" -B "$build" -DBSR_LIBRARY_ONLY=ON -DBSR_DISPATCH_PROBE=ON "$@" > "$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
cmake --build "$build" --target dispatch_probe >> "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
# shellcheck disable=SC2086
out=$($runner "$build/dispatch_probe") || fail "the probe: exit status $?: $out"
[ "$out" = "$(cat "$expected")" ] || fail "the probe printed:
$out"
level=$(printf '%s\n' "$out" | sed -n 's/^level //p')
# shellcheck disable=SC2086
out=$(BSR_MAX_LEVEL=$level $runner "$build/dispatch_probe") || fail "BSR_MAX_LEVEL=$level: $out"
[ "$out" = "$(cat "$expected")" ] || fail "BSR_MAX_LEVEL=$level printed:
$out"
# shellcheck disable=SC2086
if BSR_MAX_LEVEL=AVX2 $runner "$build/dispatch_probe" > "$build/unknown.out" 2> "$build/unknown.err"; then
    fail "BSR_MAX_LEVEL=AVX2 ran: $(cat "$build/unknown.out")"
fi
grep -q "BSR_MAX_LEVEL=AVX2 names no level of this build, which carries $level" "$build/unknown.err" ||
    fail "BSR_MAX_LEVEL=AVX2 said: $(cat "$build/unknown.err")"
if [ -n "$disassembly" ]; then
    set -- $disassembly
    disassembler=$1
    shift
    "$disassembler" -d "$build/dispatch_probe" > "$build/probe.s"
    for pattern in "$@"; do
        grep -Eq "$pattern" "$build/probe.s" || fail "no instruction of the probe matches $pattern"
    done
fi
