/*
 * The latency kernels and the constant block they load.
 *
 * Contract of every kernel (uint32_t kernel(void), C linkage):
 *   - leaf routine: no stack frame, no push, no memory write; it reads only
 *     the constant block (and the return address at RET), and of its
 *     caller's registers only the addend that gpr_nothing (S), sse_nothing
 *     (T) and sse_insext_pbsrd_half (lanes 2 and 3 of T) never write;
 *   - clobbers only eax, ecx, edx, xmm0-xmm5 and the arithmetic flags,
 *     registers that both the System V and the Windows x64 conventions let
 *     a callee change; MXCSR is left alone;
 *   - runs 1000 iterations of 200 back-to-back copies of its step and
 *     returns the constant 200000, the number of steps;
 *   - entry on a 64-byte boundary, gaps filled with single-byte NOPs; the
 *     loop head follows the prologue without alignment fill.
 *
 * Layout: the 64-byte constant block on a 64-byte boundary, then the
 * kernels in run-table order, all in the one code section (read-only).
 */
#include "roles.h"

    .intel_syntax noprefix
#include "kernel_macros.inc"
#include "steps.inc"

    START_KERNELS
    CONSTANT chain_start, 2, 5, 9, 11
    CONSTANT top_bit_index, 31, 31, 31, 31
    CONSTANT f32_exponent_bias, 127, 127, 127, 127
    /* two 64-bit lanes of 1023, i.e. {1023, 0, 1023, 0} as 32-bit lanes */
    CONSTANT f64_exponent_bias, 1023, 0, 1023, 0

    KERNEL gpr_nothing, LOAD_A, STEP_GPR_NOTHING
    KERNEL gpr_bsr, LOAD_A, STEP_GPR_BSR
    KERNEL sse_nothing, LOAD_X, STEP_SSE_NOTHING
    KERNEL sse_cvtdq2ps_only, LOAD_X, STEP_SSE_CVTDQ2PS_ONLY
    KERNEL sse_cvtps2dq_only, ZERO_X, STEP_SSE_CVTPS2DQ_ONLY
    KERNEL sse_cvtdq2ps_cvtps2dq, LOAD_X, STEP_SSE_CVTDQ2PS_CVTPS2DQ
    KERNEL sse_cvtdq2pd_only, LOAD_X, STEP_SSE_CVTDQ2PD_ONLY
    KERNEL sse_insext_pbsrd, LOAD_X, STEP_SSE_INSEXT_PBSRD
    KERNEL sse_insext_pbsrd_half, LOAD_X, STEP_SSE_INSEXT_PBSRD_HALF
    KERNEL sse_cvtdq2ps_pbsrd_nocare, LOAD_X_K127, STEP_SSE_CVTDQ2PS_PBSRD_NOCARE
    KERNEL sse_cvtdq2ps_pbsrd_msbcare_sse2, LOAD_X_K127_K31, STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE2
    KERNEL sse_cvtdq2ps_pbsrd_msbcare_sse41, LOAD_X_K127_K31, STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE41
    KERNEL sse_cvtdq2ps_pbsrd_roundcare, LOAD_X_K127, STEP_SSE_CVTDQ2PS_PBSRD_ROUNDCARE
    KERNEL sse_cvtdq2ps_pbsrd_bothcare_sse41, LOAD_X_K127_K31, STEP_SSE_CVTDQ2PS_PBSRD_BOTHCARE_SSE41
    KERNEL sse_cvtdq2pd_pbsrd_nocare, LOAD_X_K1023, STEP_SSE_CVTDQ2PD_PBSRD_NOCARE

    END_KERNELS
