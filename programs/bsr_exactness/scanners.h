// The scanners of scanners.S (and of the SIMD library row, in C++): each
// row's own step run on consecutive inputs.
#ifndef BSR_EXACTNESS_SCANNERS_H
#define BSR_EXACTNESS_SCANNERS_H

#include <cstdint>

// Runs the step on the inputs from `first`, `iterations` times a scanner's
// width of them, and adds to equal[lane] how many of the results in that
// lane were `expected`.
using scan_fn = void (*)(std::uint32_t first, std::uint64_t iterations, std::uint32_t expected,
                         std::uint32_t* equal);

// One step on the lanes of x, T (or S) seeded from t; t receives the
// step's result.
using step_once_fn = void (*)(const std::uint32_t* x, std::uint32_t* t);

#define BSR_SCANNER(row)                                                                 \
    void scan_##row(std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t*);        \
    void step_once_##row(const std::uint32_t*, std::uint32_t*);

extern "C" {
BSR_SCANNER(gpr_bsr)
BSR_SCANNER(gpr_lzcnt)
BSR_SCANNER(sse_insext_pbsrd)
BSR_SCANNER(sse_cvtdq2ps_pbsrd_nocare)
BSR_SCANNER(sse_cvtdq2ps_pbsrd_msbcare_sse2)
BSR_SCANNER(sse_cvtdq2ps_pbsrd_msbcare_sse41)
BSR_SCANNER(sse_cvtdq2ps_pbsrd_roundcare)
BSR_SCANNER(sse_cvtdq2ps_pbsrd_bothcare_sse41)
BSR_SCANNER(sse_cvtdq2ps_pbsrd_clampcare)
BSR_SCANNER(sse_cvtdq2pd_pbsrd_nocare)
BSR_SCANNER(sse_pshufb_pbsrd)
BSR_SCANNER(sse_simde_pbsrd)
BSR_SCANNER(avx512_vplzcntd_pbsrd)
BSR_SCANNER(avx512_vcvtudq2ps_pbsrd_rz)
}

#undef BSR_SCANNER

#endif
