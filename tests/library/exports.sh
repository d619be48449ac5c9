#!/bin/sh
# What the library defines for its users' linkers: in a static archive,
# only names of bsr:: (its functions, and the type information of its
# classes); in a shared library, only the public functions of
# bsr/dispatch.h are exported (every other name hidden). Each name found
# elsewhere is printed.
#
#   exports.sh LIBRARY...
set -eu
status=0
for library in "$@"; do
    case "$library" in
        *.so*) symbols=$(nm -C -D --defined-only "$library") ;;
        *) symbols=$(nm -C -g --defined-only "$library") ;;
    esac
    # Lines of a symbol (an archive also names each member, "file.o:").
    names=$(printf '%s\n' "$symbols" | grep -E '^[0-9a-f]+ [A-Za-z] ' | sed 's/^[0-9a-f]* [A-Za-z] //')
    if [ -z "$names" ]; then
        echo "$library: no symbols"
        status=1
        continue
    fi
    case "$library" in
        *.so*) allowed='^bsr::(highest_bits|dispatched_method|dispatched_level|carried_level|cap_level)\(' ;;
        *) allowed='^((typeinfo|typeinfo name|vtable|guard variable) for )?bsr::' ;;
    esac
    others=$(printf '%s\n' "$names" | grep -Ev "$allowed" || true)
    if [ -n "$others" ]; then
        echo "$library defines names that are not the library's own:"
        printf '  %s\n' "$others"
        status=1
    fi
done
exit $status
