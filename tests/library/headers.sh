#!/bin/sh
# The library's headers, each alone in a file, as strict users compile
# them: with each compiler given, in C++17 and C++20, every warning an
# error; <bsr/dispatch.h> also without exceptions.
#
#   headers.sh INCLUDE_DIR COMPILER...
set -eu
include=$1
shift
status=0
log=$(mktemp)
for cxx in "$@"; do
    for standard in c++17 c++20; do
        for case in "bitscan.h" "dispatch.h" "dispatch.h -fno-exceptions"; do
            header=${case%% *} extra=
            [ "$case" = "$header" ] || extra=${case#* }
            # shellcheck disable=SC2086
            if ! printf '#include <bsr/%s>\n' "$header" | "$cxx" -std=$standard -Wall -Wextra -Werror -pedantic \
                -Wconversion -Wsign-conversion -Wshadow $extra -I "$include" -fsyntax-only -x c++ - 2> "$log"; then
                echo "$cxx -std=$standard $extra: <bsr/$header> does not compile alone:"
                cat "$log"
                status=1
            fi
        done
    done
done
rm -f "$log"
exit $status
