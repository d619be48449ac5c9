/*
 * One copy of a kernel's own step, callable from C++ (System V, test use):
 *
 *   void step_<kernel>(VectorStep* s)   X from s->x, T from s->t
 *   void step_<kernel>(ScalarStep* s)   A from s->a, S from s->s
 *   void step_<kernel>(WideStep* s)     zmm X from s->x, zmm T from s->t
 *
 * Each shim runs the kernel's prologue (so the K registers hold the
 * constant block), replaces the chain value and the scratch with the
 * caller's, runs the step macro once and stores them back: T (or S) as the
 * step left it before the feedback addition read it, X (or A) after it.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx512.inc"

.macro VECTOR_STEP name, prologue, step
    .globl step_\name
    .type step_\name, @function
step_\name:
    \prologue
    movdqu X, [rdi]
    movdqu T, [rdi + 16]
    \step
    movdqu [rdi], X
    movdqu [rdi + 16], T
    ret
.endm

.macro SCALAR_STEP name, prologue, step
    .globl step_\name
    .type step_\name, @function
step_\name:
    \prologue
    mov A, [rdi]
    mov S, [rdi + 4]
    \step
    mov [rdi], A
    mov [rdi + 4], S
    ret
.endm

/* Only called where the processor has AVX-512; VZEROUPPER as the kernels. */
.macro WIDE_STEP name, prologue, step
    .globl step_\name
    .type step_\name, @function
step_\name:
    \prologue
    vmovdqu32 ZX, [rdi]
    vmovdqu32 ZT, [rdi + 64]
    \step
    vmovdqu32 [rdi], ZX
    vmovdqu32 [rdi + 64], ZT
    vzeroupper
    ret
.endm

    .text
    SCALAR_STEP gpr_bsr, LOAD_A, STEP_GPR_BSR
    VECTOR_STEP sse_cvtdq2ps_only, LOAD_X, STEP_SSE_CVTDQ2PS_ONLY
    VECTOR_STEP sse_cvtps2dq_only, ZERO_X, STEP_SSE_CVTPS2DQ_ONLY
    VECTOR_STEP sse_cvtdq2ps_cvtps2dq, LOAD_X, STEP_SSE_CVTDQ2PS_CVTPS2DQ
    VECTOR_STEP sse_cvtdq2pd_only, LOAD_X, STEP_SSE_CVTDQ2PD_ONLY
    VECTOR_STEP sse_insext_pbsrd, LOAD_X, STEP_SSE_INSEXT_PBSRD
    VECTOR_STEP sse_insext_pbsrd_half, LOAD_X, STEP_SSE_INSEXT_PBSRD_HALF
    VECTOR_STEP sse_cvtdq2ps_pbsrd_nocare, LOAD_X_K127, STEP_SSE_CVTDQ2PS_PBSRD_NOCARE
    VECTOR_STEP sse_cvtdq2ps_pbsrd_msbcare_sse2, LOAD_X_K127_K31, STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE2
    VECTOR_STEP sse_cvtdq2ps_pbsrd_msbcare_sse41, LOAD_X_K127_K31, STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE41
    VECTOR_STEP sse_cvtdq2ps_pbsrd_roundcare, LOAD_X_K127, STEP_SSE_CVTDQ2PS_PBSRD_ROUNDCARE
    VECTOR_STEP sse_cvtdq2ps_pbsrd_bothcare_sse41, LOAD_X_K127_K31, STEP_SSE_CVTDQ2PS_PBSRD_BOTHCARE_SSE41
    VECTOR_STEP sse_cvtdq2pd_pbsrd_nocare, LOAD_X_K1023, STEP_SSE_CVTDQ2PD_PBSRD_NOCARE
    SCALAR_STEP gpr_lzcnt, LOAD_A, STEP_GPR_LZCNT
    VECTOR_STEP sse_cvtdq2ps_pbsrd_clampcare, LOAD_X_K127_K158, STEP_SSE_CVTDQ2PS_PBSRD_CLAMPCARE
    VECTOR_STEP sse_pshufb_pbsrd, LOAD_X_PSHUFB_TABLES, STEP_SSE_PSHUFB_PBSRD
    WIDE_STEP avx512_vplzcntd_pbsrd, LOAD_ZX_ZK31, STEP_AVX512_VPLZCNTD_PBSRD
    WIDE_STEP avx512_vcvtudq2ps_pbsrd_rz, LOAD_ZX_ZK127, STEP_AVX512_VCVTUDQ2PS_PBSRD_RZ

    .section .note.GNU-stack, "", @progbits
