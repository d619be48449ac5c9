// One row of a function of bsr/bitscan.h, so that the tools prove it
// over every input of its width (64-bit ones: all below 2^32 and the
// sweep) and time it beside its hand-written twin (the row of the same
// name without _cpp). The rows are in three files, by lane width, so that
// a build compiles them side by side; the registry orders them by lane
// width, then by their place in their file.
#ifndef BSR_LATENCY_METHODS_BITSCAN_ROW_H
#define BSR_LATENCY_METHODS_BITSCAN_ROW_H

#include <bsr/bitscan.h>
#include <bsr/method.h>

#define BITSCAN_ROW(name, target, Lane, function) \
    BSR_METHOD_FROM(bsr::MethodOrigin::bitscan_h, #function, name, target, Lane, x) { return function(x); }

#endif
