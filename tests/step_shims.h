// One copy of a kernel's step, run on values of the test's choosing.
#ifndef BSR_LATENCY_TESTS_STEP_SHIMS_H
#define BSR_LATENCY_TESTS_STEP_SHIMS_H

#include <array>
#include <cstdint>

#include "lanes.h"

struct VectorStep {
    Lanes x;  // chain value: in before the step, out after the addition
    Lanes t;  // scratch: in as the step finds it, out as added into x
};

struct ScalarStep {
    std::uint32_t a;  // chain word
    std::uint32_t s;  // scratch
};

// Sixteen lanes of a zmm register, lane 0 first.
using WideLanes = std::array<std::uint32_t, 16>;

struct WideStep {
    WideLanes x;
    WideLanes t;
};

using vector_step_fn = void (*)(VectorStep*);
using scalar_step_fn = void (*)(ScalarStep*);
using wide_step_fn = void (*)(WideStep*);

extern "C" {
void step_gpr_bsr(ScalarStep*);
void step_sse_cvtdq2ps_only(VectorStep*);
void step_sse_cvtps2dq_only(VectorStep*);
void step_sse_cvtdq2ps_cvtps2dq(VectorStep*);
void step_sse_cvtdq2pd_only(VectorStep*);
void step_sse_insext_pbsrd(VectorStep*);
void step_sse_insext_pbsrd_half(VectorStep*);
void step_sse_cvtdq2ps_pbsrd_nocare(VectorStep*);
void step_sse_cvtdq2ps_pbsrd_msbcare_sse2(VectorStep*);
void step_sse_cvtdq2ps_pbsrd_msbcare_sse41(VectorStep*);
void step_sse_cvtdq2ps_pbsrd_roundcare(VectorStep*);
void step_sse_cvtdq2ps_pbsrd_bothcare_sse41(VectorStep*);
void step_sse_cvtdq2pd_pbsrd_nocare(VectorStep*);
void step_gpr_lzcnt(ScalarStep*);
void step_sse_cvtdq2ps_pbsrd_clampcare(VectorStep*);
void step_sse_pshufb_pbsrd(VectorStep*);
// Only where the processor has AVX-512.
void step_avx512_vplzcntd_pbsrd(WideStep*);
void step_avx512_vcvtudq2ps_pbsrd_rz(WideStep*);
}

// Runs one step from x (T as given) and returns the state after it.
inline VectorStep run_step(vector_step_fn step, const Lanes& x, const Lanes& t = {}) {
    VectorStep state{x, t};
    step(&state);
    return state;
}

#endif
