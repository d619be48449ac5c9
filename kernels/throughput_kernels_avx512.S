/*
 * Throughput kernels of the AVX-512 rows: the row's own step macro on K
 * independent chains of zmm registers, interleaved step by step. The
 * contract of throughput_macros.inc (it saves what either convention has
 * the callee keep: under Windows x64 that covers the low 128 bits of
 * zmm6-zmm15), and like the latency kernels they end with VZEROUPPER.
 *
 *   row                           K   per chain   constants
 *   avx512_nothing               31   X           T = zmm0, never written
 *   avx512_vplzcntd_pbsrd        15   X, T        K31 = zmm31
 *   avx512_vcvtudq2ps_pbsrd_rz   15   X, T        K127 = zmm31
 */
#include "roles.h"

    .intel_syntax noprefix
#include "kernel_macros.inc"
#include "throughput_macros.inc"
#include "steps_avx512.inc"

#define ZK zmm31

#define ZX31 zmm1, zmm2, zmm3, zmm4, zmm5, zmm6, zmm7, zmm8, zmm9, zmm10, zmm11, zmm12, zmm13, \
             zmm14, zmm15, zmm16, zmm17, zmm18, zmm19, zmm20, zmm21, zmm22, zmm23, zmm24, \
             zmm25, zmm26, zmm27, zmm28, zmm29, zmm30, zmm31
#define ZXT15 zmm0, zmm1, zmm2, zmm3, zmm4, zmm5, zmm6, zmm7, zmm8, zmm9, zmm10, zmm11, zmm12, \
              zmm13, zmm14, zmm15, zmm16, zmm17, zmm18, zmm19, zmm20, zmm21, zmm22, zmm23, \
              zmm24, zmm25, zmm26, zmm27, zmm28, zmm29

.macro START_ZX x, t=
    LOAD_ZX \x
.endm

.macro ON_NOTHING x
    STEP_AVX512_NOTHING \x, zmm0
.endm
.macro ON_VPLZCNTD x, t
    STEP_AVX512_VPLZCNTD_PBSRD \x, \t, ZK
.endm
.macro ON_VCVTUDQ2PS_RZ x, t
    STEP_AVX512_VCVTUDQ2PS_PBSRD_RZ \x, \t, ZK
.endm

.macro P_ZX31
    EACH_CHAIN1 START_ZX, ZX31
.endm
.macro P_ZXT15_K31
    EACH_CHAIN2 START_ZX, ZXT15
    vbroadcasti32x4 ZK, xmmword ptr [rip + top_bit_index]
.endm
.macro P_ZXT15_K127
    EACH_CHAIN2 START_ZX, ZXT15
    vbroadcasti32x4 ZK, xmmword ptr [rip + f32_exponent_bias]
.endm

.macro R_NOTHING
    EACH_CHAIN1 ON_NOTHING, ZX31
.endm
.macro R_VPLZCNTD
    EACH_CHAIN2 ON_VPLZCNTD, ZXT15
.endm
.macro R_VCVTUDQ2PS_RZ
    EACH_CHAIN2 ON_VCVTUDQ2PS_RZ, ZXT15
.endm

    START_KERNELS
    THROUGHPUT_KERNEL avx512_nothing_throughput, 31, P_ZX31, R_NOTHING, vzeroupper
    THROUGHPUT_KERNEL avx512_vplzcntd_pbsrd_throughput, 15, P_ZXT15_K31, R_VPLZCNTD, vzeroupper
    THROUGHPUT_KERNEL avx512_vcvtudq2ps_pbsrd_rz_throughput, 15, P_ZXT15_K127, R_VCVTUDQ2PS_RZ, vzeroupper
    END_KERNELS
