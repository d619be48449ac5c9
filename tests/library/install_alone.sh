#!/bin/sh
# The library as a user installs it: the project configured (with the
# options given), the library target built alone, and its component
# installed into a prefix, which must then hold the library, its two
# headers, the CMake package and the .pc file, and nothing else; no
# program may have been built.
#
#   install_alone.sh SOURCE BUILD PREFIX [CMAKE OPTIONS...]
set -eu
source=$1 build=$2 prefix=$3
shift 3
rm -rf "$build" "$prefix"
mkdir -p "$(dirname "$build")"
cmake -S "$source" -B "$build" "$@" > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --build "$build" --target bsr_bitscan >> "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --install "$build" --component bitscan --prefix "$prefix" >> "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
if ls "$build" | grep -q '^bsr_'; then
    echo "a program was built beside the library: $(ls "$build" | grep '^bsr_' | tr '\n' ' ')"
    exit 1
fi
cd "$prefix"
found=$(find . -type f -o -type l | sed 's|^\./||' | sort)
libdir=$(ls -d lib* | head -n 1)
expected=$(printf '%s\n' include/bsr/dispatch.h include/bsr/bitscan.h \
    "$libdir/cmake/bsr/bsrConfig.cmake" "$libdir/cmake/bsr/bsrConfigVersion.cmake" \
    "$libdir/cmake/bsr/bsrTargets.cmake" "$libdir/pkgconfig/bsr-bitscan.pc")
case " $* " in
    *BUILD_SHARED_LIBS=ON*)
        expected=$(printf '%s\n' "$expected" "$libdir/libbsr_bitscan.so" "$libdir/libbsr_bitscan.so.1" \
            "$libdir/libbsr_bitscan.so.1.0.0") ;;
    *) expected=$(printf '%s\n' "$expected" "$libdir/libbsr_bitscan.a") ;;
esac
# One more file of the package, named for the build type: bsrTargets-release.cmake.
found=$(printf '%s\n' "$found" | grep -v "^$libdir/cmake/bsr/bsrTargets-[a-z]*\.cmake$")
expected=$(printf '%s\n' "$expected" | sort)
if [ "$found" != "$expected" ]; then
    echo "the component bitscan installed:"; printf '%s\n' "$found"
    echo "where it must install:"; printf '%s\n' "$expected"
    exit 1
fi
