// Where a row of the tools comes from.
#ifndef BSR_ORIGIN_H
#define BSR_ORIGIN_H

namespace bsr {

// A hand-written kernel of the tools; a function of bsr/bitscan.h; a SIMD
// library's; the user's own (BSR_METHOD); a canary of the exactness
// checker, wrong on purpose at one input, never a row; the compiler's own
// loop over an array, of the plain code people write; bsr::highest_bits
// of bsr/dispatch.h, which calls the pick of the machine's level.
enum class MethodOrigin {
    hand_written = 0,
    bitscan_h = 1,
    simd_library = 2,
    user = 3,
    canary = 4,
    compiler = 5,
    dispatcher = 6
};

}  // namespace bsr

#endif
