// What a SIMD library gives: 31 minus SIMDe's _mm_lzcnt_epi32, compiled
// like the driver for baseline x86-64, so SIMDe takes its SSE2 path: X AND
// NOT (X >> 8), a conversion to float, the exponent off a 16-bit
// saturating subtraction from 158, clamped to 32. Zero counts 32 and
// gives -1. Timed as the compiler makes it, spills included: what a SIMDe
// user gets.
#include <bsr/method.h>
#include <simde/x86/avx512/lzcnt.h>

BSR_METHOD_FROM(bsr::MethodOrigin::simd_library, nullptr, sse_simde_pbsrd, "", __m128i, x) {
    return simde_mm_sub_epi32(simde_mm_set1_epi32(31), simde_mm_lzcnt_epi32(x));
}
