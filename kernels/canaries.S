/*
 * A canary in every bank of banks.def (canary_steps.def): its one-step
 * entry, scanner and array kernel, step_once_canary_<bank>,
 * scan_canary_<bank> and canary_<bank>_array, the very shapes that every
 * hand-written row of the bank runs in; and canary_input, the input where
 * each gives one too many, which the checker sets.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "asm_support.inc"
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx2.inc"
#include "steps_avx512.inc"
#include "steps_canary.inc"
#include "scanner_macros.inc"

    .data
    .p2align 4
    DATA(canary_input, 16)
    .long 0, 0, 0, 0

    .text
/* CANARY_STEP_<encoding> what, args: calls `what args, step, c1, c2, c3, shape`. */
#define WRITABLE_CONSTANT(name)
#define CANARY_STEP(encoding, needs, step, consts, shape) \
    .macro CANARY_STEP_##encoding what:req, args:vararg; \
    \what \args, step, BSR_FIRST3(BSR_UNPAREN consts), shape; \
    .endm;
#define WIDE_CANARY_STEP(encoding, lane_bits, needs, step, consts, shape) \
    .macro CANARY_STEP_##encoding##_##lane_bits what:req, args:vararg; \
    \what \args, step, BSR_FIRST3(BSR_UNPAREN consts), shape; \
    .endm;
#include "canary_steps.def"
#undef WIDE_CANARY_STEP
#undef CANARY_STEP
#undef WRITABLE_CONSTANT

.macro CANARY_ENTRIES name, bank, lane_bits, step, c1, c2, c3, shape
    ROW_STEP_ONCE \name, \bank, \lane_bits, \step, \c1, \c2, \c3
    ROW_SCANNER_\lane_bits \name, \bank, \step, \c1, \c2, \c3
    ROW_ARRAY_KERNEL \name, \bank, \lane_bits, \step, \shape, \c1, \c2, \c3
.endm

/* A general bank's canary scans its register's width, a vector bank's
 * 32-bit lanes; every vector bank has canaries of 64-bit, 16-bit and
 * 8-bit lanes too. */
#define CANARY_LANES_GPR(bits) bits
#define CANARY_LANES_LEGACY(bits) 32
#define CANARY_LANES_VEX(bits) 32
#define CANARY_LANES_EVEX(bits) 32
#define WIDE_CANARY_GPR(name)
#define WIDE_CANARIES(encoding, name) \
    CANARY_STEP_##encoding##_64 CANARY_ENTRIES, canary_##name##_64, name, 64; \
    CANARY_STEP_##encoding##_16 CANARY_ENTRIES, canary_##name##_16, name, 16; \
    CANARY_STEP_##encoding##_8 CANARY_ENTRIES, canary_##name##_8, name, 8;
#define WIDE_CANARY_LEGACY(name) WIDE_CANARIES(LEGACY, name)
#define WIDE_CANARY_VEX(name) WIDE_CANARIES(VEX, name)
#define WIDE_CANARY_EVEX(name) WIDE_CANARIES(EVEX, name)
#define BANK(name, domain, bits, encoding, ...) \
    CANARY_STEP_##encoding CANARY_ENTRIES, canary_##name, name, CANARY_LANES_##encoding(bits); \
    WIDE_CANARY_##encoding(name)
#include "banks.def"
#undef BANK

    SCANNER_CONSTANTS
    END_KERNELS
