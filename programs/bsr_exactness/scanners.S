/*
 * The exactness checker's scanners: each row's own step macro (the one its
 * latency kernel repeats), run on consecutive inputs instead of a chain.
 *
 *   void scan_<row>(uint32_t first, uint64_t iterations, uint32_t expected,
 *                   uint32_t equal[LANES])
 *     Runs the step on the inputs first, first + 1, ... in the lanes of
 *     COPIES independent steps per iteration (the width of one iteration is
 *     COPIES x LANES inputs), and adds to equal[lane] how many of that
 *     lane's results were `expected`. The caller keeps all inputs of a call
 *     within one power of two, so that one bit scan is right for all.
 *
 *   void step_once_<row>(const uint32_t x[LANES], uint32_t t[LANES])
 *     One step on the lanes x, with T (or S) seeded from t; t receives T
 *     (or S) as the step left it, before the feedback addition read it.
 *
 * Vector scanners hold two copies in xmm0-xmm15, zmm scanners three in
 * zmm16-zmm31, scalar scanners eight in four pairs of general registers. Under the
 * Windows x64 convention they save and restore xmm6-xmm15, rsi and rdi;
 * the scalar ones also rbx, rbp and r12-r15 under both conventions. They
 * write memory only there and in equal[] and t[].
 */
#include "roles.h"

    .intel_syntax noprefix
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx512.inc"
#include "scanner_macros.inc"

/* ---- each row: its constants and its step, bound to the scanner's registers
 * (ON_...; GAS macro names ignore case, so none may be an instruction) ---- */

.macro NO_CONSTANTS
.endm
.macro LOAD_SK_K127
    LOAD_K127 SK_A
.endm
.macro LOAD_SK_K127_K31
    LOAD_K127 SK_A
    LOAD_K31 SK_B
.endm
.macro LOAD_SK_K127_K158
    LOAD_K127 SK_A
    LOAD_K158 SK_B
.endm
.macro LOAD_SK_K1023
    LOAD_K1023 SK_A
.endm
.macro LOAD_SK_PSHUFB_TABLES
    movdqa xmm0, xmmword ptr [rip + low_nibble_scan]
    movdqa SK_A, xmmword ptr [rip + high_nibble_scan]
    movdqa SK_B, xmmword ptr [rip + byte_below_top]
.endm
.macro LOAD_Z_K31
    vbroadcasti32x4 Z_K, xmmword ptr [rip + top_bit_index]
.endm
.macro LOAD_Z_K127
    vbroadcasti32x4 Z_K, xmmword ptr [rip + f32_exponent_bias]
.endm

.macro ON_INSEXT x, t, u, s
    STEP_SSE_INSEXT_PBSRD \x, \t, \s
.endm
.macro ON_NOCARE x, t, u, s
    STEP_SSE_CVTDQ2PS_PBSRD_NOCARE \x, \t, SK_A
.endm
.macro ON_MSBCARE_SSE2 x, t, u, s
    STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE2 \x, \t, \u, SK_A, SK_B
.endm
.macro ON_MSBCARE_SSE41 x, t, u, s
    STEP_SSE_CVTDQ2PS_PBSRD_MSBCARE_SSE41 \x, \t, SK_A, SK_B
.endm
.macro ON_ROUNDCARE x, t, u, s
    STEP_SSE_CVTDQ2PS_PBSRD_ROUNDCARE \x, \t, \u, SK_A
.endm
.macro ON_BOTHCARE_SSE41 x, t, u, s
    STEP_SSE_CVTDQ2PS_PBSRD_BOTHCARE_SSE41 \x, \t, \u, SK_A, SK_B
.endm
.macro ON_CLAMPCARE x, t, u, s
    STEP_SSE_CVTDQ2PS_PBSRD_CLAMPCARE \x, \t, \u, SK_A, SK_B
.endm
.macro ON_DOUBLE_NOCARE x, t, u, s
    STEP_SSE_CVTDQ2PD_PBSRD_NOCARE \x, \t, \u, SK_A
.endm
.macro ON_PSHUFB_SCAN x, t, u, s
    STEP_SSE_PSHUFB_PBSRD \x, \t, \u, xmm0, SK_A, SK_B
.endm
.macro ON_VPLZCNTD x, t
    STEP_AVX512_VPLZCNTD_PBSRD \x, \t, Z_K
.endm
.macro ON_VCVTUDQ2PS_RZ x, t
    STEP_AVX512_VCVTUDQ2PS_PBSRD_RZ \x, \t, Z_K
.endm

    .text
    SCALAR_SCANNER gpr_bsr, STEP_GPR_BSR
    SCALAR_SCANNER gpr_lzcnt, STEP_GPR_LZCNT
    VECTOR_SCANNER sse_insext_pbsrd, NO_CONSTANTS, ON_INSEXT
    VECTOR_SCANNER sse_cvtdq2ps_pbsrd_nocare, LOAD_SK_K127, ON_NOCARE
    VECTOR_SCANNER sse_cvtdq2ps_pbsrd_msbcare_sse2, LOAD_SK_K127_K31, ON_MSBCARE_SSE2
    VECTOR_SCANNER sse_cvtdq2ps_pbsrd_msbcare_sse41, LOAD_SK_K127_K31, ON_MSBCARE_SSE41
    VECTOR_SCANNER sse_cvtdq2ps_pbsrd_roundcare, LOAD_SK_K127, ON_ROUNDCARE
    VECTOR_SCANNER sse_cvtdq2ps_pbsrd_bothcare_sse41, LOAD_SK_K127_K31, ON_BOTHCARE_SSE41
    VECTOR_SCANNER sse_cvtdq2ps_pbsrd_clampcare, LOAD_SK_K127_K158, ON_CLAMPCARE
    VECTOR_SCANNER sse_cvtdq2pd_pbsrd_nocare, LOAD_SK_K1023, ON_DOUBLE_NOCARE
    VECTOR_SCANNER sse_pshufb_pbsrd, LOAD_SK_PSHUFB_TABLES, ON_PSHUFB_SCAN
    WIDE_SCANNER avx512_vplzcntd_pbsrd, LOAD_Z_K31, ON_VPLZCNTD
    WIDE_SCANNER avx512_vcvtudq2ps_pbsrd_rz, LOAD_Z_K127, ON_VCVTUDQ2PS_RZ

    SCANNER_CONSTANTS

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
