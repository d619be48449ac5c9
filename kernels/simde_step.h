// The step of sse_simde_pbsrd: the bit scan that a SIMD library gives, as
// 31 minus SIMDe's emulated _mm_lzcnt_epi32. Built for baseline x86-64,
// SIMDe takes its SSE2 path: X AND NOT (X >> 8), a conversion to float,
// the exponent off a 16-bit saturating subtraction from 158, clamped to
// 32. Zero counts 32 and gives -1.
#ifndef BSR_LATENCY_KERNELS_SIMDE_STEP_H
#define BSR_LATENCY_KERNELS_SIMDE_STEP_H

#include <simde/x86/avx512/lzcnt.h>

// T for the chain value X; the step then adds it into X.
inline simde__m128i simde_pbsrd_result(simde__m128i x) {
    return simde_mm_sub_epi32(simde_mm_set1_epi32(31), simde_mm_lzcnt_epi32(x));
}

inline simde__m128i simde_pbsrd_step(simde__m128i x) {
    return simde_mm_add_epi32(x, simde_pbsrd_result(x));
}

#endif
