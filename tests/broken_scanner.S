/*
 * A step broken on purpose, run by the checker's own scanner, array kernel
 * and one-step entry: clampcare without its PMINSW, so lanes with bit 31 set keep their
 * sign in the exponent (287 and below) while the rounding correction still
 * holds.
 */
#include "kernels/roles.h"

    .intel_syntax noprefix
#include "kernels/asm_support.inc"
#include "kernels/steps.inc"
#include "kernels/scanner_macros.inc"

.macro STEP_CLAMPCARE_WITHOUT_CLAMP x, t, u, s, k127, unused:vararg
    CLEAR_BITS_BELOW_SET_BITS 24, \x, \u
    F32_EXPONENT_OF \u, \t, \k127
.endm

    .text
    ROW_STEP_ONCE clampcare_without_clamp, xmm, 32, STEP_CLAMPCARE_WITHOUT_CLAMP, f32_exponent_bias, ,
    ROW_SCANNER_32 clampcare_without_clamp, xmm, STEP_CLAMPCARE_WITHOUT_CLAMP, f32_exponent_bias, ,
    ROW_ARRAY_KERNEL clampcare_without_clamp, xmm, 32, STEP_CLAMPCARE_WITHOUT_CLAMP, XTU, f32_exponent_bias, ,
    SCANNER_CONSTANTS
    END_KERNELS
