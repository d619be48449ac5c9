/*
 * Latency kernels of the AVX-512 bit scans: avx512_nothing and
 * avx512_vcvtudq2ps_pbsrd_rz need AVX-512F, avx512_vplzcntd_pbsrd also
 * AVX-512CD, and all three an operating system that saves the zmm state.
 *
 * Contract: leaf routines, no stack, no memory write, nothing read in the
 * loop. They write zmm17, zmm18, zmm20 and zmm21 (ZX, ZT, ZK127, ZK31),
 * ecx, eax and the flags, and end with VZEROUPPER, which zeroes the upper
 * halves of zmm0-zmm15: all of it volatile under both the System V and the
 * Windows x64 conventions (Windows keeps only the low 128 bits of
 * xmm6-xmm15). After VZEROUPPER the SSE code that follows pays no
 * transition cost. Entry on a 64-byte boundary, single-byte NOP fill;
 * 1000 iterations of 200 steps, returning 200000.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "kernel_macros.inc"
#include "steps_avx512.inc"

    START_KERNELS
    KERNEL avx512_nothing, LOAD_ZX, STEP_AVX512_NOTHING, vzeroupper
    KERNEL avx512_vplzcntd_pbsrd, LOAD_ZX_ZK31, STEP_AVX512_VPLZCNTD_PBSRD, vzeroupper
    KERNEL avx512_vcvtudq2ps_pbsrd_rz, LOAD_ZX_ZK127, STEP_AVX512_VCVTUDQ2PS_PBSRD_RZ, vzeroupper

    END_KERNELS
