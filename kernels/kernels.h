// C++ view of the latency kernels and their constants.
#ifndef BSR_LATENCY_KERNELS_KERNELS_H
#define BSR_LATENCY_KERNELS_KERNELS_H

#include <cstdint>

// A kernel takes nothing and returns the number of steps that it ran.
using kernel_fn = std::uint32_t (*)();

extern "C" {

// The constant block: four 16-byte vectors, back to back, 64-byte aligned.
extern const std::uint32_t chain_start[4];
extern const std::uint32_t top_bit_index[4];
extern const std::uint32_t f32_exponent_bias[4];
extern const std::uint32_t f64_exponent_bias[4];

std::uint32_t gpr_nothing();
std::uint32_t gpr_bsr();
std::uint32_t sse_nothing();
std::uint32_t sse_cvtdq2ps_only();
std::uint32_t sse_cvtps2dq_only();
std::uint32_t sse_cvtdq2ps_cvtps2dq();
std::uint32_t sse_cvtdq2pd_only();
std::uint32_t sse_insext_pbsrd();
std::uint32_t sse_insext_pbsrd_half();
std::uint32_t sse_cvtdq2ps_pbsrd_nocare();
std::uint32_t sse_cvtdq2ps_pbsrd_msbcare_sse2();
std::uint32_t sse_cvtdq2ps_pbsrd_msbcare_sse41();
std::uint32_t sse_cvtdq2ps_pbsrd_roundcare();
std::uint32_t sse_cvtdq2ps_pbsrd_bothcare_sse41();
std::uint32_t sse_cvtdq2pd_pbsrd_nocare();

// The bit scans in use today (kernels_modern.S) and their constants.
extern const std::uint32_t clamp_exponent[4];
extern const std::uint8_t low_nibble_scan[16];
extern const std::uint8_t high_nibble_scan[16];
extern const std::uint8_t byte_below_top[16];
std::uint32_t gpr_lzcnt();
std::uint32_t sse_cvtdq2ps_pbsrd_clampcare();
std::uint32_t sse_pshufb_pbsrd();

// AVX-512 (kernels_avx512.S).
std::uint32_t avx512_nothing();
std::uint32_t avx512_vplzcntd_pbsrd();
std::uint32_t avx512_vcvtudq2ps_pbsrd_rz();

// Throughput kernels (throughput_kernels.S, throughput_kernels_avx512.S):
// the row's step on several independent chains; each returns the steps of
// all its chains.
#define BSR_THROUGHPUT_KERNEL(row) std::uint32_t row##_throughput();
BSR_THROUGHPUT_KERNEL(gpr_nothing)
BSR_THROUGHPUT_KERNEL(gpr_bsr)
BSR_THROUGHPUT_KERNEL(sse_nothing)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_only)
BSR_THROUGHPUT_KERNEL(sse_cvtps2dq_only)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_cvtps2dq)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2pd_only)
BSR_THROUGHPUT_KERNEL(sse_insext_pbsrd)
BSR_THROUGHPUT_KERNEL(sse_insext_pbsrd_half)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_pbsrd_nocare)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_pbsrd_msbcare_sse2)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_pbsrd_msbcare_sse41)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_pbsrd_roundcare)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_pbsrd_bothcare_sse41)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2pd_pbsrd_nocare)
BSR_THROUGHPUT_KERNEL(gpr_lzcnt)
BSR_THROUGHPUT_KERNEL(sse_cvtdq2ps_pbsrd_clampcare)
BSR_THROUGHPUT_KERNEL(sse_pshufb_pbsrd)
BSR_THROUGHPUT_KERNEL(avx512_nothing)
BSR_THROUGHPUT_KERNEL(avx512_vplzcntd_pbsrd)
BSR_THROUGHPUT_KERNEL(avx512_vcvtudq2ps_pbsrd_rz)
#undef BSR_THROUGHPUT_KERNEL

}  // extern "C"

#endif
