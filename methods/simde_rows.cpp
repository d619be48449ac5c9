// What a SIMD library gives: 31 minus SIMDe's _mm_lzcnt_epi32, compiled
// like the driver for baseline x86-64, so SIMDe takes its SSE2 path: X AND
// NOT (X >> 8), a conversion to float, the exponent off a 16-bit
// saturating subtraction from 158, clamped to 32. Zero counts 32 and
// gives -1. Timed as the compiler makes it, spills included: what a SIMDe
// user gets. A build without SIMDe knows the row by its facts alone, so
// that the records of a build with it read back.
#include <bsr/method.h>

#include "driver/registry/run_table.h"

#if defined(BSR_HAVE_SIMDE)
#include <simde/x86/avx512/lzcnt.h>

#define SIMD_LIBRARY_ROW(name, method, target, Lane, lane_bits, expression)                            \
    BSR_METHOD_FROM((::bsr::Declared{::bsr::MethodOrigin::simd_library, #method, nullptr, nullptr, false}), \
                    name, target, Lane, lane_bits, x) {                                                 \
        return expression;                                                                              \
    }
#else
#define SIMD_LIBRARY_ROW(name, method, target, Lane, lane_bits, expression)                               \
    namespace {                                                                                            \
    const bool name##_known = [] {                                                                         \
        const Bank* bank = bank_of(8 * sizeof(Lane), Encoding::legacy);                                    \
        register_row_of_other_builds(Row{.name = #name,                                                    \
                                         .computes = "a SIMD library's, in another build",                 \
                                         .bank = bank,                                                     \
                                         .lane_bits = lane_bits,                                           \
                                         .needs = features_of_target(target),                              \
                                         .lanes = 8 * sizeof(Lane) / (lane_bits),                          \
                                         .width = bank->width(),                                           \
                                         .origin = MethodOrigin::simd_library,                             \
                                         .method = #method,                                                \
                                         .compiled = true,                                                 \
                                         .scans = true});                                                  \
        return true;                                                                                       \
    }();                                                                                                   \
    }
#endif

SIMD_LIBRARY_ROW(sse_simde_pbsrd, simde_pbsrd, "", __m128i, 32,
                 simde_mm_sub_epi32(simde_mm_set1_epi32(31), simde_mm_lzcnt_epi32(x)))
