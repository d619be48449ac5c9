// One row of a function of bsr/bitscan.h, so that the tools prove it
// over every input of its width (64-bit ones: all below 2^32 and the
// sweep) and time it beside its hand-written twin. The rows are in three
// files, by lane width, so that a build compiles them side by side; the
// registry orders them by lane width, then by their place in their file.
//
// BITSCAN_ROW(name, method, twin, target, Lane, lane_bits, function, zero)
//   method     the method it is one way of writing (rows.def's method
//              column): in a verdict it stands with its twin
//   twin       the hand-written row it follows, or none
//   zero       ZERO_DEFINED, or ZERO_UNDEFINED where no manual promises
//              what it gives for 0 (BSR's)
#ifndef BSR_LATENCY_METHODS_BITSCAN_ROW_H
#define BSR_LATENCY_METHODS_BITSCAN_ROW_H

#include <bsr/bitscan.h>
#include <bsr/method.h>

#include <string_view>

#define BSR_BITSCAN_ZERO_ZERO_DEFINED false
#define BSR_BITSCAN_ZERO_ZERO_UNDEFINED true

#define BITSCAN_ROW(name, method, twin, target, Lane, lane_bits, function, zero)                             \
    BSR_METHOD_FROM((::bsr::Declared{::bsr::MethodOrigin::bitscan_h, #method, bsr_bitscan_twin(#twin),       \
                                     #function, BSR_BITSCAN_ZERO_##zero}),                                 \
                    name, target, Lane, lane_bits, x) {                                                       \
        return function(x);                                                                                 \
    }

// The twin's name, or null for none.
constexpr const char* bsr_bitscan_twin(const char* twin) { return std::string_view(twin) == "none" ? nullptr : twin; }

#endif
