#!/bin/sh
# A user's project (tests/fixtures/consumer/) built with the compiler
# given against the library installed in PREFIX, by find_package and by
# pkg-config, and run: each program gives the indices and names a method;
# the user's shared library exports none of the library's names;
# BSR_MAX_LEVEL caps the level, and a name of no level ends the program
# saying so.
#
#   consumer.sh FIXTURE PREFIX CXX BUILD
set -eu
fixture=$1 prefix=$2 cxx=$3 build=$4
rm -rf "$build"
mkdir -p "$(dirname "$build")"
fail() { echo "$*"; exit 1; }
cmake -S "$fixture" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" > "$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
cmake --build "$build" >> "$build.log" 2>&1 || { cat "$build.log"; exit 1; }

for program in consumer_cxx20 consumer_cxx17 consumer_no_exceptions; do
    out=$("$build/$program") || fail "$program: exit status $?: $out"
    echo "$out" | grep -Eq '^-1 0 9 31 [a-z0-9_]+ [A-Za-z0-9.-]+$' || fail "$program printed: $out"
done
out=$("$build/consumer_of_user_library") || fail "consumer_of_user_library: $out"
[ "$out" = "-1 63 9" ] || fail "consumer_of_user_library printed: $out"
exported=$(nm -C -D --defined-only "$build/libuser_scans.so" | sed 's/^[0-9a-f]* [A-Za-z] //')
[ "$exported" = "user_highest_bit" ] || fail "the user's shared library exports: $exported"

out=$(BSR_MAX_LEVEL=x86-64 "$build/consumer_cxx17") || fail "BSR_MAX_LEVEL=x86-64: $out"
echo "$out" | grep -q ' x86-64$' || fail "BSR_MAX_LEVEL=x86-64 printed: $out"
if BSR_MAX_LEVEL=no-such-level "$build/consumer_cxx17" > "$build/unknown.out" 2> "$build/unknown.err"; then
    fail "BSR_MAX_LEVEL=no-such-level ran: $(cat "$build/unknown.out")"
fi
grep -q 'BSR_MAX_LEVEL=no-such-level names no level of this build, which carries x86-64' "$build/unknown.err" ||
    fail "BSR_MAX_LEVEL=no-such-level said: $(cat "$build/unknown.err")"

command -v pkg-config > /dev/null || fail "pkg-config is not installed (Debian: pkgconf)"
libdir=$(ls -d "$prefix"/lib* | head -n 1)
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs bsr-bitscan)
# shellcheck disable=SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror -pedantic "$fixture/main.cpp" $flags -o "$build/consumer_pc"
# (A shared library found where it was installed, as the system's would be.)
out=$(LD_LIBRARY_PATH="$libdir" "$build/consumer_pc") || fail "consumer_pc: $out"
echo "$out" | grep -Eq '^-1 0 9 31 [a-z0-9_]+ [A-Za-z0-9.-]+$' || fail "consumer_pc printed: $out"
