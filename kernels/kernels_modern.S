/*
 * Latency kernels of the bit scans that code uses today without AVX-512:
 * gpr_lzcnt (needs LZCNT), sse_cvtdq2ps_pbsrd_clampcare (SSE2) and
 * sse_pshufb_pbsrd (SSSE3), and the constants they load.
 *
 * Same contract as the fifteen in kernels.S: leaf routines, no stack, no
 * memory write, nothing read in the loop; they clobber only eax, ecx, edx,
 * xmm0-xmm5 and the flags; entry on a 64-byte boundary, single-byte NOP
 * fill; 1000 iterations of 200 steps, returning 200000. They read
 * chain_start and f32_exponent_bias from the block in kernels.S.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "kernel_macros.inc"
#include "steps.inc"
#include "steps_modern.inc"

    START_KERNELS
    CONSTANT clamp_exponent, 158, 158, 158, 158
    CONSTANT_BYTES low_nibble_scan, 0, 24, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27
    CONSTANT_BYTES high_nibble_scan, 0, 28, 29, 29, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31
    CONSTANT_BYTES byte_below_top, 24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0

    KERNEL gpr_lzcnt, LOAD_A, STEP_GPR_LZCNT
    KERNEL sse_cvtdq2ps_pbsrd_clampcare, LOAD_X_K127_K158, STEP_SSE_CVTDQ2PS_PBSRD_CLAMPCARE
    KERNEL sse_pshufb_pbsrd, LOAD_X_PSHUFB_TABLES, STEP_SSE_PSHUFB_PBSRD

    END_KERNELS
