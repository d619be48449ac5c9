/*
 * A step broken on purpose, scanned by the checker's own scanner: clampcare
 * without its PMINSW, so lanes with bit 31 set keep their sign in the
 * exponent (287 and below) while the rounding correction still holds.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx512.inc"
#include "scanner_macros.inc"

.macro STEP_CLAMPCARE_WITHOUT_CLAMP x, t, u, k127
    CLEAR_BITS_BELOW_SET_BITS 24, \x, \u
    F32_EXPONENT_OF \u, \t, \k127
    paddd \x, \t
.endm

.macro ON_CLAMPCARE_WITHOUT_CLAMP x, t, u, s
    STEP_CLAMPCARE_WITHOUT_CLAMP \x, \t, \u, SK_A
.endm

.macro LOAD_K127_ONLY
    LOAD_K127 SK_A
.endm

    .text
    VECTOR_SCANNER clampcare_without_clamp, LOAD_K127_ONLY, ON_CLAMPCARE_WITHOUT_CLAMP
    SCANNER_CONSTANTS

    .section .note.GNU-stack, "", @progbits
