/*
 * Throughput kernels of every hand-written row but the AVX-512 ones: the
 * row's own step macro on K independent chains, interleaved step by step.
 * The contract of throughput_macros.inc: saves what either convention has
 * the callee keep, writes the stack only there, reads the constant blocks
 * only in the prologue; returns 200000 x K.
 *
 * Registers: the chains' from xmm0 up (from xmm1 where the step's PBLENDVB
 * needs M in xmm0, which the chains share: each step writes it before it
 * reads it), the row's constants from xmm15 down. Every chain starts from
 * chain_start, so each ends where the latency kernel's chain ends.
 *
 *   row                                   K   per chain        constants
 *   gpr_nothing                          13   A                S = eax, never written
 *   gpr_bsr, gpr_lzcnt                    7   A, S
 *   sse_nothing                          15   X                T = xmm15, never written
 *   sse_cvtdq2ps_only, _cvtps2dq_only,
 *     _cvtdq2pd_only                      8   X, T
 *   sse_cvtdq2ps_cvtps2dq                 5   X, T, U
 *   sse_insext_pbsrd, _half               8   X, T, S
 *   sse_cvtdq2ps_pbsrd_nocare             7   X, T             K127
 *   sse_cvtdq2ps_pbsrd_msbcare_sse2       4   X, T, U          K127, K31
 *   sse_cvtdq2ps_pbsrd_msbcare_sse41      6   X, T             M, K127, K31
 *   sse_cvtdq2ps_pbsrd_roundcare          5   X, T, U          K127
 *   sse_cvtdq2ps_pbsrd_bothcare_sse41     4   X, T, U          M, K127, K31
 *   sse_cvtdq2pd_pbsrd_nocare             5   X, T, U          K1023
 *   sse_cvtdq2ps_pbsrd_clampcare          4   X, T, U          K127, K158
 *   sse_pshufb_pbsrd                      4   X, T, U          three tables
 */
#include "roles.h"

    .intel_syntax noprefix
#include "kernel_macros.inc"
#include "throughput_macros.inc"
#include "steps.inc"
#include "steps_modern.inc"

/* The constants, from the top register down. */
#define TK_A xmm15
#define TK_B xmm14
#define TK_C xmm13

/* ---- the chains, a tuple each ---- */
#define GPR_A13 edx, esi, edi, r8d, r9d, r10d, r11d, ebx, ebp, r12d, r13d, r14d, r15d
#define GPR_AS7 edx, eax, esi, edi, r8d, r9d, r10d, r11d, ebx, ebp, r12d, r13d, r14d, r15d
#define X15 xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14
#define XT8 xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
#define XT7 xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13
#define XT6_AFTER_M xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12
#define XTU5 xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14
#define XTU4 xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11
#define XTU4_AFTER_M xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12
#define XTS8 xmm0, xmm1, eax, xmm2, xmm3, edx, xmm4, xmm5, esi, xmm6, xmm7, edi, \
             xmm8, xmm9, r8d, xmm10, xmm11, r9d, xmm12, xmm13, r10d, xmm14, xmm15, r11d

/* ---- loading each chain's start: the first register of its tuple ---- */
.macro START_A a, s=
    LOAD_A \a
.endm
.macro START_X x, t=, u=
    LOAD_X \x
.endm
.macro START_ZERO_X x, t
    ZERO_X \x
.endm

/* ---- each row's step with its constants bound ---- */
.macro ON_NOTHING_S a
    STEP_GPR_NOTHING \a, S
.endm
.macro ON_NOTHING_T x
    STEP_SSE_NOTHING \x, TK_A
.endm
.macro ON_NOCARE x, t
    STEP_SSE_CVTDQ2PS_PBSRD_NOCARE \x, \t, TK_A
.endm
.macro ON_MSBCARE_SSE2 x, t, u
    STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE2 \x, \t, \u, TK_A, TK_B
.endm
.macro ON_MSBCARE_SSE41 x, t
    STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE41 \x, \t, TK_A, TK_B
.endm
.macro ON_ROUNDCARE x, t, u
    STEP_SSE_CVTDQ2PS_PBSRD_ROUNDCARE \x, \t, \u, TK_A
.endm
.macro ON_BOTHCARE_SSE41 x, t, u
    STEP_SSE_CVTDQ2PS_PBSRD_BOTHCARE_SSE41 \x, \t, \u, TK_A, TK_B
.endm
.macro ON_DOUBLE_NOCARE x, t, u
    STEP_SSE_CVTDQ2PD_PBSRD_NOCARE \x, \t, \u, TK_A
.endm
.macro ON_CLAMPCARE x, t, u
    STEP_SSE_CVTDQ2PS_PBSRD_CLAMPCARE \x, \t, \u, TK_A, TK_B
.endm
.macro ON_PSHUFB x, t, u
    STEP_SSE_PSHUFB_PBSRD \x, \t, \u, TK_A, TK_B, TK_C
.endm

/* ---- prologues: every chain's start, then the constants ---- */
.macro P_GPR_A13
    EACH_CHAIN1 START_A, GPR_A13
.endm
.macro P_GPR_AS7
    EACH_CHAIN2 START_A, GPR_AS7
.endm
.macro P_X15
    EACH_CHAIN1 START_X, X15
.endm
.macro P_XT8
    EACH_CHAIN2 START_X, XT8
.endm
.macro P_ZERO_XT8
    EACH_CHAIN2 START_ZERO_X, XT8
.endm
.macro P_XTU5
    EACH_CHAIN3 START_X, XTU5
.endm
.macro P_XTS8
    EACH_CHAIN3 START_X, XTS8
.endm
.macro P_XT7_K127
    EACH_CHAIN2 START_X, XT7
    LOAD_K127 TK_A
.endm
.macro P_XTU4_K127_K31
    EACH_CHAIN3 START_X, XTU4
    LOAD_K127 TK_A
    LOAD_K31 TK_B
.endm
.macro P_XT6_K127_K31
    EACH_CHAIN2 START_X, XT6_AFTER_M
    LOAD_K127 TK_A
    LOAD_K31 TK_B
.endm
.macro P_XTU5_K127
    EACH_CHAIN3 START_X, XTU5
    LOAD_K127 TK_A
.endm
.macro P_XTU4M_K127_K31
    EACH_CHAIN3 START_X, XTU4_AFTER_M
    LOAD_K127 TK_A
    LOAD_K31 TK_B
.endm
.macro P_XTU5_K1023
    EACH_CHAIN3 START_X, XTU5
    LOAD_K1023 TK_A
.endm
.macro P_XTU4_K127_K158
    EACH_CHAIN3 START_X, XTU4
    LOAD_K127 TK_A
    LOAD_K158 TK_B
.endm
.macro P_XTU4_TABLES
    EACH_CHAIN3 START_X, XTU4
    movdqa TK_A, xmmword ptr [rip + low_nibble_scan]
    movdqa TK_B, xmmword ptr [rip + high_nibble_scan]
    movdqa TK_C, xmmword ptr [rip + byte_below_top]
.endm

/* ---- rounds: one step of every chain ---- */
.macro R_GPR_NOTHING
    EACH_CHAIN1 ON_NOTHING_S, GPR_A13
.endm
.macro R_GPR_BSR
    EACH_CHAIN2 STEP_GPR_BSR, GPR_AS7
.endm
.macro R_GPR_LZCNT
    EACH_CHAIN2 STEP_GPR_LZCNT, GPR_AS7
.endm
.macro R_SSE_NOTHING
    EACH_CHAIN1 ON_NOTHING_T, X15
.endm
.macro R_CVTDQ2PS_ONLY
    EACH_CHAIN2 STEP_SSE_CVTDQ2PS_ONLY, XT8
.endm
.macro R_CVTPS2DQ_ONLY
    EACH_CHAIN2 STEP_SSE_CVTPS2DQ_ONLY, XT8
.endm
.macro R_CVTDQ2PS_CVTPS2DQ
    EACH_CHAIN3 STEP_SSE_CVTDQ2PS_CVTPS2DQ, XTU5
.endm
.macro R_CVTDQ2PD_ONLY
    EACH_CHAIN2 STEP_SSE_CVTDQ2PD_ONLY, XT8
.endm
.macro R_INSEXT
    EACH_CHAIN3 STEP_SSE_INSEXT_PBSRD, XTS8
.endm
.macro R_INSEXT_HALF
    EACH_CHAIN3 STEP_SSE_INSEXT_PBSRD_HALF, XTS8
.endm
.macro R_NOCARE
    EACH_CHAIN2 ON_NOCARE, XT7
.endm
.macro R_MSBCARE_SSE2
    EACH_CHAIN3 ON_MSBCARE_SSE2, XTU4
.endm
.macro R_MSBCARE_SSE41
    EACH_CHAIN2 ON_MSBCARE_SSE41, XT6_AFTER_M
.endm
.macro R_ROUNDCARE
    EACH_CHAIN3 ON_ROUNDCARE, XTU5
.endm
.macro R_BOTHCARE_SSE41
    EACH_CHAIN3 ON_BOTHCARE_SSE41, XTU4_AFTER_M
.endm
.macro R_DOUBLE_NOCARE
    EACH_CHAIN3 ON_DOUBLE_NOCARE, XTU5
.endm
.macro R_CLAMPCARE
    EACH_CHAIN3 ON_CLAMPCARE, XTU4
.endm
.macro R_PSHUFB
    EACH_CHAIN3 ON_PSHUFB, XTU4
.endm

    START_KERNELS
    THROUGHPUT_KERNEL gpr_nothing_throughput, 13, P_GPR_A13, R_GPR_NOTHING
    THROUGHPUT_KERNEL gpr_bsr_throughput, 7, P_GPR_AS7, R_GPR_BSR
    THROUGHPUT_KERNEL sse_nothing_throughput, 15, P_X15, R_SSE_NOTHING
    THROUGHPUT_KERNEL sse_cvtdq2ps_only_throughput, 8, P_XT8, R_CVTDQ2PS_ONLY
    THROUGHPUT_KERNEL sse_cvtps2dq_only_throughput, 8, P_ZERO_XT8, R_CVTPS2DQ_ONLY
    THROUGHPUT_KERNEL sse_cvtdq2ps_cvtps2dq_throughput, 5, P_XTU5, R_CVTDQ2PS_CVTPS2DQ
    THROUGHPUT_KERNEL sse_cvtdq2pd_only_throughput, 8, P_XT8, R_CVTDQ2PD_ONLY
    THROUGHPUT_KERNEL sse_insext_pbsrd_throughput, 8, P_XTS8, R_INSEXT
    THROUGHPUT_KERNEL sse_insext_pbsrd_half_throughput, 8, P_XTS8, R_INSEXT_HALF
    THROUGHPUT_KERNEL sse_cvtdq2ps_pbsrd_nocare_throughput, 7, P_XT7_K127, R_NOCARE
    THROUGHPUT_KERNEL sse_cvtdq2ps_pbsrd_msbcare_sse2_throughput, 4, P_XTU4_K127_K31, R_MSBCARE_SSE2
    THROUGHPUT_KERNEL sse_cvtdq2ps_pbsrd_msbcare_sse41_throughput, 6, P_XT6_K127_K31, R_MSBCARE_SSE41
    THROUGHPUT_KERNEL sse_cvtdq2ps_pbsrd_roundcare_throughput, 5, P_XTU5_K127, R_ROUNDCARE
    THROUGHPUT_KERNEL sse_cvtdq2ps_pbsrd_bothcare_sse41_throughput, 4, P_XTU4M_K127_K31, R_BOTHCARE_SSE41
    THROUGHPUT_KERNEL sse_cvtdq2pd_pbsrd_nocare_throughput, 5, P_XTU5_K1023, R_DOUBLE_NOCARE
    THROUGHPUT_KERNEL gpr_lzcnt_throughput, 7, P_GPR_AS7, R_GPR_LZCNT
    THROUGHPUT_KERNEL sse_cvtdq2ps_pbsrd_clampcare_throughput, 4, P_XTU4_K127_K158, R_CLAMPCARE
    THROUGHPUT_KERNEL sse_pshufb_pbsrd_throughput, 4, P_XTU4_TABLES, R_PSHUFB
    END_KERNELS
