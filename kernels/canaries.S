/*
 * The hand-written canaries: in every bank of banks.def, one of each lane
 * width its rows may scan (its lanes column), made of the canary step of
 * its encoding and width (canary_steps.def): its one-step entry, scanner
 * (where rows of the width have one) and array kernel,
 * step_once_canary_<bank>_<bits>, scan_canary_<bank>_<bits> and
 * canary_<bank>_<bits>_array, the very shapes that every hand-written row
 * of the bank and width runs in; canary_input, the input where each gives
 * one too many, which the checker sets; and hand_written_canaries, the
 * table of them that C++ reads (kernels.h). Which canaries exist is
 * banks.def's lanes column alone: methods/canaries.cpp makes the compiled
 * ones from the same lines.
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
/* CANARY_STEP_<encoding>_<lane_bits> what, args: calls `what args, step, c1, c2, c3, shape`. */
#define WRITABLE_CONSTANT(name)
#define CANARY_STEP(encoding, lane_bits, needs, step, consts, shape) \
    .macro CANARY_STEP_##encoding##_##lane_bits what:req, args:vararg; \
    \what \args, step, BSR_FIRST3(BSR_UNPAREN consts), shape; \
    .endm;
#include "canary_steps.def"
#undef CANARY_STEP
#undef WRITABLE_CONSTANT

.macro CANARY_ENTRIES name, bank, lane_bits, step, c1, c2, c3, shape
    ROW_STEP_ONCE \name, \bank, \lane_bits, \step, \c1, \c2, \c3
    ROW_SCANNER_\lane_bits \name, \bank, \step, \c1, \c2, \c3
    ROW_ARRAY_KERNEL \name, \bank, \lane_bits, \step, \shape, \c1, \c2, \c3
.endm

/* A line of the table: the entries, the bank's place in banks.def and the
 * lane width. */
.macro CANARY_TABLE_LINE name, bank_index, lane_bits
    .quad step_once_\name
    SCANNER_POINTERS_\lane_bits \name
    .quad \name\()_array
    .long \bank_index, \lane_bits
.endm

/* Every bank's canaries, then the table of them. */
#define BANK(name, domain, bits, encoding, needs, saves, lanes)                      \
    .irp lane_bits, BSR_UNPAREN lanes;                                           \
    CANARY_STEP_##encoding##_\lane_bits CANARY_ENTRIES, canary_##name##_\lane_bits, name, \lane_bits; \
    .endr;
#include "banks.def"
#undef BANK

    .data
    .p2align 3
    .globl hand_written_canaries
hand_written_canaries:
    .set .Lbank_index, 0
    .set .Lcanaries, 0
#define BANK(name, domain, bits, encoding, needs, saves, lanes)          \
    .irp lane_bits, BSR_UNPAREN lanes;                               \
    CANARY_TABLE_LINE canary_##name##_\lane_bits, .Lbank_index, \lane_bits; \
    .set .Lcanaries, .Lcanaries + 1;                                 \
    .endr;                                                           \
    .set .Lbank_index, .Lbank_index + 1;
#include "banks.def"
#undef BANK
    .globl hand_written_canary_count
    .p2align 2
hand_written_canary_count:
    .long .Lcanaries

    .text
    SCANNER_CONSTANTS
    END_KERNELS
